#pragma once

#include "core/compare/image_snapshot.h"
#include "core/encounters/encounter_changes.h"
#include "core/tables/field.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tervik::compare {

// One field whose value differs between two images.
struct Change
{
    const tables::TableDescription* table = nullptr;
    int number = 0;   // the game's record number
    std::string name; // the record's name as the editor shows it, in the image
    const tables::Field* field = nullptr;
    std::string reference; // the value as the form shows it, list fields as "N: label"
    std::string image;
    // The values as numbers, for the fields that hold numbers (not names or text addresses).
    std::uint32_t referenceValue = 0;
    std::uint32_t imageValue = 0;
    [[nodiscard]] bool isNumber() const
    {
        return field->kind != tables::FieldKind::Name && field->kind != tables::FieldKind::Address;
    }
};

// What changed from a reference image to an image, in the tables' own terms.
struct Comparison
{
    std::vector<Change> changes; // in table order, then record, then field
    // The member lists, the encounter groups and the map cells that differ.
    std::vector<encounters::EncounterChange> encounterChanges;
    // The checksum and complement of the header that counts, four bytes each side, when they
    // differ: named as the checksum, not counted among the other bytes.
    std::optional<std::pair<std::array<Byte, 4>, std::array<Byte, 4>>> checksum;
    std::uint64_t otherBytes = 0; // differing bytes of the game images outside the tables
    [[nodiscard]] bool same() const
    {
        return changes.empty() && encounterChanges.empty() && !checksum && otherBytes == 0;
    }
};

[[nodiscard]] Comparison compareImages(const ImageSnapshot& reference, const ImageSnapshot& image);

// `enemies 1 "Insane Cultist": hp 94 -> 120`
[[nodiscard]] std::string changeLine(const Change& change);
// The same in the words of the windows, by the table's title and the field's label:
// `Enemies 1 "Insane Cultist": HP 94 -> 120`.
[[nodiscard]] std::string changeLabelLine(const Change& change);
// Every line of a comparison in those words.
[[nodiscard]] std::vector<std::string> comparisonLabelLines(const Comparison& comparison);
// `the image's checksum: 97B3 -> A2CD`
[[nodiscard]] std::string checksumLine(const Comparison& comparison);
// `3 bytes differ outside the tables`
[[nodiscard]] std::string otherBytesLine(std::uint64_t count);
// Every line of a comparison: the fields, the encounter data, the checksum, then the other
// bytes.
[[nodiscard]] std::vector<std::string> comparisonLines(const Comparison& comparison);

} // namespace tervik::compare
