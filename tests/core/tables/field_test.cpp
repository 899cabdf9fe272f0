/*
 * Checks the descriptions of the game's tables: where a record lies, which of its bytes belong to
 * which field, and how a field turns bytes into text and back. Expected layouts come from numbers
 * typed here, from the JSON text the program carries, and from a shared copy of it where one is
 * found. The layout tests read the descriptions alone, while the display tests build raw records
 * by hand and take labels from a NameLists. Text made by a field's text goes back through parse or
 * parseName, which report refusals to the InputCheck the caller passes in.
 */
#include "core/tables/field.h"

#include "core/data/label_tables.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <tuple>

using namespace tervik;
using namespace tervik::tables;

// Counts owners per byte: a field adds one to each byte it spans, so a final 0 means a gap and a 2
// an overlap. Sizes, counts and positions are typed here, so a record size changed together with
// its fields still fails.
TEST(TableDescriptions, EveryByteOfARecordBelongsToExactlyOneField)
{
    const struct
    {
        const TableDescription* table;
        int recordSize;
        int count;
        std::int32_t firstPosition; // of record number 1
    } cases[] = {
        {&enemyTable(), 94, 230, 1415144},
        {&itemTable(), 39, 253, 1397288},
        {&storeTable(), 7, 65, 1407162},
        {&psiTable(), 25, 17, 1412987},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table->key);
        EXPECT_EQ(c.table->recordSize, c.recordSize);
        EXPECT_EQ(c.table->count, c.count);
        EXPECT_EQ(c.table->firstNumber, 1);
        EXPECT_EQ(c.table->recordPosition(1).value(), c.firstPosition);
        std::vector<int> owners(static_cast<std::size_t>(c.recordSize), 0);
        std::set<std::string> keys;
        for (const Field& f : c.table->fields) {
            // insert gives false in second when the key is already in the set. Keys must differ
            // within a table because field() and findField() are given nothing but the key.
            EXPECT_TRUE(keys.insert(f.key).second) << "key twice: " << f.key;
            // Both bounds are asserted rather than expected because the loop below indexes owners
            // with them, and a field outside the record would write outside the vector. In a
            // 39-byte item record help_text starts at 35 and is 3 wide, so it ends at 38 and
            // passes.
            ASSERT_GE(f.offset, 0) << f.key;
            ASSERT_LE(f.offset + f.width, c.recordSize) << f.key;
            for (int b = f.offset; b < f.offset + f.width; ++b)
                ++owners[static_cast<std::size_t>(b)];
        }
        for (int b = 0; b < c.recordSize; ++b)
            EXPECT_EQ(owners[static_cast<std::size_t>(b)], 1) << "byte " << b;
    }
}

TEST(TableDescriptions, EveryTableCoversItsRecordsOnce)
{
    // The same count as above for the tables of tables.json too. The record size is the
    // description's own here, so gaps and overlaps show up, but a wrong size that its fields fill
    // exactly does not.
    for (const TableDescription* table : allTables()) {
        SCOPED_TRACE(table->key);
        std::vector<int> owners(static_cast<std::size_t>(table->recordSize), 0);
        for (const Field& f : table->fields) {
            ASSERT_LE(f.offset + f.width, table->recordSize) << f.key;
            for (int b = f.offset; b < f.offset + f.width; ++b)
                ++owners[static_cast<std::size_t>(b)];
        }
        for (int b = 0; b < table->recordSize; ++b)
            EXPECT_EQ(owners[static_cast<std::size_t>(b)], 1) << "byte " << b;
    }
}

