#pragma once

#include "core/codec/field_input.h"
#include "core/data/label_tables.h"
#include "core/image/rom_file.h"
#include "core/tables/items/item_record.h"

#include <array>
#include <string>
#include <vector>

namespace tervik::items {

// The bytes of one record the editor reads and writes: offsets 0 to 37. Byte 38 is never touched.
inline constexpr int kEditedSize = 38;
using ItemBytes = std::array<Byte, kEditedSize>;

// The seven check boxes of the flags byte (offset 28).
struct ItemFlags
{
    bool ness = false;    // bit 0
    bool paula = false;   // bit 1
    bool jeff = false;    // bit 2
    bool poo = false;     // bit 3
    bool chicken = false; // bit 4
    // Bits 5 and 6, two flags of the game that the one check box stands for.
    enum class Permanent
    {
        Neither, // clear: an apply clears both
        One,     // partly ticked: only one is set, and an apply keeps both as they are
        Both,    // ticked: an apply sets both
    };
    Permanent permanent = Permanent::Neither;
    bool infinite = false; // bit 7 clear
};

// Through the byte's eight binary digits, most significant first.
[[nodiscard]] ItemFlags unpackFlags(Byte flags);
// The flags byte from the check boxes: bit 7 set when Infinite Use is not checked, and the two
// permanent bits set, cleared, or (partly ticked) taken from the byte as stored.
[[nodiscard]] Byte packFlags(const ItemFlags& flags, Byte stored);

// What the item window shows of a record, and takes back. The effect is the battle action number
// it stands for, listed or not; numbers are held as the text of their boxes.
struct ItemForm
{
    std::string name;
    bool nameChanged = false; // an untouched name keeps its 25 bytes, leftovers after its 0 too
    int effect = 0;
    std::string cost, type, strength, power, ep, special, help;
    ItemFlags flags;
    Byte storedFlags = 0; // the flags byte as read, for the bits the check boxes keep
};

// The names of items 1 to 253 as read from the image, item 1 first, in one read of the table.
RomStatus itemNames(const RomFile& rom, LabelTable& names);

RomStatus readItem(const RomFile& rom, int item, ItemBytes& bytes);
[[nodiscard]] ItemForm showItem(const ItemBytes& bytes);

// Checks every field of the form; only when all can be stored does it set bytes 25 to 37, and
// bytes 0 to 24 when the name was changed. Type, like every byte field, is a whole number from 0
// to 255.
[[nodiscard]] std::vector<FieldError> storeItem(const ItemForm& form, ItemBytes& bytes);
// Writes bytes 0 to 37 of the record in one call.
RomStatus writeItem(RomFile& rom, int item, const ItemBytes& bytes);

} // namespace tervik::items
