/*
 * Moves one item record between the image, a 38-byte buffer and the text boxes of a form. A record
 * travels through readItem, showItem, the user's edits, storeItem and writeItem, and the two
 * middle steps decode and check values through the fields of itemTable(), looked up by key. No
 * state is kept between calls: the flags byte as read travels inside the form, because packFlags
 * needs it again. itemNames stands apart and fills the whole list of names.
 */
#include "core/tables/items/item_form.h"

#include "core/codec/ascii_control.h"
#include "core/codec/md_main.h"
#include "core/codec/record_bytes.h"
#include "core/tables/field.h"

#include <algorithm>
#include <span>
#include <vector>

namespace tervik::items {

namespace {

// The field of the item table's description with this key.
const tables::Field& field(std::string_view key)
{
    return tables::itemTable().field(key);
}

} // namespace

ItemFlags unpackFlags(Byte flags)
{
    // Character 1 is bit 7, character 8 is bit 0.
    const std::string s = mdMain::PadZeros(mdMain::ToBinary(flags), 8);
    ItemFlags result;
    // The stored bit is inverted, so a clear bit 7 means checked. For 0x21 the digits are
    // 00100001: infinite is true, one permanent bit gives One, and ness is true.
    result.infinite = s[0] == '0';
    const int permanentBits = (s[1] == '1' ? 1 : 0) + (s[2] == '1' ? 1 : 0);
    result.permanent = permanentBits == 2   ? ItemFlags::Permanent::Both
                       : permanentBits == 1 ? ItemFlags::Permanent::One
                                            : ItemFlags::Permanent::Neither;
    result.chicken = s[3] == '1';
    result.poo = s[4] == '1';
    result.jeff = s[5] == '1';
    result.paula = s[6] == '1';
    result.ness = s[7] == '1';
    return result;
}

Byte packFlags(const ItemFlags& flags, Byte stored)
{
    const auto digit = [](bool set) { return set ? '1' : '0'; };
    // Both and Neither settle the two bits here; One falls back on the stored byte, since the form
    // can't tell which bit was set. With stored 0x20, One yields bit 5 alone.
    bool bit6 = flags.permanent == ItemFlags::Permanent::Both;
    bool bit5 = bit6;
    if (flags.permanent == ItemFlags::Permanent::One) {
        bit6 = (stored & 0x40) != 0;
        bit5 = (stored & 0x20) != 0;
    }
    const std::string s = {digit(!flags.infinite), digit(bit6),      digit(bit5),
                           digit(flags.chicken),   digit(flags.poo), digit(flags.jeff),
                           digit(flags.paula),     digit(flags.ness)};
    return static_cast<Byte>(mdMain::FromBinary(s));
}

RomStatus itemNames(const RomFile& rom, LabelTable& names)
{
    // 253 records of 39 bytes, 9867 in all. The names are cleared before the read, so a failed
    // read leaves an empty list, not an old one.
    std::vector<Byte> table(static_cast<std::size_t>(kItemCount * kRecordSize));
    names.clear();
    const RomStatus status = rom.read(recordPosition(kFirstItem), table);
    if (!status.ok())
        return status;
    names.reserve(kItemCount);
    for (int k = 0; k < kItemCount; ++k) {
        // Row k is item k + 1, as the buffer starts at item 1.
        names.push_back(ASCIIControl::DecodeName(std::span<const Byte>(table).subspan(
            static_cast<std::size_t>(k * kRecordSize + kNameOffset), kNameLastOffset + 1)));
    }
    return status;
}

RomStatus readItem(const RomFile& rom, int item, ItemBytes& bytes)
{
    // The buffer's size sets the length read, 38 bytes, which stops just before byte 38.
    return rom.read(recordPosition(item), bytes);
}

ItemForm showItem(const ItemBytes& bytes)
{
    ItemForm form;
    form.name = field("name").text(bytes);
    form.effect = static_cast<int>(field("effect").value(bytes));
    form.cost = field("cost").text(bytes);
    form.type = field("type").text(bytes);
    form.strength = field("strength").text(bytes);
    form.power = field("extra_power").text(bytes);
    form.ep = field("ep_increase").text(bytes);
    form.special = field("special").text(bytes);
    form.help = field("help_text").text(bytes);
    form.storedFlags = static_cast<Byte>(field("flags").value(bytes));
    form.flags = unpackFlags(form.storedFlags);
    return form;
}

std::vector<FieldError> storeItem(const ItemForm& form, ItemBytes& bytes)
{
    // One InputCheck collects the errors of all the boxes, so they are reported together, and
    // nothing is stored until it is ok.
    InputCheck check;
    std::vector<Byte> name;
    if (form.nameChanged)
        name = field("name").parseName(form.name, check);
    const std::uint32_t cost = field("cost").parse(form.cost, check);
    const std::uint32_t type = field("type").parse(form.type, check);
    const std::uint32_t strength = field("strength").parse(form.strength, check);
    const std::uint32_t power = field("extra_power").parse(form.power, check);
    const std::uint32_t ep = field("ep_increase").parse(form.ep, check);
    const std::uint32_t special = field("special").parse(form.special, check);
    const std::uint32_t help = field("help_text").parse(form.help, check);
    if (!check.ok())
        return check.errors();

    if (form.nameChanged)
        std::copy(name.begin(), name.end(), bytes.begin() + kNameOffset);
    field("type").setValue(bytes, type);
    field("cost").setValue(bytes, cost);
    field("flags").setValue(bytes, packFlags(form.flags, form.storedFlags));
    // The effect is a number already, not text, so it skips the parsing above.
    field("effect").setValue(bytes, static_cast<std::uint32_t>(form.effect));
    field("strength").setValue(bytes, strength);
    field("ep_increase").setValue(bytes, ep);
    field("extra_power").setValue(bytes, power);
    field("special").setValue(bytes, special);
    field("help_text").setValue(bytes, help);
    return {};
}

RomStatus writeItem(RomFile& rom, int item, const ItemBytes& bytes)
{
    WriteSet set;
    set.table = "items";
    set.records = {item};
    set.writes.push_back(PendingWrite{recordPosition(item), {bytes.begin(), bytes.end()}});
    return rom.commit(set);
}

} // namespace tervik::items
