#pragma once

#include "core/image/rom_position.h"

#include <cstdint>

namespace tervik::items {

// The item table: records of 39 bytes, one after another, item 0 first. The editor lists and
// writes items 1 to 253; the record of item 0 is never touched.
inline constexpr RomPosition kTablePosition{1397249}; // file offset 0x155200, item 0
inline constexpr int kRecordSize = 39;
inline constexpr int kFirstItem = 1;
inline constexpr int kLastItem = 253;
inline constexpr int kItemCount = kLastItem - kFirstItem + 1;

// Offsets within an ItemRecord.
inline constexpr int kNameOffset = 0; // 25 bytes of game text
inline constexpr std::int16_t kNameLastOffset = 24;
inline constexpr int kTypeOffset = 25;     // byte
inline constexpr int kCostOffset = 26;     // word, low byte first
inline constexpr int kFlagsOffset = 28;    // bit set: who can use it and how
inline constexpr int kEffectOffset = 29;   // word, low byte first: a battle action number
inline constexpr int kStrengthOffset = 31; // byte
inline constexpr int kEpOffset = 32;       // byte: E.P. increase
inline constexpr int kPowerOffset = 33;    // byte: extra power
inline constexpr int kSpecialOffset = 34;  // byte
inline constexpr int kHelpOffset = 35;     // 24-bit help text address, low byte first
inline constexpr int kUnusedOffset = 38;   // byte: not edited, never read or written

[[nodiscard]] constexpr RomPosition recordPosition(int item)
{
    return kTablePosition + kRecordSize * item;
}

[[nodiscard]] constexpr RomPosition namePosition(int item)
{
    return recordPosition(item) + kNameOffset;
}

} // namespace tervik::items
