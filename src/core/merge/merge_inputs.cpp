/*
 * Turns the files named for a merge into Side values, and a resolve file into settled conflicts.
 * readSide hands a path to readImage unless its ending marks a patch; a patch is applied to the
 * base side, which therefore has to be read first. applyResolveFile works on a finished Result in
 * two passes: it checks the entries and collects choices, then writes them to the conflicts if
 * none was refused. Reasons for a refusal come back as text, in error or in the returned list.
 */
#include "core/merge/merge_inputs.h"

#include "core/codec/json_nesting.h"
#include "core/encounters/encounter_changes.h"
#include "core/files/input_file.h"
#include "core/image/image_facts.h"
#include "core/patch/patch_formats.h"
#include "core/patch/patch_plan.h"
#include "core/transfer/table_files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace tervik::merge {

namespace {

// Keeps the dot: "mine.BPS" gives ".bps", and a path without a dot gives an empty string.
std::string lowerEnding(const std::string& path)
{
    const auto dot = path.rfind('.');
    std::string ending = dot == std::string::npos ? std::string() : path.substr(dot);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

// Matches the lower-case words exactly. nullopt is no error: applyResolveFile then reads the word
// as a value.
std::optional<Take> takeOf(const std::string& word)
{
    if (word == "ours")
        return Take::Ours;
    if (word == "theirs")
        return Take::Theirs;
    if (word == "base")
        return Take::Base;
    return std::nullopt;
}

} // namespace

// Goes by the name alone, whatever the file contains.
bool isPatchPath(const std::string& path)
{
    const std::string ending = lowerEnding(path);
    return ending == ".bps" || ending == ".ips" || ending == ".ebp";
}

// wasOdd, when given, tells a refusal for oddness from a failure to read: it is reset first and
// becomes true in that one case. An odd image that the odd setting lets through leaves it false.
std::optional<Side> readImage(const std::string& path, std::string& error, OddImages odd,
                              bool* wasOdd)
{
    if (wasOdd)
        *wasOdd = false;
    auto file = patch::readGameFile(path, error);
    if (!file)
        return std::nullopt;
    if (const std::string why = imageOddity(*file->rom, path);
        !why.empty() && odd == OddImages::Refuse) {
        error = why + " A merge takes only images the editor opens without asking.";
        if (wasOdd)
            *wasOdd = true;
        return std::nullopt;
    }
    Side side;
    side.game = std::move(file->game);
    side.header = std::move(file->header);
    side.layout = file->layout;
    side.path = path;
    return side;
}

std::optional<Side> readSide(const std::string& path, const Side& base, std::string& error,
                             OddImages odd, bool* wasOdd)
{
    if (wasOdd)
        *wasOdd = false;
    if (!isPatchPath(path))
        return readImage(path, error, odd, wasOdd);
    files::Input contents = files::readInputFile(path, kLargestPatch);
    if (!contents.ok) {
        error = contents.error;
        return std::nullopt;
    }
    patch::Read read = patch::readPatch(std::move(contents.bytes));
    if (!read.patch) {
        error = path + " cannot be applied: " + read.error + ".";
        return std::nullopt;
    }
    // The patch runs against BASE's header and bytes, so one that doesn't fit them is refused with
    // both paths in the message.
    const patch::Outcome outcome = patch::applyToImage(*read.patch, base.header, base.game, false);
    if (!outcome.error.empty()) {
        error = path + " does not fit BASE " + base.path + ": " + outcome.error + ".";
        return std::nullopt;
    }
    Side side;
    // A patch that counts as already applied leaves BASE's bytes as the result. Header and layout
    // are BASE's in either case.
    side.game = outcome.alreadyApplied ? base.game : outcome.game;
    side.header = base.header;
    side.layout = base.layout;
    side.isImage = false;
    side.path = path;
    return side;
}

// Settles conflicts by the entries of a resolve file, all or none. An empty return means the
// choices were written; otherwise the texts say why not, and no conflict has changed.
std::vector<std::string> applyResolveFile(Result& result, std::string_view text)
{
    std::vector<std::string> refusals;
    // Depth is checked on the raw text, before a document is built from it.
    if (!jsonNestsWithin(text))
        return {"The resolve file nests deeper than " + std::to_string(kJsonNestingLimit) +
                " levels: it is no resolve file."};
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return {std::string("The resolve file is not JSON: ") + e.what() + "."};
    }
    // "resolve" wins when the document holds both lists.
    const nlohmann::json* entries = nullptr;
    if (document.is_object() && document.contains("resolve"))
        entries = &document["resolve"];
    else if (document.is_object() && document.contains("conflicts"))
        entries = &document["conflicts"];
    if (!entries || !entries->is_array())
        return {"The resolve file holds no \"resolve\" list."};