// The further tables are data/tables.json itself: every table and field as the file states it.
TEST(TableDescriptions, TheFurtherTablesAreThoseOfTablesJson)
{
    const nlohmann::json document = nlohmann::json::parse(MoreTablesJson());
    const auto& specs = document.at("tables");
    // Asserted because the loop pairs both sides by index. It also means the descriptions must
    // keep the order of the JSON array.
    ASSERT_EQ(moreTables().size(), specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const auto& spec = specs[i];
        const TableDescription& table = moreTables()[i];
        SCOPED_TRACE(table.key);
        EXPECT_EQ(table.key, spec.at("key"));
        EXPECT_EQ(table.title, spec.at("title"));
        // The file's offsets count from 0 and RomPosition 513 stands for offset 0, so
        // battle_actions at offset 1407848 has its first record at position 1408361.
        EXPECT_EQ(table.firstRecord.value(), spec.at("offset").get<int>() + 513);
        EXPECT_EQ(table.recordSize, spec.at("record_size"));
        EXPECT_EQ(table.count, spec.at("record_count"));
        EXPECT_EQ(table.firstNumber, spec.at("first_number"));
        std::vector<std::tuple<std::string, int, int>> expected;
        for (const auto& f : spec.at("fields")) {
            // A field with a count is a run of equal neighbours and is described as that many
            // fields. With key "x", offset 10, width 2 and count 3 the result is x_1 at 10, x_2 at
            // 12 and x_3 at 14. A count of 1, stated or left out, keeps the bare key.
            const int count = f.value("count", 1);
            for (int k = 0; k < count; ++k) {
                expected.emplace_back(count == 1 ? f.at("key").get<std::string>()
                                                 : f.at("key").get<std::string>() + "_" +
                                                       std::to_string(k + 1),
                                      f.at("offset").get<int>() + k * f.at("width").get<int>(),
                                      f.at("width").get<int>());
            }
        }
        std::vector<std::tuple<std::string, int, int>> described;
        for (const Field& f : table.fields)
            described.emplace_back(f.key, f.offset, f.width);
        // Comparing whole vectors fixes the order of the fields as well as their keys, offsets and
        // widths.
        EXPECT_EQ(described, expected);
    }
}

TEST(TableDescriptions, FurtherTablesNameTheirRecords)
{
    // No image stands behind these names, so the labels expected below must come from the
    // program's own lists or from the record's bytes.
    const NameLists names;
    // The record is taken by value so that it can be padded with zeros to the table's size. A test
    // then gives just the leading bytes that matter, and {} means a record of zeros.
    const auto nameOf = [&names](std::string_view key, int number, std::vector<Byte> record) {
        const TableDescription* t = findTable(key);
        record.resize(static_cast<std::size_t>(t->recordSize), 0);
        return t->recordName(number, record, names);
    };
    // Number 112 must give level 12, so 100 numbers come before the ones that share Paula's
    // levels.
    EXPECT_EQ(nameOf("exp_table", 112, {}), "Paula level 12");
    EXPECT_EQ(nameOf("stats_growth", 4, {}), "Poo");
    EXPECT_EQ(nameOf("battle_actions", 4, {}), "Attack");
    // Text is stored as the character code plus 0x30: 0x94 is "d" (0x64) and 0x91 is "a" (0x61).
    // The zeros added by the padding must not show in the name.
    EXPECT_EQ(nameOf("telephone", 1, {0x94, 0x91, 0x94}), "dad");
    // Four-byte addresses: eight hexadecimal digits.
    std::vector<Byte> action(12, 0);
    // The lowest byte comes first. The field covers bytes 4 to 7, here 78 00 00 C1, which reads as
    // C1000078.
    action[4] = 0x78;
    action[7] = 0xC1;
    EXPECT_EQ(findTable("battle_actions")->field("text").text(action), "C1000078");
    InputCheck check;
    EXPECT_EQ(findTable("battle_actions")->field("text").parse("c1000078", check), 0xC1000078u);
    (void)findTable("battle_actions")->field("text").parse("C10000", check);
    // One InputCheck serves both calls, so exactly one error also proves that the lower-case
    // address before it was accepted.
    ASSERT_EQ(check.errors().size(), 1u);
    EXPECT_EQ(check.errors()[0].rule, "exactly 8 hexadecimal digits (0-9, A-F)");
}

