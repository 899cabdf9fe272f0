#pragma once

#include "core/data/label_tables.h"
#include "core/image/rom_file.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tervik::enemies {

// The row that names record e in every enemy list: the enemy's number as the game numbers them
// (record e is enemy e + 1), padded to three digits, ": ", and its name as read from the image
// ("008: Spiteful Crow" for record 7).
[[nodiscard]] std::string EnemyRow(const RomFile& rom, int enemy);
// The same row from the record's bytes.
[[nodiscard]] std::string EnemyRow(std::span<const Byte> record, int enemy);
// All 230 rows, record 0 first, in one read of the table.
RomStatus enemyRows(const RomFile& rom, LabelTable& rows);

// The Stats page's item list: "Nothing", then items 1 to 253; row k is item number k.
RomStatus FillItemList(const RomFile& rom, LabelTable& rows);
// Drop frequencies: row k is 2^k/128.
[[nodiscard]] const LabelTable& FillItemFreqList();
// Enemy types: Normal, Insect, Metal.
[[nodiscard]] const LabelTable& FillTypeList();
// The order in which the four actions are used.
[[nodiscard]] const LabelTable& orderRows();
// The death sound: Normal, Boss.
[[nodiscard]] const LabelTable& deathSoundRows();

// The list from which an action's argument is chosen. Every argument list starts with the row
// "(none)" for the byte 0, so that row k stands for the argument byte k.
enum class ArgListKind : std::uint8_t
{
    ArgActions = 0, // the 319 battle action labels; row r is action r - 1
    ArgPsi = 1,     // the action labels from row 10 on; row r is action r + 9
    ArgEnemies = 2, // the 230 enemy rows; row r is enemy r (record r - 1)
    ArgItems = 3,   // the names of items 1 to 253; row r is item r
};
inline constexpr std::string_view kNoArgumentRow = "(none)";

inline constexpr int kActionCount = 319; // battle actions 0 to 318 have a label
inline constexpr int kFirstPsiAction = 10;

using ArgListKinds = std::array<ArgListKind, kActionCount>;

// The kind of argument list for every battle action.
[[nodiscard]] ArgListKinds BuildArgListKinds();
// The rows of one kind of argument list, "(none)" first; enemy rows and item names are read from
// the image.
RomStatus argumentRows(const RomFile& rom, ArgListKind kind, LabelTable& rows);

} // namespace tervik::enemies
