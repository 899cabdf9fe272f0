#pragma once

#include "data/label_tables.h"
#include "shell/rom_file.h"

#include <array>
#include <cstdint>
#include <string>

namespace tervik::enemies {

// The row that names enemy e in every enemy list: its number padded to three digits, ": ", and
// its name as read from the image ("007: Spiteful Crow").
[[nodiscard]] std::string EnemyRow(const RomFile& rom, int enemy);
// All 230 rows, enemy 0 first, each name read on its own.
[[nodiscard]] LabelTable enemyRows(const RomFile& rom);

// The Stats page's item list: "Nothing", then items 1 to 253; row k is item number k.
[[nodiscard]] LabelTable FillItemList(const RomFile& rom);
// Drop frequencies: row k is 2^k/128.
[[nodiscard]] const LabelTable& FillItemFreqList();
// Enemy types: Normal, Insect, Metal.
[[nodiscard]] const LabelTable& FillTypeList();
// The order in which the four actions are used.
[[nodiscard]] const LabelTable& orderRows();
// The death sound: Normal, Boss.
[[nodiscard]] const LabelTable& deathSoundRows();

// The list from which an action's argument is chosen.
enum class ArgListKind : std::uint8_t
{
    ArgActions = 0, // the 319 battle action labels; row r is action r
    ArgPsi = 1,     // the action labels from row 10 on; row r is action r + 10
    ArgEnemies = 2, // the 230 enemy rows; row r is enemy r
    ArgItems = 3,   // the names of items 1 to 253; row r is item r + 1
};

inline constexpr int kActionCount = 319; // battle actions 0 to 318 have a label
inline constexpr int kFirstPsiAction = 10;

using ArgListKinds = std::array<ArgListKind, kActionCount>;

// The kind of argument list for every battle action.
[[nodiscard]] ArgListKinds BuildArgListKinds();
// The rows of one kind of argument list; enemy rows and item names are read from the image.
[[nodiscard]] LabelTable argumentRows(const RomFile& rom, ArgListKind kind);

} // namespace tervik::enemies