TEST(TableDescriptions, KeysAreTheFixedOnes)
{
    // Collects keys in the order of the description. That order matters beyond this test, since
    // the CSV export writes its columns in it, and the keys are the column and JSON names that
    // saved files use.
    const auto keysOf = [](const TableDescription& t) {
        std::vector<std::string> keys;
        for (const Field& f : t.fields)
            keys.push_back(f.key);
        return keys;
    };
    const std::vector<std::string> enemies = {
        "the_flag",   "name",          "hp",           "pp",         "exp",
        "money",      "speed",         "offense",      "defense",    "status",
        "level",      "guts",          "luck",         "iq",         "miss_rate",
        "item",       "item_freq",     "type",         "action_1",   "action_2",
        "action_3",   "action_4",      "argument_1",   "argument_2", "argument_3",
        "argument_4", "order",         "final_action", "start_text", "death_text",
        "max_call",   "battle_sprite", "outside_pic",  "movement",   "palette",
        "music",      "death_sound",   "byte_26",      "byte_29",    "byte_32",
        "byte_44",    "byte_48",       "byte_52",      "byte_63",    "byte_64",
        "byte_65",    "byte_66",       "byte_67",      "byte_84",    "byte_86",
        "byte_91",    "byte_93"};
    EXPECT_EQ(keysOf(enemyTable()), enemies);
    EXPECT_EQ(keysOf(itemTable()),
              (std::vector<std::string>{"name", "type", "cost", "flags", "effect", "strength",
                                        "ep_increase", "extra_power", "special", "help_text",
                                        "byte_38"}));
    EXPECT_EQ(keysOf(storeTable()),
              (std::vector<std::string>{"slot_1", "slot_2", "slot_3", "slot_4", "slot_5", "slot_6",
                                        "slot_7"}));
    EXPECT_EQ(keysOf(psiTable()), (std::vector<std::string>{"name"}));
    EXPECT_EQ(allTables().size(), 21u); // the four of the forms, then the seventeen of tables.json
    EXPECT_EQ(allTables()[4]->key, "battle_actions");
    // Compares addresses: a lookup by key must return the very object that storeTable() returns,
    // not an equal copy, so that callers can compare tables by pointer.
    EXPECT_EQ(findTable("stores"), &storeTable());
    EXPECT_EQ(findTable("nothing"), nullptr);
}

// Random records: each field's text, read back as a form reads it, stores the same bytes.
TEST(TableDescriptions, ShowAndStoreRoundTripOnRandomRecords)
{
    // The seed is fixed, so a failure comes back with the same bytes on the next run.
    std::mt19937 random(2026);
    // The distribution is over int because the standard does not define uniform_int_distribution
    // for character-sized types. The cast to Byte loses nothing in 0 to 255.
    std::uniform_int_distribution<int> byte(0, 255);
    const NameLists names;
    for (const TableDescription* table : allTables()) {
        SCOPED_TRACE(table->key);
        for (int round = 0; round < 300; ++round) {
            std::vector<Byte> record(static_cast<std::size_t>(table->recordSize));
            for (Byte& b : record)
                b = static_cast<Byte>(byte(random));
            for (const Field* described : table->allFields()) {
                const Field& f = *described;
                // A value the field takes: within its largest, and for an item or money word
                // not the words between the items and the money.
                if (f.kind != FieldKind::Name && f.width <= 2) {
                    // Random bytes may hold a value the field would refuse on the way back, so the
                    // record is first brought into range. A word strictly between lastRow and
                    // moneyFrom is neither an item nor money and becomes lastRow.
                    std::uint32_t v = f.value(record);
                    if (f.kind == FieldKind::ItemOrMoney && v > f.lastRow && v < f.moneyFrom)
                        v = f.lastRow;
                    // The remainder keeps the value at or below max: with a max of 9, a stored 23
                    // becomes 3. The sum is made in 64 bits, since a 32-bit max at its limit would
                    // wrap to 0 and the remainder would divide by it.
                    f.setValue(record, v % (std::uint64_t{f.max} + 1));
                }
                // The field is written into a copy, and the whole copy is compared afterwards, so
                // a write that spills into a neighbouring field fails too.
                std::vector<Byte> stored = record;
                InputCheck check;
                if (f.kind == FieldKind::Name) {
                    const std::vector<Byte> bytes = f.parseName(f.text(record), check);
                    ASSERT_TRUE(check.ok()) << f.key << ": " << check.errors().front().rule;
                    // The name up to its first 0, then zeros: what an apply of a changed name
                    // stores.
                    const auto field = f.bytes(record);
                    // Bytes after the first 0 are not part of the text and cannot come back from
                    // it. A field of 94 00 91 therefore has to return as 94 00 00, which is why
                    // names are not compared with the record itself.
                    const auto zero = std::find(field.begin(), field.end(), Byte{0});
                    std::vector<Byte> expected(field.begin(), zero);
                    expected.resize(field.size(), 0);
                    EXPECT_EQ(bytes, expected) << f.key;
                    continue;
                }
                f.setValue(stored, f.parse(f.text(record), check));
                ASSERT_TRUE(check.ok()) << f.key << ": " << check.errors().front().rule;
                EXPECT_EQ(stored, record) << f.key;
            }
        }
    }
}

