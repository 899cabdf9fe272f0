/*
 * Compares two game images in layers, then turns the result into lines of text. Tables come first,
 * record by record and field by field, followed by the encounter data and the checksum. Each layer
 * adds the byte ranges it accounts for to one list, and the last step counts differing bytes only
 * in the gaps between those ranges, so it has to run after the others. The line functions work
 * from the finished Comparison alone, one set using keys and the other the windows' titles and
 * labels.
 */
#include "core/compare/image_diff.h"

#include "core/image/image_facts.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tervik::compare {

namespace {
// Subtracting this from a position gives an index into game(): position 513 is index 0, position
// 600 is index 87.
constexpr RomPosition kGameStart{513};
} // namespace

Comparison compareImages(const ImageSnapshot& reference, const ImageSnapshot& image)
{
    Comparison result;
    std::vector<std::pair<std::size_t, std::size_t>> tableSpans; // in the game image
    for (const tables::TableDescription* table : tables::allTables()) {
        // A table beyond the end of either image is left to the byte count.
        if (!reference.holds(*table) || !image.holds(*table))
            continue;
        const auto first =
            static_cast<std::size_t>(table->recordPosition(table->firstNumber) - kGameStart);
        const auto size = static_cast<std::size_t>(table->recordSize * table->count);
        // The whole table is claimed, changed or not, as a half-open range; this keeps a byte
        // reported as a field from being counted again among the other bytes.
        tableSpans.emplace_back(first, first + size);
        for (int number = table->firstNumber; number <= table->lastNumber(); ++number) {
            const auto before = reference.record(*table, number);
            const auto after = image.record(*table, number);
            // Equal records are passed over before any field is looked up or turned into text.
            if (std::equal(before.begin(), before.end(), after.begin()))
                continue;
            std::string name;
            // The fields the record holds now (a type changed reads its bytes anew).
            for (const tables::Field* described : table->fieldsOf(after)) {
                const tables::Field& field = *described;
                const auto a = field.bytes(before);
                const auto b = field.bytes(after);
                if (std::equal(a.begin(), a.end(), b.begin()))
                    continue;
                // Built at the first field that differs and reused for the record's later ones, so
                // a record without a differing field never needs its name.
                if (name.empty())
                    name = table->recordName(number, after, image.names());
                Change change{table,
                              number,
                              name,
                              &field,
                              field.displayText(before, reference.names()),
                              field.displayText(after, image.names())};
                // Names and addresses keep the zeros the two values start with; callers should ask
                // isNumber() before using them.
                if (change.isNumber()) {
                    change.referenceValue = field.value(before);
                    change.imageValue = field.value(after);
                }
                result.changes.push_back(std::move(change));
            }
        }
    }

    // The encounter data, in its own terms, when both images hold it.
    result.encounterChanges = encounters::encounterChanges(
        reference.game(), image.game(), reference.names().enemyNames(), image.names().enemyNames());
    // encounterChanges gives an empty list when either image is too short. The areas are claimed
    // under the same condition, so in that case their bytes still show up in the count of other
    // bytes.
    if (encounters::holdsEncounters(reference.game()) &&
        encounters::holdsEncounters(image.game())) {
        for (const auto& [first, end] : encounters::encounterAreas())
            tableSpans.emplace_back(static_cast<std::size_t>(first), static_cast<std::size_t>(end));
    }

    // The checksum of the header that counts, named as such.
    const std::vector<Byte>& a = reference.game();
    const std::vector<Byte>& b = image.game();
    // The offset is found in the newer image and used for both, so the four bytes must lie inside
    // each of them before they are compared.
    if (const auto at = static_cast<std::size_t>(checksumOffset(b));
        at + 4 <= a.size() && at + 4 <= b.size() &&
        !std::equal(a.begin() + at, a.begin() + at + 4, b.begin() + at)) {
        std::pair<std::array<Byte, 4>, std::array<Byte, 4>> sums;
        std::copy_n(a.begin() + static_cast<std::ptrdiff_t>(at), 4, sums.first.begin());
        std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), 4, sums.second.begin());
        result.checksum = sums;
        // Claimed only when the sums differ; equal bytes would add nothing to the count anyway.
        tableSpans.emplace_back(at, at + 4);
    }

    // Every other byte of the game images; a longer image's extra bytes all differ.
    std::sort(tableSpans.begin(), tableSpans.end());
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t position = 0;
    // Counts differing bytes from from up to, not including, to. The end is cut to the shorter
    // image's size, which keeps both reads in bounds, and an empty range does nothing.
    const auto countRange = [&](std::size_t from, std::size_t to) {
        to = std::min(to, common);
        // A block at a time, byte by byte only where a block differs: most of two images is
        // the same.
        constexpr std::size_t kBlock = 4096;
        for (std::size_t block = from; block < to; block += kBlock) {
            const std::size_t end = std::min(block + kBlock, to);
            if (std::memcmp(a.data() + block, b.data() + block, end - block) == 0)
                continue;
            for (std::size_t i = block; i < end; ++i)
                result.otherBytes += a[i] != b[i] ? 1 : 0;
        }
    };
    // The spans must be sorted for this walk. Taking the larger end copes with overlaps: after 10
    // to 20, a span 15 to 18 leaves position at 20, so nothing already claimed is counted.
    for (const auto& [first, end] : tableSpans) {
        if (first > position)
            countRange(position, first);
        position = std::max(position, end);
    }
    countRange(position, common);
    // With sizes 1000 and 900 this adds 100, whatever the extra bytes hold.
    result.otherBytes += std::max(a.size(), b.size()) - common;
    return result;
}

