#pragma once

#include "core/codec/field_input.h"
#include "core/image/rom_file.h"
#include "core/tables/enemies/enemy_record.h"

#include <array>
#include <string>
#include <vector>

namespace tervik::enemies {

// Reads or writes the 94 bytes of one record in one call.
RomStatus readRecord(const RomFile& rom, int enemy, RecordBuffer& buffer);
RomStatus writeRecord(RomFile& rom, int enemy, const RecordBuffer& buffer);

// The record as text for the clipboard: each byte as two upper-case hexadecimal digits and a
// space, offset 0 first (282 characters).
[[nodiscard]] std::string recordText(const RecordBuffer& buffer);

// What the three pages show of a record, and take back. A drop-down choice is held as the value
// it stands for: the row for a listed value, the stored number for a value the list has no row
// for. Numbers are held as the text of their boxes.

struct StatsForm
{
    int theFlag = 0; // 0 clear, 1 ticked, 2 grey, or a stored value above 2 kept as it was
    std::string name;
    bool nameChanged = false; // an untouched name keeps its 25 bytes, leftovers after its 0 too
    std::string hp, pp, exp, money;
    std::string speed, offense, defense, status, level, guts, luck, iq, missRate;
    int item = 0;
    int itemFreq = 0;
    int type = 0; // -1 when the typed text matches no row
};

struct ActionsForm
{
    std::array<int, kActionSlots> actions{};
    std::array<int, kActionSlots> arguments{}; // argument bytes: the row, 0 for "(none)"
    int order = 0;
    int finalAction = 0;
    std::string startText, deathText, maxCall;
};

struct GfxForm
{
    int battleSprite = 0;
    int outsidePic = 0;
    int music = 0;
    int deathSound = 0;
    std::string movement, palette;
};

[[nodiscard]] StatsForm showStats(const RecordBuffer& buffer);
[[nodiscard]] ActionsForm showActions(const RecordBuffer& buffer);
[[nodiscard]] GfxForm showGfx(const RecordBuffer& buffer);

// Each store checks every field first; only when all of them can be stored does it change the
// buffer, and then only the bytes its page owns. The Stats page stores the name only when the
// user changed it.
[[nodiscard]] std::vector<FieldError> storeStats(const StatsForm& form, RecordBuffer& buffer);
[[nodiscard]] std::vector<FieldError> storeActions(const ActionsForm& form, RecordBuffer& buffer);
[[nodiscard]] std::vector<FieldError> storeGfx(const GfxForm& form, RecordBuffer& buffer);

} // namespace tervik::enemies
