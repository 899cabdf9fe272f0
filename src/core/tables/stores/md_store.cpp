/*
 * Hands out the item and store-name lists and moves a store's slot bytes between the image and a
 * fixed array, where the store argument counts from 0.
 */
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
    WriteSet set;
    set.table = "stores";
    set.records = {store + 1}; // the game's store numbers start at 1
    // All slots go as one write, starting at slot 1.
    set.writes.push_back(
        PendingWrite{stores::storePosition(store), {itemSlots.begin(), itemSlots.end()}});
    return rom.commit(set);
}

} // namespace tervik::mdStore
