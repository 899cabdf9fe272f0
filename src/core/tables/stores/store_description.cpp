/*
 * Describes the store table as records of seven one-byte list fields, each linked to the items
 * table and labelled from the image's own item names. The description is built and indexed once,
 * on first use.
 */
#include "core/data/label_tables.h"
#include "core/tables/field.h"
#include "core/tables/field_builders.h"
#include "core/tables/stores/store_table.h"

namespace tervik::tables {

namespace {

using namespace build;

TableDescription describe()
{
    using namespace stores;
    TableDescription t;
    t.key = "stores";
    t.title = "Stores";
    t.firstRecord = kTablePosition;
    t.recordSize = kSlotCount;
    t.count = kStoreCount;
    t.firstNumber = 1; // store 1 is the first record, "Onett Drugstore 1"
    // The slot index doubles as the byte offset: "slot_7" is the byte at offset 6.
    for (int k = 0; k < kSlotCount; ++k) {
        const std::string n = std::to_string(k + 1);
        // The image's item names; the fixed labels where it holds none.
        t.fields.push_back(linkedTo(
            listFrom("slot_" + n, "Slot " + n, "cmbitem" + n, k, 1,
                     [](std::span<const Byte>, const NameLists& names) -> const LabelTable& {
                         return names.itemBytes();
                     }),
            "items"));
    }
    // Store 1 is row 0 of the name list; a number outside the list makes at() throw.
    t.recordName = [](int number, std::span<const Byte>, const NameLists&) {
        return StoreNameList().at(static_cast<std::size_t>(number - 1));
    };
    return t;
}

} // namespace

const TableDescription& storeTable()
{
    static const TableDescription table = build::indexed(describe);
    return table;
}

} // namespace tervik::tables
