/*
 * Builds the text rows that an enemy's fields are shown with: fixed lists for small codes, and
 * lists of enemies and items read from the ROM. BuildArgListKinds tells which kind of list each
 * action's argument uses, and argumentRows turns such a kind into rows. A row's place in its list
 * carries meaning, so a row put in front shifts all the others by one.
 */
#include "core/tables/enemies/enemy_lists.h"

#include "core/codec/ascii_control.h"
#include "core/codec/md_main.h"
#include "core/tables/enemies/enemy_record.h"
#include "core/tables/items/item_form.h"

#include <span>
#include <vector>

namespace tervik::enemies {

std::string EnemyRow(const RomFile& rom, int enemy)
{
    return mdMain::PadZeros(std::to_string(enemy + 1), 3) + ": " +
           ASCIIControl::ReadName(rom, namePosition(enemy), kNameLastOffset);
}

std::string EnemyRow(std::span<const Byte> record, int enemy)
{
    // kNameLastOffset is the last byte's offset counted from 0, so the length is one more.
    return mdMain::PadZeros(std::to_string(enemy + 1), 3) + ": " +
           ASCIIControl::DecodeName(record.subspan(kNameOffset, kNameLastOffset + 1));
}

// One read fetches the whole table and each record is decoded from that buffer. rows is emptied
// first, so a failed read leaves no old rows behind.
RomStatus enemyRows(const RomFile& rom, LabelTable& rows)
{
    std::vector<Byte> table(static_cast<std::size_t>(kEnemyCount * kRecordSize));
    rows.clear();
    const RomStatus status = rom.read(kTablePosition, table);
    if (!status.ok())
        return status;
    rows.reserve(kEnemyCount);
    for (int e = 0; e < kEnemyCount; ++e) {
        rows.push_back(EnemyRow(std::span<const Byte>(table).subspan(
                                    static_cast<std::size_t>(e * kRecordSize), kRecordSize),
                                e));
    }
    return status;
}

// "Nothing" takes row 0 and moves each item name down by one; it is not added when the names could
// not be read.
RomStatus FillItemList(const RomFile& rom, LabelTable& rows)
{
    const RomStatus status = items::itemNames(rom, rows);
    if (status.ok())
        rows.insert(rows.begin(), "Nothing");
    return status;
}

const LabelTable& FillItemFreqList()
{
    // Row n stands for 2^n in 128, so row 3 is 8/128.
    static const LabelTable rows = {"1/128",  "2/128",  "4/128",  "8/128",
                                    "16/128", "32/128", "64/128", "128/128"};
    return rows;
}

const LabelTable& FillTypeList()
{
    static const LabelTable rows = {"Normal", "Insect", "Metal"};
    return rows;
}

const LabelTable& orderRows()
{
    static const LabelTable rows = {"Random", "Random, Favor Third", "In Order", "Staggered Order"};
    return rows;
}

const LabelTable& deathSoundRows()
{
    static const LabelTable rows = {"Normal", "Boss"};
    return rows;
}

ArgListKinds BuildArgListKinds()
{
    struct Range
    {
        int first;
        int last;
        ArgListKind kind;
    };
    // Every action not named here takes an action label as its argument.
    static constexpr Range kRanges[] = {
        {10, 61, ArgListKind::ArgPsi},       // the PSI rows, "PSI Special 1" to "PSI Teleport 2"
        {62, 63, ArgListKind::ArgEnemies},   // "Call for help", "Sow seeds"
        {140, 140, ArgListKind::ArgItems},   // "Hand-Aid"
        {159, 200, ArgListKind::ArgItems},   // "Counter-PSI unit" to "Bicycle"
        {245, 245, ArgListKind::ArgEnemies}, // "Enemy Extender"
        {247, 247, ArgListKind::ArgItems},   // "Neutralizer"
        {258, 259, ArgListKind::ArgItems},   // "Sound stone", "Exit mouse"
        {268, 272, ArgListKind::ArgItems},   // "Snake" to "Video Relaxant"
        {281, 289, ArgListKind::ArgItems},   // "Suporma" to "Letter from kids"
        {310, 311, ArgListKind::ArgItems},   // "Bazooka", "Heavy Bazooka"
    };
    ArgListKinds kinds{};
    // The fill must come before the loop, or it would wipe the ranges. Both ends of a range count:
    // actions 62 and 63 become ArgEnemies, while 64 keeps ArgActions.
    kinds.fill(ArgListKind::ArgActions);
    for (const Range& range : kRanges) {
        for (int n = range.first; n <= range.last; ++n)
            kinds[static_cast<std::size_t>(n)] = range.kind;
    }
    return kinds;
}

RomStatus argumentRows(const RomFile& rom, ArgListKind kind, LabelTable& rows)
{
    const LabelTable& actions = BattleActionLabels();
    RomStatus status = RomStatus::success();
    rows.clear();
    switch (kind) {
    case ArgListKind::ArgActions:
        rows = actions;
        break;
    case ArgListKind::ArgPsi:
        // The rows run from the first PSI action to the last action label, so later actions that
        // are not PSI are listed too.
        rows.assign(actions.begin() + kFirstPsiAction, actions.end());
        break;
    case ArgListKind::ArgEnemies:
        status = enemyRows(rom, rows);
        break;
    case ArgListKind::ArgItems:
        status = items::itemNames(rom, rows);
        break;
    }
    if (!status.ok())
        return status;
    // Every kind gets this row, so row 0 means no argument and the first name is row 1.
    rows.insert(rows.begin(), std::string(kNoArgumentRow));
    return status;
}

} // namespace tervik::enemies