TEST(TableDescriptions, ListFieldsShowTheirRowsAndBareNumbersWithout)
{
    std::vector<Byte> items(253 * 39, 0);
    std::vector<Byte> enemies(230 * 94, 0);
    // Item 1 "Fry pan", enemy record 4 "Lil UFO", as the game stores them.
    const std::string fryPan = "Fry pan";
    // Item names start at byte 0 of a record, and the first record in the buffer is item 1. "F"
    // (0x46) is stored as 0x76.
    for (std::size_t k = 0; k < fryPan.size(); ++k)
        items[k] = static_cast<Byte>(fryPan[k] + 0x30);
    const std::string ufo = "Lil UFO";
    // Enemy names start at byte 1, after the_flag. The record begins at 4 * 94 = 376, the fifth in
    // the buffer, so the lists below show it as row 5.
    for (std::size_t k = 0; k < ufo.size(); ++k)
        enemies[4 * 94 + 1 + k] = static_cast<Byte>(ufo[k] + 0x30);
    const NameLists names(items, enemies);

    std::vector<Byte> record(94, 0);
    const Field& item = enemyTable().field("item");
    record[88] = 1;
    EXPECT_EQ(item.displayText(record, names), "1: Fry pan");
    record[88] = 0;
    EXPECT_EQ(item.displayText(record, names), "0: Nothing");
    record[88] = 254;
    EXPECT_EQ(item.displayText(record, names), "254"); // no row

    // An argument's rows follow the action beside it.
    const Field& argument = enemyTable().field("argument_1");
    // Byte 70 is the low byte of action_1 and byte 80 is argument_1. Changing the action alone
    // changes the list the argument is looked up in, so the same 5 is an enemy here and a PSI row
    // further down.
    record[70] = 62; // "Call for help": enemies
    record[80] = 5;
    // The first 5 is the stored value. The label after it carries its own three-digit number, as
    // the enemy list writes it.
    EXPECT_EQ(argument.displayText(record, names), "5: 005: Lil UFO");
    record[70] = 14; // PSI Fire 1: the PSI rows
    EXPECT_EQ(argument.displayText(record, names), "5: PSI Fire 1");
    record[80] = 0;
    EXPECT_EQ(argument.displayText(record, names), "0: (none)");

    // A store's slots show the image's item names, as every list of items does; the fixed
    // labels (which lose the space the lists put before them) where the image holds none.
    std::vector<Byte> store(7, 0);
    store[0] = 1;
    EXPECT_EQ(storeTable().field("slot_1").displayText(store, names), "1: Fry pan");
    store[0] = 0;
    EXPECT_EQ(storeTable().field("slot_1").displayText(store, names), "0: Nothing");
    store[0] = 255;
    EXPECT_EQ(storeTable().field("slot_1").displayText(store, names), "255: null");
    store[0] = 1;
    // The same stored 1 gives another label here, because an empty NameLists has no item names and
    // the fixed ones step in.
    EXPECT_EQ(storeTable().field("slot_1").displayText(store, NameLists()), "1: Franklin badge");
    // The record passed is the same for both numbers, yet the names differ: a store's name follows
    // from its number and not from its slots.
    EXPECT_EQ(storeTable().recordName(1, store, names), "Onett Drugstore 1");
    EXPECT_EQ(storeTable().recordName(65, store, names), "Dr. Andonut's Caveman Store");
}

TEST(TableDescriptions, RefusalsUseTheFieldsLabelControlAndRange)
{
    // The three refusals gather in one InputCheck in the order of the calls, so the indexes below
    // match. 65536 is one past two bytes, "12345" is a digit short, and 256 is one past one byte.
    InputCheck check;
    (void)enemyTable().field("defense").parse("65536", check);
    (void)itemTable().field("help_text").parse("12345", check);
    (void)enemyTable().field("music").parse("256", check);
    ASSERT_EQ(check.errors().size(), 3u);
    EXPECT_EQ(check.errors()[0].control, "txtDefense");
    EXPECT_EQ(check.errors()[0].label, "Defense");
    EXPECT_EQ(check.errors()[0].rule, "a whole number from 0 to 65535");
    EXPECT_EQ(check.errors()[1].rule, "exactly six hexadecimal digits (0-9, A-F)");
    EXPECT_EQ(check.errors()[2].control, "cbMusic");
    // A list field states its limit in rows, not as a number range like the typed Defense field
    // above.
    EXPECT_EQ(check.errors()[2].rule,
              "one of the first 256 rows of its list, as its byte holds 0 to 255");
}

