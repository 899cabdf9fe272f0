// tervik-cli diff: what changed from one image to another, field by field.
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/image_access.h"

#include "core/compare/image_diff.h"
#include "core/links/link_index.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <ostream>

namespace tervik::cli {

// Compares two images and reports the result as JSON, as plain lines, or as lines with a usage
// count after each changed record. Both images have to load before anything is printed, and a
// failed load ends with the refused status. All three forms read the same comparison, which also
// sets the exit status, so the choice of output cannot change that status. addDiffCommand binds
// the command line to diff through a shared options object, which is filled while parsing and read
// when the stored handler runs.
int diff(const std::string& referencePath, const std::string& imagePath, bool json,
         std::ostream& out, std::ostream& err, bool impact)
{
    const auto reference = loadImage(referencePath, err);
    if (!reference)
        return kExitRefused;
    const auto image = loadImage(imagePath, err);
    if (!image)
        return kExitRefused;
    const compare::Comparison comparison = compare::compareImages(*reference, *image);
    // --impact: how many places of the image use each changed record.
    links::LinkIndex index;
    // The index is built from IMAGE, not REFERENCE, so the counts describe uses after the change.
    // Without impact it stays unbuilt, and usedBy must not be consulted then; each call below sits
    // under an impact test.
    if (impact)
        index.build(links::LinkIndex::readerOf(image->game()));
    // No value and zero mean different things. A table that is no link target gives nullopt, and
    // the caller prints no count at all, while a target record without uses gives 0 and is
    // reported as "used in 0 places".
    const auto usedBy = [&index](const std::string& table, int number) {
        return links::LinkIndex::isTarget(table) ? std::optional(index.countOf(table, number))
                                                 : std::nullopt;
    };
    const auto impactLine = [](std::size_t count) {
        return "  used in " + std::to_string(count) + (count == 1 ? " place" : " places");
    };

    if (json) {
        nlohmann::ordered_json document;
        // Created up front so that a comparison without differences still prints "changes" as an
        // empty array instead of leaving the key out.
        document["changes"] = nlohmann::ordered_json::array();
        for (const compare::Change& change : comparison.changes) {
            // Numbers as JSON numbers (a list field's value, not its label); names and text
            // addresses as strings.
            nlohmann::ordered_json row = {{"table", change.table->key},
                                          {"number", change.number},
                                          {"name", change.name},
                                          {"field", change.field->key}};
            if (change.isNumber()) {
                row["reference"] = change.referenceValue;
                row["image"] = change.imageValue;
                // For these kinds the bare number alone would lose the label, so the text form
                // goes beside it under separate keys, and "reference" and "image" stay numeric for
                // a script.
                if (change.field->kind == tables::FieldKind::List ||
                    change.field->kind == tables::FieldKind::ItemOrMoney) {
                    row["reference_text"] = change.reference; // "N: label"
                    row["image_text"] = change.image;
                }
            } else {
                row["reference"] = change.reference;
                row["image"] = change.image;
            }
            // Here the count is repeated on each row of a record, since a row has to stand alone;
            // the text form prints it once after the record's last line.
            if (impact) {
                if (const auto count = usedBy(change.table->key, change.number))
                    row["used_by"] = *count;
            }
            document["changes"].push_back(std::move(row));
        }
        // Encounter changes join the same array after the table changes, with the same keys, so a
        // reader can treat both alike. Their before and after values are copied as they come, with
        // no numeric variant.
        for (const encounters::EncounterChange& c : comparison.encounterChanges) {
            nlohmann::ordered_json row = {{"table", c.set},        {"number", c.number},
                                          {"name", c.name},        {"field", c.what},
                                          {"reference", c.before}, {"image", c.after}};
            if (impact) {
                if (const auto count = usedBy(c.set, c.number))
                    row["used_by"] = *count;
            }
            document["changes"].push_back(std::move(row));
        }
        // The two values are cut out of the printed line, so this depends on the wording of
        // checksumLine: four characters right before " -> " and nothing after the second value.
        // With a line ending in "12AB -> 34CD", arrow is the position of the space after 12AB;
        // arrow - 4 starts the first value and arrow + 4 skips the separator to 34CD.
        if (comparison.checksum) {
            const std::string words = compare::checksumLine(comparison);
            const auto arrow = words.find(" -> ");
            document["checksum"] = {{"reference", words.substr(arrow - 4, 4)},
                                    {"image", words.substr(arrow + 4)}};
        }
        // Written even when it is 0, unlike the text form, which leaves the line out.
        document["other_bytes"] = comparison.otherBytes;
        // Bytes that are not UTF-8 cannot come from the codecs; replace rather than throw.
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else if (impact) {
        // After each changed record's lines, the places that use it.
        for (std::size_t k = 0; k < comparison.changes.size(); ++k) {
            const compare::Change& c = comparison.changes[k];
            out << compare::changeLine(c) << "\n";
            // True on the final line of a run with the same table and number. For enemies 1 hp,
            // enemies 1 offense, enemies 2 hp it holds at k = 1 and k = 2, giving one count per
            // record. This relies on a record's changes being adjacent. The size test must come
            // first, because it keeps k + 1 from being read past the end.
            const bool last = k + 1 == comparison.changes.size() ||
                              comparison.changes[k + 1].table != c.table ||
                              comparison.changes[k + 1].number != c.number;
            if (last) {
                if (const auto count = usedBy(c.table->key, c.number))
                    out << impactLine(*count) << "\n";
            }
        }
        for (std::size_t k = 0; k < comparison.encounterChanges.size(); ++k) {
            const encounters::EncounterChange& c = comparison.encounterChanges[k];
            out << c.line() << "\n";
            // The same run detection for encounter data, keyed by set and number. The two lists
            // are walked separately, so a run does not carry over from the table changes.
            const bool last = k + 1 == comparison.encounterChanges.size() ||
                              comparison.encounterChanges[k + 1].set != c.set ||
                              comparison.encounterChanges[k + 1].number != c.number;
            if (last) {
                if (const auto count = usedBy(c.set, c.number))
                    out << impactLine(*count) << "\n";
            }
        }
        // This branch puts its output together itself instead of using comparisonLines, so a new
        // kind of line added there has to be added here as well.
        if (comparison.checksum)
            out << compare::checksumLine(comparison) << "\n";
        if (comparison.otherBytes > 0)
            out << compare::otherBytesLine(comparison.otherBytes) << "\n";
    } else {
        for (const std::string& line : compare::comparisonLines(comparison))
            out << line << "\n";
    }
    return comparison.same() ? kExitSame : kExitDiffers;
}

void addDiffCommand(CLI::App& app, CommandSet& commands)
{
    struct Diff
    {
        std::string reference;
        std::string image;
        bool json = false;
        bool impact = false;
    };
    // CLI11 keeps references to these fields and fills them during parsing, after this function
    // has returned, so they cannot be locals. The handler below captures the pointer by value and
    // so keeps the fields alive for as long as it is stored.
    const auto d = std::make_shared<Diff>();
    CLI::App* diffCommand =
        app.add_subcommand("diff", "what changed from one image to another, field by field");
    diffCommand->add_option("REFERENCE", d->reference, "the image to compare against")->required();
    diffCommand->add_option("IMAGE", d->image, "the image whose changes are listed")->required();
    diffCommand->add_flag("--impact", d->impact,
                          "after each changed record, how many places of IMAGE use it");
    diffCommand->add_flag("--json", d->json,
                          "print one JSON document instead: {\"changes\": [{\"table\", "
                          "\"number\", \"name\", \"field\", \"reference\", \"image\"}, ...], "
                          "\"other_bytes\": N}");
    diffCommand->footer(
        "Prints one line per differing field, in table order, then record, then field:\n"
        "  enemies 1 \"Insane Cultist\": hp 94 -> 120\n"
        "the table, the record's number and name, the field, its value in REFERENCE, then in "
        "IMAGE, each as the editor shows it (a list field as \"N: label\", a value without a "
        "row as the bare number). Then the encounter data, a line per battle group's members, "
        "encounter group value or map cell that differs:\n"
        "  battle_members 12 \"3 x Spiteful Crow\": members 2 x Spiteful Crow -> 3 x Spiteful "
        "Crow\n"
        "then a line counting the differing bytes outside them, when there are any. With "
        "--impact, after each changed record a line says how many places of IMAGE use it "
        "(\"  used in 14 places\"). Both images are identified as the editor identifies them and "
        "read "
        "at the game's own positions, so a copy with a copier header and one without show no "
        "difference.\n\n"
        "Exit status: 0 no difference, 1 differences, 2 bad arguments or a file the editor "
        "would refuse (its message on standard error).");
    // Runs later than the parse, when the fields hold the user's values. impact goes last, after
    // the streams, because it is the defaulted parameter of diff.
    commands.add(diffCommand, [d](std::ostream& out, std::ostream& err) {
        return diff(d->reference, d->image, d->json, out, err, d->impact);
    });
}

} // namespace tervik::cli
