#pragma once

#include "core/data/label_tables.h"
#include "core/image/rom_file.h"
#include "core/tables/stores/store_table.h"

#include <array>

namespace tervik::mdStore {

using StoreSlots = std::array<Byte, stores::kSlotCount>;

// The 256 rows of each slot list: row i is item number i.
[[nodiscard]] const LabelTable& FillItemLabels();
// The 65 store names, store 0 first.
[[nodiscard]] const LabelTable& FillStoreNames();

// The seven slot bytes of a store, slot 1 first, in one read.
RomStatus ReadStoreSlots(const RomFile& rom, int store, StoreSlots& itemSlots);
// Writes the seven slot bytes of a store, slot 1 first, in one call.
RomStatus WriteStoreSlots(RomFile& rom, int store, const StoreSlots& itemSlots);

} // namespace tervik::mdStore