    // A checked entry waiting for the second pass. conflict points into result.conflicts, so that
    // list must not grow or shrink until the choices are written. value and valueText are filled
    // for Take::Value and stay empty for a side.
    struct Choice
    {
        Conflict* conflict;
        Take take;
        std::vector<Byte> value;
        std::string valueText;
    };
    std::vector<Choice> choices;
    int index = 0;
    for (const nlohmann::json& e : *entries) {
        ++index;
        const std::string entry = "entry " + std::to_string(index);
        if (!e.is_object() || !e.contains("take")) {
            refusals.push_back(entry + ": it names no \"take\".");
            continue;
        }
        // The conflict it names.
        Conflict* found = nullptr;
        std::string named;
        // The first conflict that fits wins. An entry with "bytes" is matched by that alone, even
        // if it names a table too. named keeps what the entry asked for, for the refusal text.
        for (Conflict& c : result.conflicts) {
            bool match = false;
            if (e.contains("bytes")) {
                named = e["bytes"].is_string() ? e["bytes"].get<std::string>() : e["bytes"].dump();
                match = c.kind == UnitKind::Bytes && c.where() == "bytes " + named;
            } else if (e.contains("table") && e["table"].is_string()) {
                const std::string table = e["table"].get<std::string>();
                if (table == encounters::kMapKey && e.contains("cell")) {
                    // A cell is written as column, then row: with 128 columns, [3, 4] is number 4
                    // * 128 + 3 = 515. Anything but two integers fits no conflict.
                    const nlohmann::json& cell = e["cell"];
                    named = table + " " + cell.dump();
                    match = c.kind == UnitKind::MapCell && cell.is_array() && cell.size() == 2 &&
                            cell[0].is_number_integer() && cell[1].is_number_integer() &&
                            c.number ==
                                cell[1].get<int>() * encounters::kMapColumns + cell[0].get<int>();
                } else {
                    // A number that is missing or no integer becomes -1. The field has to fit for
                    // a Field conflict; for other kinds table and number decide.
                    const int number = e.contains("number") && e["number"].is_number_integer()
                                           ? e["number"].get<int>()
                                           : -1;
                    const std::string field = e.contains("field") && e["field"].is_string()
                                                  ? e["field"].get<std::string>()
                                                  : std::string();
                    named =
                        table + " " + std::to_string(number) + (field.empty() ? "" : " " + field);
                    match = c.table == table && c.number == number &&
                            (c.kind != UnitKind::Field || (c.field && c.field->key == field));
                }
            }
            if (match) {
                found = &c;
                break;
            }
        }
        if (!found) {
            refusals.push_back(entry + " (" + (named.empty() ? e.dump() : named) +
                               "): it names no conflict of this merge.");
            continue;
        }
        // A conflict settled before this call keeps its choice, and the entry is refused.
        if (found->take) {
            refusals.push_back(entry + " (" + found->where() +
                               "): the conflict is settled already.");
            continue;
        }
        const nlohmann::json& take = e["take"];
        // The side words are tried first, so "base" means the side and not a field's text. Other
        // strings go on as values.
        if (take.is_string()) {
            if (const std::optional<Take> side = takeOf(take.get<std::string>())) {
                choices.push_back({found, *side, {}, {}});
                continue;
            }
        }
        // A value, in the form export writes it.
        const std::string valueText = take.is_string() ? take.get<std::string>() : take.dump();
        if (found->kind == UnitKind::Field) {
            // Stored as an import stores a cell, into ours's record (a list field's rows can
            // depend on the record, as an argument's on its action).
            std::vector<Byte> record = found->oursRecord;
            const tables::Field& field = *found->field;
            const std::string why = transfer::storeCell(field, valueText, record, result.names);
            if (!why.empty()) {
                refusals.push_back(entry + " (" + found->where() + "): \"" + valueText + "\" " +
                                   why);
                continue;
            }
            // Of the record copy, just the field's own bytes become the value: offset 4 and width
            // 2 give bytes 4 and 5.
            choices.push_back({found, Take::Value,
                               std::vector<Byte>(record.begin() + field.offset,
                                                 record.begin() + field.offset + field.width),
                               valueText});
            continue;
        }
        // Takes a whole JSON number without a sign; -1, 2.5 and "5" fall through to the refusal
        // below. The bytes go low first, so 258 would split into 2 and 1, the order in which
        // LinkIndex reads a cell.
        if (found->kind == UnitKind::MapCell && take.is_number_unsigned() &&
            take.get<std::uint64_t>() < encounters::kEncounterGroupCount) {
            const auto group = take.get<std::uint64_t>();
            choices.push_back({found,
                               Take::Value,
                               {static_cast<Byte>(group & 0xFF), static_cast<Byte>(group >> 8)},
                               valueText});
            continue;
        }
        refusals.push_back(entry + " (" + found->where() + "): take is ours, theirs, base" +
                           (found->kind == UnitKind::MapCell
                                ? std::string(", or an encounter group from 0 to ") +
                                      std::to_string(encounters::kEncounterGroupCount - 1)
                                : std::string()) +
                           ", not " + valueText + ".");
    }
    // One refusal drops all the choices, so the file can be corrected and given again as a whole.
    if (!refusals.empty())
        return refusals;
    for (Choice& choice : choices) {
        choice.conflict->take = choice.take;
        choice.conflict->value = std::move(choice.value);
        choice.conflict->valueText = std::move(choice.valueText);
    }
    // Runs after the takes are set, and not at all when something was refused.
    settleCounts(result);
    return refusals;
}

} // namespace tervik::merge
