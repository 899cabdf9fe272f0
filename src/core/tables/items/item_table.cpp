/*
 * Describes the item table as data: where its records start, which fields they hold and how a
 * record is named. The description is built on the first call of itemTable() and shared from then
 * on, and the item form looks its fields up there by key.
 */
#include "core/codec/ascii_control.h"
#include "core/tables/field.h"
#include "core/tables/field_builders.h"
#include "core/tables/items/item_record.h"

namespace tervik::tables {

namespace {

using namespace build;

TableDescription describe()
{
    using namespace items;
    TableDescription t;
    t.key = "items";
    t.title = "Items";
    // Position and number must agree: the first record described is item 1, so firstNumber is 1
    // too.
    t.firstRecord = recordPosition(kFirstItem);
    t.recordSize = kRecordSize;
    t.count = kItemCount;
    t.firstNumber = kFirstItem; // the record before item 1 is item 0, which no editor reaches
    // number() supplies the limit of one byte, 255; the kind is then changed and the bit captions
    // added, which no builder does.
    Field flags = number("flags", "Flags", "chkNess", kFlagsOffset, 1);
    flags.kind = FieldKind::Bits;
    // Listed from bit 0 up, so the position in the list is the bit number.
    flags.bitLabels = {"Ness",    "Paula",     "Jeff",      "Poo",
                       "Chicken", "Permanent", "Permanent", "Infinite Use (clear)"};
    // The same as captions of the bits, for the lists that name the bits a value has set; the two
    // bits "Permanent" stands for told apart.
    flags.bitMasks = {{0x01, "Ness"},
                      {0x02, "Paula"},
                      {0x04, "Jeff"},
                      {0x08, "Poo"},
                      {0x10, "Chicken"},
                      {0x20, "Permanent (0x20)"},
                      {0x40, "Permanent (0x40)"},
                      {0x80, "Infinite Use (clear)"}};
    // Effect is both a list and a link: bytes 05 01 give 261, which leads to record 261 of
    // battle_actions.
    t.fields = {
        name("name", "Name", "txtName", kNameOffset),
        number("type", "Type", "txtType", kTypeOffset, 1),
        number("cost", "Cost", "txtCost", kCostOffset, 2),
        flags,
        linkedTo(list("effect", "Effect", "cbEffect", kEffectOffset, 2, BattleActionLabels()),
                 "battle_actions"),
        number("strength", "Strength", "txtStrength", kStrengthOffset, 1),
        number("ep_increase", "E.P. Increase", "txtEP", kEpOffset, 1),
        number("extra_power", "Extra Power", "txtPower", kPowerOffset, 1),
        number("special", "Special", "txtSpecial", kSpecialOffset, 1),
        address("help_text", "Help Text Address", "txtHelp", kHelpOffset),
        unshown(kUnusedOffset),
    };
    t.recordName = nameAt(kNameOffset);
    return t;
}

} // namespace

const TableDescription& itemTable()
{
    static const TableDescription table = build::indexed(describe);
    return table;
}

} // namespace tervik::tables
