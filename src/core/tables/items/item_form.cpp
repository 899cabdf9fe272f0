#include "core/tables/items/item_form.h"

#include "core/codec/ascii_control.h"
#include "core/codec/md_main.h"
#include "core/codec/record_bytes.h"

#include <algorithm>
#include <span>
#include <vector>

namespace tervik::items {

namespace {

constexpr std::uint32_t kByteMax = 255;
constexpr std::uint32_t kWordMax = 65535;

std::string byteText(const ItemBytes& bytes, int offset)
{
    return decimalText(bytes[static_cast<std::size_t>(offset)]);
}

} // namespace

ItemFlags unpackFlags(Byte flags)
{
    // Character 1 is bit 7, character 8 is bit 0.
    const std::string s = mdMain::PadZeros(mdMain::ToBinary(flags), 8);
    ItemFlags result;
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
    std::vector<Byte> table(static_cast<std::size_t>(kItemCount * kRecordSize));
    names.clear();
    const RomStatus status = rom.read(recordPosition(kFirstItem), table);
    if (!status.ok())
        return status;
    names.reserve(kItemCount);
    for (int k = 0; k < kItemCount; ++k) {
        names.push_back(ASCIIControl::DecodeName(std::span<const Byte>(table).subspan(
            static_cast<std::size_t>(k * kRecordSize + kNameOffset), kNameLastOffset + 1)));
    }
    return status;
}

RomStatus readItem(const RomFile& rom, int item, ItemBytes& bytes)
{
    return rom.read(recordPosition(item), bytes);
}

ItemForm showItem(const ItemBytes& bytes)
{
    ItemForm form;
    form.name = ASCIIControl::DecodeName(
        std::span<const Byte>(bytes).subspan(kNameOffset, kNameLastOffset + 1));
    form.effect = static_cast<int>(numberAt(bytes, kEffectOffset, 2));
    form.cost = decimalText(numberAt(bytes, kCostOffset, 2));
    form.type = byteText(bytes, kTypeOffset);
    form.strength = byteText(bytes, kStrengthOffset);
    form.power = byteText(bytes, kPowerOffset);
    form.ep = byteText(bytes, kEpOffset);
    form.special = byteText(bytes, kSpecialOffset);
    form.help = hexAddressText(numberAt(bytes, kHelpOffset, 3));
    form.flags = unpackFlags(bytes[kFlagsOffset]);
    form.storedFlags = bytes[kFlagsOffset];
    return form;
}

std::vector<FieldError> storeItem(const ItemForm& form, ItemBytes& bytes)
{
    InputCheck check;
    std::vector<Byte> name;
    if (form.nameChanged)
        name = check.name(form.name, kNameLastOffset + 1, "txtName", "Name");
    const std::uint32_t cost = check.number(form.cost, kWordMax, "txtCost", "Cost");
    const std::uint32_t type = check.number(form.type, kByteMax, "txtType", "Type");
    const std::uint32_t strength = check.number(form.strength, kByteMax, "txtStrength", "Strength");
    const std::uint32_t power = check.number(form.power, kByteMax, "txtPower", "Extra Power");
    const std::uint32_t ep = check.number(form.ep, kByteMax, "txtEP", "E.P. Increase");
    const std::uint32_t special = check.number(form.special, kByteMax, "txtSpecial", "Special");
    const std::uint32_t help = check.hexAddress(form.help, "txtHelp", "Help Text Address");
    if (!check.ok())
        return check.errors();

    if (form.nameChanged)
        std::copy(name.begin(), name.end(), bytes.begin() + kNameOffset);
    putByte(bytes, kTypeOffset, type);
    putWord(bytes, kCostOffset, cost);
    putByte(bytes, kFlagsOffset, packFlags(form.flags, form.storedFlags));
    putWord(bytes, kEffectOffset, static_cast<std::uint32_t>(form.effect));
    putByte(bytes, kStrengthOffset, strength);
    putByte(bytes, kEpOffset, ep);
    putByte(bytes, kPowerOffset, power);
    putByte(bytes, kSpecialOffset, special);
    putNumber(bytes, kHelpOffset, 3, help);
    return {};
}

RomStatus writeItem(RomFile& rom, int item, const ItemBytes& bytes)
{
    return rom.write(recordPosition(item), bytes);
}

} // namespace tervik::items
