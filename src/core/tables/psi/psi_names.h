#pragma once

#include "core/codec/field_input.h"
#include "core/image/rom_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tervik::psi {

// The PSI name table: 17 names of 25 bytes in the game's text encoding, one after another.
inline constexpr RomPosition kTablePosition{1412987}; // file offset 0x158F7A
inline constexpr int kEntryCount = 17;
inline constexpr int kEntrySize = 25;
inline constexpr std::int16_t kNameLastOffset = kEntrySize - 1;

[[nodiscard]] constexpr RomPosition entryPosition(int entry)
{
    return kTablePosition + kEntrySize * entry;
}

using PsiNameTexts = std::array<std::string, kEntryCount>;

// Reads the 17 names as the editor shows them.
[[nodiscard]] PsiNameTexts LoadNames(const RomFile& rom);

// Checks every entry whose text differs from what the window last showed for it by the game's
// text rules; each refusal names the entry's box ("txtNames_3") and the entry by its number.
[[nodiscard]] std::vector<FieldError> CheckNames(const PsiNameTexts& shown,
                                                 const PsiNameTexts& current);

// Writes each entry whose text differs from what the window last showed for it, all in one
// step; an untouched entry keeps its 25 bytes, whatever they hold. The written texts then count
// as shown; after a failure nothing counts as written.
RomStatus ApplyNames(RomFile& rom, PsiNameTexts& shown, const PsiNameTexts& current);

} // namespace tervik::psi