// The project's copy of the layouts is the shared one: a layout changed there and not copied
// again fails here.
TEST(TableDescriptions, TheCopiedLayoutsAreTheSharedOnes)
{
    const std::string shared = TERVIK_SHARED_TABLES_JSON;
    // Binary mode keeps line breaks as they are stored. In text mode a platform that translates
    // them could hide or invent a difference.
    std::ifstream in(shared, std::ios::binary);
    if (!in)
        GTEST_SKIP() << "no shared layouts beside the project (" << shared << "): not compared";
    // istreambuf_iterator reads raw characters without skipping white space, and {} builds the
    // matching end iterator.
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // EXPECT_TRUE on a plain comparison keeps the failure to the short message below, where
    // EXPECT_EQ would print both files.
    EXPECT_TRUE(text == MoreTablesJson())
        << "data/tables.json differs from " << shared << ": copy it again";
}

// A few fields of each table where the layout notes put them, typed by hand: a pair of offsets
// swapped in a layout, or a width changed, cannot hide behind a description read from the same
// file it is compared with.
TEST(TableDescriptions, FieldsLieWhereTheLayoutNotesSay)
{
    // Neighbouring facts can be checked against each other: hp at 33 is 2 wide and ends at pp's
    // 35, which ends at exp's 37, which is 4 wide and ends at money's 41. Swapping hp and pp would
    // leave each byte owned once, so the ownership tests would still pass.
    const struct
    {
        const char* table;
        std::int32_t firstPosition; // of the first record
        const char* field;
        int offset;
        int width;
    } facts[] = {
        {"enemies", 1415144, "name", 1, 25},
        {"enemies", 1415144, "type", 27, 1},
        {"enemies", 1415144, "hp", 33, 2},
        {"enemies", 1415144, "pp", 35, 2},
        {"enemies", 1415144, "exp", 37, 4},
        {"enemies", 1415144, "money", 41, 2},
        {"enemies", 1415144, "start_text", 45, 3},
        {"enemies", 1415144, "death_text", 49, 3},
        {"enemies", 1415144, "offense", 56, 2},
        {"enemies", 1415144, "defense", 58, 2},
        {"enemies", 1415144, "luck", 62, 1},
        {"enemies", 1415144, "action_1", 70, 2},
        {"enemies", 1415144, "final_action", 78, 2},
        {"enemies", 1415144, "argument_1", 80, 1},
        {"enemies", 1415144, "iq", 85, 1},
        {"enemies", 1415144, "item_freq", 87, 1},
        {"enemies", 1415144, "item", 88, 1},
        {"items", 1397288, "name", 0, 25},
        {"items", 1397288, "type", 25, 1},
        {"items", 1397288, "cost", 26, 2},
        {"items", 1397288, "flags", 28, 1},
        {"items", 1397288, "effect", 29, 2},
        {"items", 1397288, "help_text", 35, 3},
        {"stores", 1407162, "slot_1", 0, 1},
        {"stores", 1407162, "slot_7", 6, 1},
        {"psi", 1412987, "name", 0, 25},
        {"battle_actions", 1407848 + 513, "direction", 0, 1},
        {"battle_actions", 1407848 + 513, "pp_cost", 3, 1},
        {"battle_actions", 1407848 + 513, "text", 4, 4},
        {"exp_table", 1412937 + 513, "exp", 0, 4},
        {"telephone", 1407631 + 513, "label", 0, 25},
        {"telephone", 1407631 + 513, "event_flag", 25, 2},
        {"battle_entries", 1099277 + 513, "pointer", 0, 4},
        {"battle_entries", 1099277 + 513, "letterbox_style", 7, 1},
        {"npc_ai", 1412899 + 513, "enemy_id", 1, 1},
        {"dont_care_names", 1438927 + 513, "name", 0, 6},
        {"battle_bg_layers", 776346 + 513, "layer1", 0, 2},
        {"battle_bg_layers", 776346 + 513, "layer2", 2, 2},
    };
    for (const auto& fact : facts) {
        SCOPED_TRACE(std::string(fact.table) + " " + fact.field);
        const TableDescription* table = findTable(fact.table);
        // Asserted, since a mistyped or renamed key gives nullptr and the lines below follow the
        // pointer.
        ASSERT_TRUE(table);
        // Asks for the table's own first number instead of assuming 1, because tables.json states
        // that number for each table.
        EXPECT_EQ(table->recordPosition(table->firstNumber).value(), fact.firstPosition);
        const Field* field = table->findField(fact.field);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->offset, fact.offset);
        EXPECT_EQ(field->width, fact.width);
    }
}