std::string changeLine(const Change& change)
{
    return change.table->key + " " + std::to_string(change.number) + " \"" + change.name +
           "\": " + change.field->key + " " + change.reference + " -> " + change.image;
}

std::string changeLabelLine(const Change& change)
{
    // A field without a label is shown by its key, so the line never lacks a field name.
    const std::string& label =
        change.field->label.empty() ? change.field->key : change.field->label;
    return change.table->title + " " + std::to_string(change.number) + " \"" + change.name +
           "\": " + label + " " + change.reference + " -> " + change.image;
}

std::vector<std::string> comparisonLabelLines(const Comparison& comparison)
{
    std::vector<std::string> lines;
    for (const Change& change : comparison.changes)
        lines.push_back(changeLabelLine(change));
    for (const encounters::EncounterChange& change : comparison.encounterChanges) {
        std::string line = change.line();
        // Swaps the key for the window's title. This relies on EncounterChange::line() starting
        // with the set's key; if that line began otherwise, the wrong characters would be
        // replaced.
        line.replace(0, change.set.size(), encounters::setTitle(change.set));
        lines.push_back(std::move(line));
    }
    if (comparison.checksum)
        lines.push_back(checksumLine(comparison));
    if (comparison.otherBytes > 0)
        lines.push_back(otherBytesLine(comparison.otherBytes));
    return lines;
}

std::string checksumLine(const Comparison& comparison)
{
    // Dereferencing an empty optional is undefined, so a comparison without a checksum change
    // gives an empty text.
    if (!comparison.checksum)
        return std::string();
    return "the image's checksum: " +
           checksumChangeWords(comparison.checksum->first, comparison.checksum->second);
}

std::string otherBytesLine(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " byte differs" : " bytes differ") +
           " outside the tables";
}

// Keeps the same order as comparisonLabelLines, and likewise leaves out the checksum and byte
// lines when there is nothing to tell, so equal images give no lines.
std::vector<std::string> comparisonLines(const Comparison& comparison)
{
    std::vector<std::string> lines;
    lines.reserve(comparison.changes.size() + comparison.encounterChanges.size() + 1);
    for (const Change& change : comparison.changes)
        lines.push_back(changeLine(change));
    for (const encounters::EncounterChange& change : comparison.encounterChanges)
        lines.push_back(change.line());
    if (comparison.checksum)
        lines.push_back(checksumLine(comparison));
    if (comparison.otherBytes > 0)
        lines.push_back(otherBytesLine(comparison.otherBytes));
    return lines;
}

} // namespace tervik::compare
