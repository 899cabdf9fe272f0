#include "core/tables/enemies/enemy_pages.h"

#include "core/codec/ascii_control.h"
#include "core/codec/record_bytes.h"

#include <algorithm>
#include <span>

namespace tervik::enemies {

namespace {

constexpr std::uint32_t kByteMax = 255;
constexpr std::uint32_t kWordMax = 65535;
constexpr std::uint32_t kLongMax = 4294967295u;

std::uint32_t byteAt(const RecordBuffer& buffer, int offset)
{
    return buffer[static_cast<std::size_t>(offset)];
}

std::string byteText(const RecordBuffer& buffer, int offset)
{
    return decimalText(byteAt(buffer, offset));
}

} // namespace

RomStatus readRecord(const RomFile& rom, int enemy, RecordBuffer& buffer)
{
    return rom.read(recordPosition(enemy), buffer);
}

RomStatus writeRecord(RomFile& rom, int enemy, const RecordBuffer& buffer)
{
    return rom.write(recordPosition(enemy), buffer);
}

std::string recordText(const RecordBuffer& buffer)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(buffer.size() * 3);
    for (const Byte b : buffer) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
        text += ' ';
    }
    return text;
}

StatsForm showStats(const RecordBuffer& buffer)
{
    StatsForm form;
    form.theFlag = static_cast<int>(byteAt(buffer, kTheFlagOffset));
    form.name = ASCIIControl::DecodeName(
        std::span<const Byte>(buffer).subspan(kNameOffset, kNameLastOffset + 1));
    form.hp = decimalText(numberAt(buffer, kHpOffset, 2));
    form.pp = decimalText(numberAt(buffer, kPpOffset, 2));
    form.exp = decimalText(numberAt(buffer, kExpOffset, 4));
    form.money = decimalText(numberAt(buffer, kMoneyOffset, 2));
    form.speed = byteText(buffer, kSpeedOffset);
    form.offense = decimalText(numberAt(buffer, kOffenseOffset, 2));
    form.defense = decimalText(numberAt(buffer, kDefenseOffset, 2));
    form.item = static_cast<int>(byteAt(buffer, kItemOffset));
    form.itemFreq = static_cast<int>(byteAt(buffer, kItemFreqOffset));
    form.status = byteText(buffer, kStatusOffset);
    form.level = byteText(buffer, kLevelOffset);
    form.guts = byteText(buffer, kGutsOffset);
    form.luck = byteText(buffer, kLuckOffset);
    form.iq = byteText(buffer, kIqOffset);
    form.missRate = byteText(buffer, kMissRateOffset);
    form.type = static_cast<int>(byteAt(buffer, kTypeOffset));
    return form;
}

std::vector<FieldError> storeStats(const StatsForm& form, RecordBuffer& buffer)
{
    InputCheck check;
    std::vector<Byte> name;
    if (form.nameChanged)
        name = check.name(form.name, kNameLastOffset + 1, "txtName", "Name");
    const std::uint32_t hp = check.number(form.hp, kWordMax, "txtHP", "HP");
    const std::uint32_t pp = check.number(form.pp, kWordMax, "txtPP", "PP");
    const std::uint32_t exp = check.number(form.exp, kLongMax, "txtExp", "Exp");
    const std::uint32_t money = check.number(form.money, kWordMax, "txtMoney", "Money");
    const std::uint32_t speed = check.number(form.speed, kByteMax, "txtSpeed", "Speed");
    const std::uint32_t offense = check.number(form.offense, kWordMax, "txtOffense", "Offense");
    const std::uint32_t defense = check.number(form.defense, kWordMax, "txtDefense", "Defense");
    const std::uint32_t status = check.number(form.status, kByteMax, "txtStatus", "Status");
    const std::uint32_t level = check.number(form.level, kByteMax, "txtLevel", "Level");
    const std::uint32_t guts = check.number(form.guts, kByteMax, "txtGuts", "Guts");
    const std::uint32_t luck = check.number(form.luck, kByteMax, "txtLuck", "Luck");
    const std::uint32_t iq = check.number(form.iq, kByteMax, "txtIQ", "IQ");
    const std::uint32_t miss = check.number(form.missRate, kByteMax, "txtMiss", "Miss Rate");
    if (form.type < 0)
        check.refuse("cbType", "Type", "one of its rows: Normal, Insect or Metal");
    if (!check.ok())
        return check.errors();

    putByte(buffer, kTheFlagOffset, static_cast<std::uint32_t>(form.theFlag));
    if (form.nameChanged)
        std::copy(name.begin(), name.end(), buffer.begin() + kNameOffset);
    putWord(buffer, kHpOffset, hp);
    putWord(buffer, kPpOffset, pp);
    putNumber(buffer, kExpOffset, 4, exp);
    putWord(buffer, kMoneyOffset, money);
    putByte(buffer, kSpeedOffset, speed);
    putWord(buffer, kOffenseOffset, offense);
    putWord(buffer, kDefenseOffset, defense);
    putByte(buffer, kItemOffset, static_cast<std::uint32_t>(form.item));
    putByte(buffer, kItemFreqOffset, static_cast<std::uint32_t>(form.itemFreq));
    putByte(buffer, kStatusOffset, status);
    putByte(buffer, kLevelOffset, level);
    putByte(buffer, kGutsOffset, guts);
    putByte(buffer, kLuckOffset, luck);
    putByte(buffer, kIqOffset, iq);
    putByte(buffer, kMissRateOffset, miss);
    putByte(buffer, kTypeOffset, static_cast<std::uint32_t>(form.type));
    return {};
}

