/*
 * Walks the text with a depth counter and an in-string flag, giving up at the first opening
 * bracket that goes past the limit.
 */
#include "core/codec/json_nesting.h"

namespace tervik {

bool jsonNestsWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, a quote included
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With limit 1, "[[" reaches 2 at its second bracket and is refused.
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace tervik
