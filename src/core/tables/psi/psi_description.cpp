#include "core/codec/ascii_control.h"
#include "core/tables/field.h"
#include "core/tables/field_builders.h"
#include "core/tables/psi/psi_names.h"

namespace tervik::tables {

namespace {

TableDescription describe()
{
    TableDescription t;
    t.key = "psi";
    t.title = "PSI Names";
    t.firstRecord = psi::kTablePosition;
    t.recordSize = psi::kEntrySize;
    t.count = psi::kEntryCount;
    t.firstNumber = 1;
    // Each entry has a box of its own, txtNames_0 to txtNames_16.
    t.fields = {build::name("name", "PSI name", "txtNames", 0)};
    t.recordName = build::nameAt(0, psi::kEntrySize);
    return t;
}

} // namespace

const TableDescription& psiTable()
{
    static const TableDescription table = build::indexed(describe);
    return table;
}

} // namespace tervik::tables
