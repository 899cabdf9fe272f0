/*
 * Describes the enemy table as data: where its records lie and, field by field, the key, label,
 * control, offset, width and list of rows. Forms and comparisons look fields up here instead of
 * knowing offsets themselves. Most lists are fixed, but the rows of an argument depend on the
 * action stored in the same record, so those fields carry functions that take the record's bytes.
 * The description is put together on the first request and then shared by all callers.
 */
#include "core/tables/enemies/enemy_lists.h"
#include "core/tables/enemies/enemy_record.h"
#include "core/tables/field.h"
#include "core/tables/field_builders.h"

#include "core/codec/ascii_control.h"
#include "core/codec/record_bytes.h"

namespace tervik::tables {

namespace {

using namespace build;

// The position of a row is the stored byte, so the order of the labels matters: 0 Clear, 1 Ticked,
// 2 Grey.
const LabelTable& theFlagRows()
{
    // The check box's three states.
    static const LabelTable rows = {"Clear", "Ticked", "Grey"};
    return rows;
}

// The rows of argument k's list follow the action stored beside it.
Field argument(int k)
{
    // Keys, labels and control names count the slots from 1, while offsets are worked out from k,
    // which starts at 0.
    const std::string n = std::to_string(k + 1);
    Field f = listFrom(
        "argument_" + n, "Argument " + n, "cbArg" + n, enemies::kArgumentOffset + k, 1,
        [k](std::span<const Byte> record, const NameLists& names) -> const LabelTable& {
            // Built on first use and kept, because the function returns a reference. The four
            // argument fields share this one copy, as it does not depend on k. The row put in
            // front moves each label down by one, so row r is action r - 1.
            static const LabelTable actions = [] {
                LabelTable rows = BattleActionLabels();
                rows.insert(rows.begin(), std::string(enemies::kNoArgumentRow));
                return rows;
            }();
            // The labels start at action 10 and "(none)" goes in front, so row 1 is action 10 and
            // row r is action r + 9.
            static const LabelTable psi = [] {
                LabelTable rows(BattleActionLabels().begin() + enemies::kFirstPsiAction,
                                BattleActionLabels().end());
                rows.insert(rows.begin(), std::string(enemies::kNoArgumentRow));
                return rows;
            }();
            static const enemies::ArgListKinds kinds = enemies::BuildArgListKinds();
            // The action is read from the record passed in, so after a change of action the caller
            // must pass bytes that hold the new one to get the matching rows. For k = 1 the word
            // is at offsets 72 and 73.
            const std::uint32_t action = numberAt(record, enemies::kActionOffset + 2 * k, 2);
            // A word can hold up to 65535 but kinds has 319 entries, so the bound is tested before
            // the array is indexed. An action from 319 up falls back to the list of actions.
            const enemies::ArgListKind kind =
                action < static_cast<std::uint32_t>(enemies::kActionCount)
                    ? kinds[action]
                    : enemies::ArgListKind::ArgActions;
            switch (kind) {
            case enemies::ArgListKind::ArgPsi:
                return psi;
            case enemies::ArgListKind::ArgEnemies:
                // The enemy and item lists belong to names, so the returned reference lasts as
                // long as that object does.
                return names.enemyArguments();
            case enemies::ArgListKind::ArgItems:
                return names.itemArguments();
            case enemies::ArgListKind::ArgActions:
                break;
            }
            return actions;
        },
        "Actions");
    // What the argument points at follows the action beside it: a battle action, a PSI action,
    // an enemy or an item; row 0 of each list is none.
    f.refersTo = "battle_actions";
    // Must choose the kind just as the rows function above does, or a link would lead to a
    // different record than the label shows. It needs no names, as it gives back a table key and a
    // number.
    f.link = [k](std::span<const Byte> record) -> std::optional<Link> {
        static const enemies::ArgListKinds kinds = enemies::BuildArgListKinds();
        const std::uint32_t action = numberAt(record, enemies::kActionOffset + 2 * k, 2);
        const std::uint32_t value = record[static_cast<std::size_t>(enemies::kArgumentOffset + k)];
        // Byte 0 is the row "(none)" in all four lists. Returning here also keeps the subtractions
        // below from producing action 9 or -1.
        if (value == 0)
            return std::nullopt;
        const enemies::ArgListKind kind = action < static_cast<std::uint32_t>(enemies::kActionCount)
                                              ? kinds[action]
                                              : enemies::ArgListKind::ArgActions;
        switch (kind) {
        case enemies::ArgListKind::ArgPsi:
            // Row 1 is action 10, so the byte 5 points at action 10 + 5 - 1 = 14.
            return Link{"battle_actions", enemies::kFirstPsiAction + static_cast<int>(value) - 1};
        case enemies::ArgListKind::ArgEnemies:
            // Enemies and items are numbered from 1 and row 0 is taken by "(none)", so the byte is
            // the record's number as it stands.
            return Link{"enemies", static_cast<int>(value)};
        case enemies::ArgListKind::ArgItems:
            return Link{"items", static_cast<int>(value)};
        case enemies::ArgListKind::ArgActions:
            break;
        }
        // Action numbers start at 0, one below their rows: the byte 5 points at action 4.
        return Link{"battle_actions", static_cast<int>(value) - 1};
    };
    return f;
}

// Lists the fields page by page and then the unshown bytes. Together they cover offsets 0 to 93
// without gap or overlap, so a field added or widened here must take its bytes from another.
TableDescription describe()
{
    using namespace enemies;
    TableDescription t;
    t.key = "enemies";
    t.title = "Enemies";
    t.firstRecord = kTablePosition;
    t.recordSize = kRecordSize;
    t.count = kEnemyCount;
    // With numbering from 1, enemy 8 is at 1415144 + 94 * 7 = 1415802.
    t.firstNumber = 1;
    const std::string stats = "Stats";
    const std::string actions = "Actions";
    const std::string gfx = "Gfx / Sound";
    t.fields = {
        list("the_flag", "'The' Flag", "chkThe", kTheFlagOffset, 1, theFlagRows(), stats),
        name("name", "Name", "txtName", kNameOffset, stats),
        number("hp", "HP", "txtHP", kHpOffset, 2, stats),
        number("pp", "PP", "txtPP", kPpOffset, 2, stats),
        number("exp", "Exp", "txtExp", kExpOffset, 4, stats),
        number("money", "Money", "txtMoney", kMoneyOffset, 2, stats),
        number("speed", "Speed", "txtSpeed", kSpeedOffset, 1, stats),
        number("offense", "Offense", "txtOffense", kOffenseOffset, 2, stats),
        number("defense", "Defense", "txtDefense", kDefenseOffset, 2, stats),
        number("status", "Status", "txtStatus", kStatusOffset, 1, stats),
        number("level", "Level", "txtLevel", kLevelOffset, 1, stats),
        number("guts", "Guts", "txtGuts", kGutsOffset, 1, stats),
        number("luck", "Luck", "txtLuck", kLuckOffset, 1, stats),
        number("iq", "IQ", "txtIQ", kIqOffset, 1, stats),
        number("miss_rate", "Miss Rate", "txtMiss", kMissRateOffset, 1, stats),
        linkedTo(listFrom(
                     "item", "Item", "cbItem", kItemOffset, 1,
                     [](std::span<const Byte>, const NameLists& names) -> const LabelTable& {
                         // The record is ignored, since the item list is the same for all enemies.
                         // It still needs a function, because the item names come from the image.
                         return names.itemsWithNothing();
                     },
                     stats),
                 "items"),
        list("item_freq", "Item Freq", "cbItemFreq", kItemFreqOffset, 1, FillItemFreqList(), stats),
        list("type", "Type", "cbType", kTypeOffset, 1, FillTypeList(), stats),
    };
    // Four actions come first and then their four arguments, so the two of one slot are four
    // places apart in the list and are matched by key, not by position.
    for (int k = 0; k < kActionSlots; ++k) {
        const std::string n = std::to_string(k + 1);
        t.fields.push_back(linkedTo(list("action_" + n, "Action " + n, "cbAct" + n,
                                         kActionOffset + 2 * k, 2, BattleActionLabels(), actions),
                                    "battle_actions"));
    }
    for (int k = 0; k < kActionSlots; ++k)
        t.fields.push_back(argument(k));
    // The remaining fields are gathered in an array so that they can be appended in one step after
    // the looped ones.
    const Field more[] = {
        list("order", "Order", "cbOrder", kOrderOffset, 1, orderRows(), actions),
        linkedTo(list("final_action", "Final Action", "cbFinalAct", kFinalActionOffset, 2,
                      BattleActionLabels(), actions),
                 "battle_actions"),
        address("start_text", "Start Text", "txtStartText", kStartTextOffset, actions),
        address("death_text", "Death Text", "txtDeathText", kDeathTextOffset, actions),
        number("max_call", "Max Call", "txtMaxCall", kMaxCallOffset, 1, actions),
        list("battle_sprite", "Battle Sprite", "cbInside", kBattleSpriteOffset, 1,
             BattleSpriteLabels(), gfx),
        list("outside_pic", "Outside Pic", "cbOutSide", kOutsidePicOffset, 2, OutsidePicLabels(),
             gfx),
        number("movement", "Movement", "txtMovement", kMovementOffset, 1, gfx),
        number("palette", "Palette", "txtPal", kPaletteOffset, 1, gfx),
        list("music", "Music", "cbMusic", kMusicOffset, 1, MusicLabels(), gfx),
        list("death_sound", "Death Sound", "cbDeathSound", kDeathSoundOffset, 1, deathSoundRows(),
             gfx),
    };
    t.fields.insert(t.fields.end(), std::begin(more), std::end(more));
    // These bytes get fields of their own so that code which walks the fields also sees a
    // difference in a byte that no form shows.
    for (const int offset : kUnshownOffsets)
        t.fields.push_back(unshown(offset));
    t.recordName = nameAt(kNameOffset);
    return t;
}

} // namespace

// The table is a local static: it is built on the first call and stays at one address, so pointers
// and references to its fields can be kept.
const TableDescription& enemyTable()
{
    static const TableDescription table = build::indexed(describe);
    return table;
}

} // namespace tervik::tables