ActionsForm showActions(const RecordBuffer& buffer)
{
    ActionsForm form;
    for (int k = 0; k < kActionSlots; ++k) {
        form.actions[k] = static_cast<int>(numberAt(buffer, kActionOffset + 2 * k, 2));
        form.arguments[k] = static_cast<int>(byteAt(buffer, kArgumentOffset + k));
    }
    form.startText = hexAddressText(numberAt(buffer, kStartTextOffset, 3));
    form.deathText = hexAddressText(numberAt(buffer, kDeathTextOffset, 3));
    form.maxCall = byteText(buffer, kMaxCallOffset);
    form.finalAction = static_cast<int>(numberAt(buffer, kFinalActionOffset, 2));
    form.order = static_cast<int>(byteAt(buffer, kOrderOffset));
    return form;
}

std::vector<FieldError> storeActions(const ActionsForm& form, RecordBuffer& buffer)
{
    InputCheck check;
    for (int k = 0; k < kActionSlots; ++k) {
        if (form.arguments[k] < 0 || form.arguments[k] > static_cast<int>(kByteMax)) {
            const std::string n = std::to_string(k + 1);
            check.refuse("cbArg" + n, "Argument " + n,
                         "one of the first 256 rows of its list, as its byte holds 0 to 255");
        }
    }
    const std::uint32_t start = check.hexAddress(form.startText, "txtStartText", "Start Text");
    const std::uint32_t death = check.hexAddress(form.deathText, "txtDeathText", "Death Text");
    const std::uint32_t maxCall = check.number(form.maxCall, kByteMax, "txtMaxCall", "Max Call");
    if (!check.ok())
        return check.errors();

    for (int k = 0; k < kActionSlots; ++k) {
        putWord(buffer, kActionOffset + 2 * k, static_cast<std::uint32_t>(form.actions[k]));
        putByte(buffer, kArgumentOffset + k, static_cast<std::uint32_t>(form.arguments[k]));
    }
    putNumber(buffer, kStartTextOffset, 3, start);
    putNumber(buffer, kDeathTextOffset, 3, death);
    putByte(buffer, kMaxCallOffset, maxCall);
    putWord(buffer, kFinalActionOffset, static_cast<std::uint32_t>(form.finalAction));
    putByte(buffer, kOrderOffset, static_cast<std::uint32_t>(form.order));
    return {};
}

GfxForm showGfx(const RecordBuffer& buffer)
{
    GfxForm form;
    form.outsidePic = static_cast<int>(numberAt(buffer, kOutsidePicOffset, 2));
    form.battleSprite = static_cast<int>(byteAt(buffer, kBattleSpriteOffset));
    form.movement = byteText(buffer, kMovementOffset);
    form.palette = byteText(buffer, kPaletteOffset);
    form.deathSound = static_cast<int>(byteAt(buffer, kDeathSoundOffset));
    form.music = static_cast<int>(byteAt(buffer, kMusicOffset));
    return form;
}

std::vector<FieldError> storeGfx(const GfxForm& form, RecordBuffer& buffer)
{
    InputCheck check;
    const std::uint32_t movement = check.number(form.movement, kByteMax, "txtMovement", "Movement");
    const std::uint32_t palette = check.number(form.palette, kByteMax, "txtPal", "Palette");
    if (!check.ok())
        return check.errors();

    putWord(buffer, kOutsidePicOffset, static_cast<std::uint32_t>(form.outsidePic));
    putByte(buffer, kBattleSpriteOffset, static_cast<std::uint32_t>(form.battleSprite));
    putByte(buffer, kMovementOffset, movement);
    putByte(buffer, kPaletteOffset, palette);
    putByte(buffer, kDeathSoundOffset, static_cast<std::uint32_t>(form.deathSound));
    putByte(buffer, kMusicOffset, static_cast<std::uint32_t>(form.music));
    return {};
}

} // namespace tervik::enemies
