#include "core/tables/stores/md_store.h"

namespace tervik::mdStore {

const LabelTable& FillItemLabels()
{
    return ItemLabelList();
}

const LabelTable& FillStoreNames()
{
    return StoreNameList();
}

RomStatus ReadStoreSlots(const RomFile& rom, int store, StoreSlots& itemSlots)
{
    return rom.read(stores::storePosition(store), itemSlots);
}

RomStatus WriteStoreSlots(RomFile& rom, int store, const StoreSlots& itemSlots)
{
    return rom.write(stores::storePosition(store), itemSlots);
}

} // namespace tervik::mdStore
