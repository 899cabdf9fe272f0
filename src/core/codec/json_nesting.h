#pragma once

#include <string_view>

namespace tervik {

// How deep the JSON files this program reads nest: a table file's tables, a table's records, a
// record's lists, a list's entries, at most six levels. A file nested deeper is refused before it
// is parsed, so that nothing that walks it (the parser, a message quoting a value, a
// destructor) can run out of stack on a file made to nest a hundred thousand levels.
inline constexpr int kJsonNestingLimit = 32;

// Whether the arrays and objects of a JSON text nest no deeper than limit, brackets inside
// strings not counted. Reads the text once, without recursion; says nothing of whether it is
// valid JSON otherwise.
[[nodiscard]] bool jsonNestsWithin(std::string_view text, int limit = kJsonNestingLimit);

} // namespace tervik
