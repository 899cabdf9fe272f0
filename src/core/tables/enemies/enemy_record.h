#pragma once

#include "core/image/rom_position.h"

#include <array>
#include <cstdint>

namespace tervik::enemies {

// The enemy table: 230 records of 94 bytes, one after another, enemy 0 first.
inline constexpr RomPosition kTablePosition{1415144};
inline constexpr int kRecordSize = 94;
inline constexpr int kEnemyCount = 230;

using RecordBuffer = std::array<Byte, kRecordSize>;

// Offsets within an EnemyRecord. Words and longs are stored low byte first. The bytes at 26, 29,
// 32, 44, 48, 52, 63-67, 84, 86, 91 and 93 are never shown; an apply writes back what it has just
// read there.
inline constexpr int kTheFlagOffset = 0; // byte: 0 clear, 1 ticked, 2 grey
inline constexpr int kNameOffset = 1;    // 25 bytes of game text
inline constexpr std::int16_t kNameLastOffset = 24;
inline constexpr int kTypeOffset = 27;         // byte: 0 Normal, 1 Insect, 2 Metal
inline constexpr int kBattleSpriteOffset = 28; // byte
inline constexpr int kOutsidePicOffset = 30;   // word: 30 low, 31 high; 32 is another field
inline constexpr int kHpOffset = 33;           // word
inline constexpr int kPpOffset = 35;           // word
inline constexpr int kExpOffset = 37;          // long, four bytes
inline constexpr int kMoneyOffset = 41;        // word
inline constexpr int kMovementOffset = 43;     // byte
inline constexpr int kStartTextOffset = 45;    // 24-bit text address
inline constexpr int kDeathTextOffset = 49;    // 24-bit text address
inline constexpr int kPaletteOffset = 53;      // byte
inline constexpr int kLevelOffset = 54;        // byte
inline constexpr int kMusicOffset = 55;        // byte
inline constexpr int kOffenseOffset = 56;      // word
inline constexpr int kDefenseOffset = 58;      // word
inline constexpr int kSpeedOffset = 60;        // byte
inline constexpr int kGutsOffset = 61;         // byte
inline constexpr int kLuckOffset = 62;         // byte
inline constexpr int kMissRateOffset = 68;     // byte
inline constexpr int kOrderOffset = 69;        // byte: 0 to 3
inline constexpr int kActionOffset = 70;       // four words, actions 1 to 4
inline constexpr int kFinalActionOffset = 78;  // word
inline constexpr int kArgumentOffset = 80;     // four bytes: argument row + 1, 0 for none
inline constexpr int kActionSlots = 4;
inline constexpr int kIqOffset = 85;         // byte
inline constexpr int kItemFreqOffset = 87;   // byte: drop chance 2^n / 128
inline constexpr int kItemOffset = 88;       // byte: 0 nothing, else item number
inline constexpr int kStatusOffset = 89;     // byte
inline constexpr int kDeathSoundOffset = 90; // byte: 0 Normal, 1 Boss
inline constexpr int kMaxCallOffset = 92;    // byte
// The bytes no page shows.
inline constexpr int kUnshownOffsets[] = {26, 29, 32, 44, 48, 52, 63, 64,
                                          65, 66, 67, 84, 86, 91, 93};

[[nodiscard]] constexpr RomPosition recordPosition(int enemy)
{
    return kTablePosition + kRecordSize * enemy;
}

[[nodiscard]] constexpr RomPosition namePosition(int enemy)
{
    return recordPosition(enemy) + kNameOffset;
}

} // namespace tervik::enemies
