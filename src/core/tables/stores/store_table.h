#pragma once

#include "core/image/rom_position.h"

namespace tervik::stores {

// The store table: 65 stores of seven one-byte item slots, one after another. A slot holds an
// item number, 0 for an empty slot.
inline constexpr RomPosition kTablePosition{1407162}; // slot 1 of store 0
inline constexpr int kStoreCount = 65;
inline constexpr int kSlotCount = 7;

[[nodiscard]] constexpr RomPosition storePosition(int store)
{
    return kTablePosition + kSlotCount * store;
}

} // namespace tervik::stores
