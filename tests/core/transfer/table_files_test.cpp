/*
 * Checks the CSV and JSON table files in both directions against small images built for each test.
 * A test puts bytes into a TestImage, loads an ImageSnapshot from its path, and hands that to
 * exportCsv, exportJson or planImport. An import yields an ImportPlan, which holds either refusals
 * or the pending writes and changes; the tests inspect the plan and do not apply it. The image
 * must be filled before the snapshot is loaded. Together the tests fix the wording of refusals,
 * the exact bytes a cell changes, and the rule that one refused cell leaves the plan without
 * writes.
 */
#include "core/transfer/table_files.h"

#include "test_image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>

using namespace tervik;
using namespace tervik::transfer;
using tervik::testing::TestImage;

namespace {

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so work in void functions
// alone. The move is needed because a member of a local is not moved implicitly on return, and a
// unique_ptr cannot be copied.
std::unique_ptr<compare::ImageSnapshot> snapshotOf(const TestImage& image)
{
    auto loaded = compare::ImageSnapshot::load(image.path());
    EXPECT_TRUE(loaded.snapshot) << loaded.error;
    return std::move(loaded.snapshot);
}

// Random bytes in every table, names readable enough to be names.
void randomTables(TestImage& image, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const tables::TableDescription* table : tables::allTables()) {
        // One buffer holds the whole table, since its records lie back to back: record size times
        // count, for example 94 * 230 = 21620 bytes for the enemies.
        std::vector<Byte> bytes(static_cast<std::size_t>(table->recordSize * table->count));
        for (Byte& b : bytes)
            b = static_cast<Byte>(byte(random));
        // A single put at the first record's position covers the table. firstNumber is used
        // because a table need not count from 1.
        image.put(table->recordPosition(table->firstNumber), bytes);
    }
}

// The positions a plan writes, with the bytes that change there.
std::vector<std::pair<std::int32_t, Byte>> changedBytes(const compare::ImageSnapshot& image,
                                                        const ImportPlan& plan)
{
    // A write may span bytes that keep their value, so each new byte is compared with the image
    // and listed only where it differs. Tests can then state the bytes that change without knowing
    // how the plan groups its writes.
    std::vector<std::pair<std::int32_t, Byte>> changed;
    for (const PendingWrite& w : plan.step.writes) {
        const auto now = image.at(w.position, w.bytes.size());
        for (std::size_t k = 0; k < w.bytes.size(); ++k) {
            if (now[k] != w.bytes[k])
                changed.emplace_back(w.position.value() + static_cast<std::int32_t>(k), w.bytes[k]);
        }
    }
    return changed;
}

} // namespace

TEST(TableFiles, AnExportImportedUnchangedChangesNothing)
{
    // Raw random bytes include values a field would refuse if typed, and names with bytes after
    // their first 0. The plan must still be empty, so a cell that repeats what the image holds has
    // to be left alone and not stored again in a tidied form.
    for (unsigned seed : {1u, 2u, 3u}) {
        TestImage image;
        randomTables(image, seed);
        const auto snapshot = snapshotOf(image);
        for (const tables::TableDescription* table : tables::allTables()) {
            const ImportPlan csv =
                planImport(*snapshot, exportCsv(*snapshot, *table), Format::Csv, table->key);
            // The streamed part is evaluated only when the assertion fails, so front() is not
            // called on the empty list of a good plan. The same holds for the other messages of
            // this kind.
            ASSERT_TRUE(csv.ok()) << table->key << ": " << csv.refusals.front();
            EXPECT_TRUE(csv.step.writes.empty()) << table->key;
            EXPECT_EQ(importSummary(csv), "No change: the image holds these values already.");
        }
        // One document carries the tables together, and no table is named in the call: the JSON
        // names them itself.
        const ImportPlan json =
            planImport(*snapshot, exportJson(*snapshot, tables::allTables()), Format::Json);
        ASSERT_TRUE(json.ok()) << json.refusals.front();
        EXPECT_TRUE(json.step.writes.empty());
    }
}

TEST(TableFiles, TheExportsHoldWhatTheyShould)
{
    TestImage image;
    // Offset 1 is the enemy's name. The comma in it forces the exporter to quote the cell.
    image.putName(RomPosition(1415144 + 1), "Lil' UFO, Jr.");
    // The low byte comes first, so 5E 00 at offset 33 is an hp of 94.
    image.put(RomPosition(1415144 + 33), {0x5E, 0x00});
    image.put(RomPosition(1415144 + 88), {1});
    // 1397249 lies one record before item 1, so item n starts at 1397249 + 39 * n. Item 1 is then
    // at 1397288.
    image.putName(RomPosition(1397249 + 39), "Franklin badge");
    const auto snapshot = snapshotOf(image);
    const std::string csv = exportCsv(*snapshot, tables::enemyTable());
    // The first 30 characters are exactly these six column names. The order is that of the
    // description's fields, with number put in front.
    EXPECT_EQ(csv.substr(0, 30), "number,the_flag,name,hp,pp,exp");
    // Lines end in CRLF, a list cell shows "N: label", and plain numbers stand bare. The leading
    // line break anchors the match to the start of the row.
    EXPECT_NE(csv.find("\r\n1,0: Clear,\"Lil' UFO, Jr.\",94,0,0,0,"), std::string::npos);
    EXPECT_NE(csv.find(",1: Franklin badge,"), std::string::npos);
    // One header and 230 enemies make 231 line ends, so the last row has one too.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 231);

    const auto document = nlohmann::json::parse(exportJson(*snapshot, tables::allTables()));
    EXPECT_EQ(document["format"], "tervik-tables");
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["tables"]["enemies"].size(), 230u);
    // Index 0 of the array is record 1. JSON keeps hp and item as numbers without a label, while
    // an address stays text so that its leading zeros survive.
    EXPECT_EQ(document["tables"]["enemies"][0]["hp"], 94);
    EXPECT_EQ(document["tables"]["enemies"][0]["item"], 1);
    EXPECT_EQ(document["tables"]["enemies"][0]["start_text"], "000000");
    EXPECT_EQ(document["tables"]["items"][0]["name"], "Franklin badge");
    EXPECT_EQ(document["tables"]["stores"].size(), 65u);
    EXPECT_EQ(document["tables"]["psi"].size(), 17u);
}

TEST(TableFiles, EachKindOfFieldChangesExactlyItsBytes)
{
    // Most rows lean on stored forms: 300 is 0x012C and lands as 2C 01, "Y" (0x59) is stored as
    // 0x89, "[90]" is one byte given in hexadecimal, and ef0a05 is written 05 0A EF. Columns set
    // to 0 restate the image; hp is among them because number and name alone fit several tables.
    const struct
    {
        const char* what;
        const char* file;
        // Positions and new values in ascending order, compared as a whole: a byte too many fails
        // as surely as one too few.
        std::vector<std::pair<std::int32_t, Byte>> bytes;
    } cases[] = {
        {"a number",
         "number,hp\n3,300\n",
         {{1415144 + 94 * 2 + 33, 0x2C}, {1415144 + 94 * 2 + 34, 1}}},
        {"a name with an escape",
         "number,name,hp\n1,Yo[90],0\n",
         {{1415145, 0x89}, {1415146, 0x9F}, {1415147, 0x90}}},
        {"a list field by its number", "number,music\n1,4\n", {{1415144 + 55, 4}}},
        {"a list field as N: label", "number,item,hp\n1,2: Teddy bear,0\n", {{1415144 + 88, 2}}},
        {"a list field by its label", "number,item,hp\n1,Teddy bear,0\n", {{1415144 + 88, 2}}},
        {"a text address",
         "number,start_text\n1,ef0a05\n",
         {{1415144 + 45, 0x05}, {1415144 + 46, 0x0A}, {1415144 + 47, 0xEF}}},
        {"an unshown byte", "number,byte_26\n1,7\n", {{1415144 + 26, 7}}},
        {"an argument, by its action's rows",
         "number,action_1,argument_1\n1,62,2: 002: Spook\n",
         {{1415144 + 70, 62}, {1415144 + 80, 2}}},
        {"a store slot", "number,slot_7\n65,Franklin badge\n", {{1407162 + 7 * 64 + 6, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage image;
        // Enemy 2 and items 1 and 2 get names, so cells that give a label have a row to match. "2:
        // 002: Spook" is looked up among the enemies because the same row sets action_1 to 62; the
        // image itself holds another action.
        image.putName(RomPosition(1415144 + 94 + 1), "Spook");
        image.putName(RomPosition(1397249 + 39 * 1), "Franklin badge");
        image.putName(RomPosition(1397249 + 39 * 2), "Teddy bear");
        const auto snapshot = snapshotOf(image);
        // No table is passed, so the header alone must lead to the right one.
        const ImportPlan plan = planImport(*snapshot, c.file, Format::Csv);
        ASSERT_TRUE(plan.ok()) << plan.refusals.front();
        EXPECT_EQ(changedBytes(*snapshot, plan), c.bytes);
        // Counts records, not fields: the argument case changes two fields of one enemy and still
        // gives 1.
        EXPECT_EQ(plan.changedRecords, 1u);
    }
}

TEST(TableFiles, PartialFilesChangeOnlyWhatTheyName)
{
    TestImage image;
    randomTables(image, 9);
    const auto snapshot = snapshotOf(image);
    // One column of every record of the export, changed.
    nlohmann::json document = nlohmann::json::parse(exportJson(*snapshot, {&tables::itemTable()}));
    // Taken by reference, so that the assignment below changes the document that is dumped
    // afterwards.
    for (auto& entry : document["tables"]["items"]) {
        // The number has to be read first, because the assignment replaces the whole entry and
        // drops its other fields.
        const int number = entry["number"];
        entry = {{"number", number}, {"cost", 7}};
    }
    const ImportPlan plan = planImport(*snapshot, document.dump(), Format::Json);
    ASSERT_TRUE(plan.ok()) << plan.refusals.front();
    for (const compare::Change& change : plan.changes)
        EXPECT_EQ(change.field->key, "cost");
    for (const auto& [position, value] : changedBytes(*snapshot, plan)) {
        // Whole records vanish in the remainder, because 1397249 is exactly one record before item
        // 1. The cost of item 1 starts at 1397314, and 65 % 39 = 26; its second byte gives 27.
        const int offset = (position - 1397249) % 39;
        EXPECT_TRUE(offset == 26 || offset == 27) << position;
    }
    // One row: one record.
    const ImportPlan row = planImport(*snapshot, "number,type\n7,0\n", Format::Csv, "items");
    ASSERT_TRUE(row.ok());
    // At most one rather than exactly one: the random type of item 7 may already be 0, and then
    // nothing changes.
    EXPECT_LE(row.changedRecords, 1u);
    // The table is named in the call because the header number,type fits several.
    EXPECT_EQ(row.step.table, "items");
}

TEST(TableFiles, RefusedCellsWriteNothingAndSayWhere)
{
    TestImage image;
    image.putName(RomPosition(1397249 + 39 * 1), "Franklin badge");
    const auto snapshot = snapshotOf(image);
    const ImportPlan plan = planImport(*snapshot,
                                       "number,hp,name,start_text,item,music,hp2\n"
                                       "12,70000,Caf\xC3\xA9,1234567,2: Franklin badge,Nothing,1\n"
                                       "999,1,a,000000,0,0,1\n"
                                       "3,\"7\"\"\",abcdefghijklmnopqrstuvwxyz,00000g,1,1,1\n",
                                       Format::Csv, "enemies");
    EXPECT_FALSE(plan.ok());
    EXPECT_TRUE(plan.step.writes.empty());
    // Within a row the refusals follow the field order of the description, not that of the
    // columns: the file has hp before name, and the list has name first. The two bytes C3 A9 are
    // reported as one character.
    const std::vector<std::string> expected = {
        "enemies line 1: the column hp2 is no field of enemies (--ignore-unknown-columns imports "
        "the rest).",
        "enemies line 2 (number 12) name: \"Caf\xC3\xA9\" cannot be stored: \"\xC3\xA9\" is not a "
        "character of the game's text",
        "enemies line 2 (number 12) hp: \"70000\" is not a whole number from 0 to 65535",
        "enemies line 2 (number 12) item: \"2: Franklin badge\" is not a row of its list: row 2 "
        "is \"\"",
        "enemies line 2 (number 12) start_text: \"1234567\" is not exactly six hexadecimal digits "
        "(0-9, A-F)",
        "enemies line 2 (number 12) music: \"Nothing\" is not a row of its list (give N, \"N: "
        "label\" or a row's label)",
        "enemies line 3 number: \"999\" is not a record of enemies (1 to 230)",
        "enemies line 4 (number 3) name: \"abcdefghijklmnopqrstuvwxyz\" cannot be stored: it "
        "takes 26 bytes, more than the 25 the field holds (an escape counts as one)",
        "enemies line 4 (number 3) hp: \"7\"\" is not a whole number from 0 to 65535",
        "enemies line 4 (number 3) start_text: \"00000g\" is not exactly six hexadecimal digits "
        "(0-9, A-F)",
    };
    EXPECT_EQ(plan.refusals, expected);
    // Ten refusals stay below the limit of those shown, so here the list and the count agree.
    EXPECT_EQ(plan.refusalCount, expected.size());
}

TEST(TableFiles, WholeFileRefusals)
{
    TestImage image;
    const auto snapshot = snapshotOf(image);
    // The refused files range from an empty one to a version the program does not read. Where a
    // header fits several tables, the message lists them in the order of allTables().
    const struct
    {
        const char* file;
        Format format;
        const char* table;
        const char* refusal;
    } cases[] = {
        {"", Format::Csv, "", "The file is empty."},
        {"hp,pp\n1,2\n", Format::Csv, "enemies",
         "The file has no \"number\" column: each row must name its record."},
        {"number,frobs\n1,2\n", Format::Csv, "",
         "The header fits no table: the column \"frobs\" is a field of none (line 1). Name the "
         "table with --table, or leave the column out."},
        {"number,type\n1,2\n", Format::Csv, "",
         "The header fits more than one table (enemies, items, battle_actions, npc_config). Name "
         "the "
         "table with --table."},
        {"number,\"unclosed\n", Format::Csv, "enemies",
         "The file is not CSV: the file ends inside a quoted cell"},
        {"{\"tables\": {\"enemies\": [{\"hp\": 1}]}}", Format::Json, "",
         "enemies entry 1: the entry has no \"number\"."},
        {"{\"tables\": {\"monsters\": []}}", Format::Json, "", "There is no table \"monsters\"."},
        {"[1, 2", Format::Json, "", "The file is not JSON"},
        // Items cut to number and name: the PSI names, the items and the enemies all have them.
        {"number,name\n1,Bike\n", Format::Csv, "",
         "The header fits more than one table (enemies, items, psi, psi_abilities, "
         "psi_teleport, dont_care_names). Name the table with --table."},
        {"{\"format\": \"tervik-tables\", \"version\": 2, \"tables\": {}}", Format::Json, "",
         "The file is of version 2 of the table files; this program reads version 1."},
    };
    for (const auto& c : cases) {
        const ImportPlan plan = planImport(*snapshot, c.file, c.format, c.table);
        ASSERT_FALSE(plan.ok()) << c.file;
        // Compares just the beginning, so a case can give the fixed part of a sentence and leave
        // out a tail such as the parser's own account of broken JSON. The full text is printed on
        // failure.
        EXPECT_EQ(plan.refusals.front().substr(0, std::string(c.refusal).size()), c.refusal)
            << plan.refusals.front();
    }
}

TEST(TableFiles, AtMostFiftyRefusalsAreShownButAllAreCounted)
{
    TestImage image;
    const auto snapshot = snapshotOf(image);
    std::string file = "number,hp\n";
    // The numbers 1 to 80 are different and lie within the 230 enemies, so each row adds exactly
    // one refusal, for its hp of "x".
    for (int n = 1; n <= 80; ++n)
        file += std::to_string(n) + ",x\n";
    const ImportPlan plan = planImport(*snapshot, file, Format::Csv, "enemies");
    EXPECT_EQ(plan.refusals.size(), kShownRefusals);
    // The list is cut at kShownRefusals while the count goes on, so code that reports how many
    // cells failed has to use refusalCount and not the length of the list.
    EXPECT_EQ(plan.refusalCount, 80u);
}

TEST(TableFiles, ARecordNamedTwiceIsRefused)
{
    TestImage image;
    const auto snapshot = snapshotOf(image);
    const ImportPlan plan = planImport(*snapshot, "number,hp\n4,1\n4,2\n", Format::Csv, "enemies");
    ASSERT_EQ(plan.refusals.size(), 1u);
    EXPECT_EQ(plan.refusals[0], "enemies line 3 (number 4): the record is named already at line 2");
}

// CSV as spreadsheets save it: each form gives the same bytes as the plain file, and the same
// refusals.
TEST(TableFiles, SpreadsheetFormsOfCsvReadAsThePlainOne)
{
    TestImage image;
    const auto snapshot = snapshotOf(image);
    // The reference for the cases below. Its start_text has leading zeros, which a spreadsheet may
    // drop, and its four columns together fit the enemies alone.
    const ImportPlan plain = planImport(*snapshot,
                                        "number,hp,miss_rate,start_text\n"
                                        "1,120,7,00C77E\n"
                                        "2,5,0,000000\n",
                                        Format::Csv);
    ASSERT_TRUE(plain.ok()) << plain.refusals.front();
    ASSERT_EQ(plain.step.table, "enemies");
    // The variants differ in byte-order mark, line ends, separator, blank rows, letter case and
    // quoting, but not in content. "Miss Rate" is the field's label rather than its key, and C77E
    // must be filled up to 00C77E.
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"LibreOffice, CSV UTF-8 with a byte-order mark and CRLF",
         "\xEF\xBB\xBFnumber,hp,miss_rate,start_text\r\n1,120,7,00C77E\r\n2,5,0,000000\r\n"},
        {"semicolons", "number;hp;miss_rate;start_text\n1;120;7;00C77E\n2;5;0;000000\n"},
        {"tabs", "number\thp\tmiss_rate\tstart_text\n1\t120\t7\t00C77E\n2\t5\t0\t000000\n"},
        {"empty rows and rows of separators",
         "\n,,,\nnumber,hp,miss_rate,start_text\n\n1,120,7,00C77E\n,,,\n2,5,0,000000\n\n"},
        {"headers in other case and as labels",
         "Number,HP,Miss Rate,START_TEXT\n1,120,7,00C77E\n2,5,0,000000\n"},
        {"addresses without their leading zeros",
         "number,hp,miss_rate,start_text\n1,120,7,C77E\n2,5,0,0\n"},
        {"no line break after the last row",
         "number,hp,miss_rate,start_text\n1,120,7,00C77E\n2,5,0,000000"},
        {"quoted cells holding the separator",
         "number;hp;miss_rate;start_text\n\"1\";\"120\";7;\"00C77E\"\n2;5;0;000000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportPlan plan = planImport(*snapshot, c.file, Format::Csv);
        ASSERT_TRUE(plan.ok()) << plan.refusals.front();
        EXPECT_EQ(plan.step.table, "enemies");
        EXPECT_EQ(plan.step.records, plain.step.records);
        // Asserted because the loop below indexes both lists with the same number.
        ASSERT_EQ(plan.step.writes.size(), plain.step.writes.size());
        for (std::size_t w = 0; w < plan.step.writes.size(); ++w)
            EXPECT_EQ(plan.step.writes[w].bytes, plain.step.writes[w].bytes);
    }
    // More digits than the address has stay refused, zero-extended or not.
    const ImportPlan tooLong = planImport(*snapshot, "number,start_text\n1,1C77EFF\n", Format::Csv);
    EXPECT_FALSE(tooLong.ok());
}

TEST(TableFiles, AColumnThatIsNoFieldIsNamedOrIgnoredWhenAsked)
{
    TestImage image;
    const auto snapshot = snapshotOf(image);
    const char* file = "number,hp,notes\n1,120,tough one\n";
    // Without the flag an unknown column refuses the file, so a misspelt field name cannot pass
    // unnoticed while the rest is stored.
    const ImportPlan refused = planImport(*snapshot, file, Format::Csv, "enemies");
    ASSERT_EQ(refused.refusals.size(), 1u);
    EXPECT_EQ(refused.refusals[0], "enemies line 1: the column notes is no field of enemies "
                                   "(--ignore-unknown-columns imports the rest).");
    // The column is listed in unknownColumns whether the file is refused or taken, so a caller can
    // name what was skipped in either case.
    EXPECT_EQ(refused.unknownColumns, std::vector<std::string>{"notes"});
    EXPECT_TRUE(refused.step.writes.empty());
    // Asked to ignore it, with the table named or not: the rest is imported.
    for (const char* table : {"enemies", ""}) {
        // The last argument asks to ignore unknown columns. They must then be left out of the
        // search for a fitting table too, or notes would make the header fit none.
        const ImportPlan plan = planImport(*snapshot, file, Format::Csv, table, true);
        ASSERT_TRUE(plan.ok()) << plan.refusals.front();
        EXPECT_EQ(plan.step.table, "enemies");
        EXPECT_EQ(plan.unknownColumns, std::vector<std::string>{"notes"});
        // The one change is hp; the text under notes leaves no trace among the changes.
        ASSERT_EQ(plan.changes.size(), 1u);
        EXPECT_EQ(plan.changes[0].field->key, "hp");
    }
}

// A file too short for some tables: a table past its end is refused with the length it needs,
// the ones inside still import and export, and two exports of the file are the same.
TEST(TableFiles, ATablePastTheEndOfTheFileIsRefusedNotMadeUp)
{
    // The table that ends last; the file ends at its first record.
    const auto endOf = [](const tables::TableDescription* t) {
        // One past the last byte: the position of the last record plus its size.
        return t->recordPosition(t->lastNumber()) + t->recordSize;
    };
    // max_element gives an iterator to a pointer, hence the two stars. Picking the table that ends
    // last by computation keeps the test valid when tables are added.
    const tables::TableDescription& far =
        **std::max_element(tables::allTables().begin(), tables::allTables().end(),
                           [&](const auto* a, const auto* b) { return endOf(a) < endOf(b); });
    // Position 513 is the byte after a 512-byte header, so positions count from 1 and a file that
    // stops just before position p is p - 1 bytes long. A record at 1415144 would give 512 +
    // 1414631 = 1415143.
    const std::int64_t end = 512 + (far.recordPosition(far.firstNumber) - RomPosition(513));
    TestImage image(TestImage::Kind::CopierHeader, static_cast<std::size_t>(end));
    const auto snapshot = snapshotOf(image);
    ASSERT_FALSE(snapshot->holds(far));
    const std::string sentence = snapshot->pastTheEnd(far);
    // rfind with a start of 0 can match only at the beginning, so this tests a prefix. The needed
    // length that follows is left open.
    EXPECT_EQ(sentence.rfind(far.title + " lies past the end of " + image.path() +
                                 ": the file must be at least ",
                             0),
              0u)
        << sentence;
    // The enemies end before the cut, so their import goes on as usual: the check is made per
    // table and not for the file as a whole.
    const ImportPlan plan = planImport(*snapshot, "number,hp\n1,5\n", Format::Csv, "enemies");
    EXPECT_TRUE(plan.ok());
    const std::string key = far.key;
    const ImportPlan past = planImport(*snapshot,
                                       "number," + far.fields.front().key + "\n" +
                                           std::to_string(far.firstNumber) + ",1\n",
                                       Format::Csv, key);
    ASSERT_FALSE(past.ok());
    // One sentence for the table and nothing about its cells, as there are no bytes to compare
    // them with.
    EXPECT_EQ(past.refusals, std::vector<std::string>{sentence});
    // The second export comes from a snapshot loaded anew, so bytes made up for a place past the
    // end would show as a difference between the two.
    EXPECT_EQ(exportCsv(*snapshot, tables::enemyTable()),
              exportCsv(*snapshotOf(image), tables::enemyTable()));
}

// The label tables pad their columns; a list cell shows its label as words, in every table.
TEST(TableFiles, ListCellsShowTheirLabelsWithoutPadding)
{
    for (unsigned seed : {4u, 5u}) {
        TestImage image;
        randomTables(image, seed);
        const auto snapshot = snapshotOf(image);
        for (const tables::TableDescription* table : tables::allTables()) {
            // lastNumber() is itself a record, so the loop includes it.
            for (int number = table->firstNumber; number <= table->lastNumber(); ++number) {
                const auto record = snapshot->record(*table, number);
                for (const tables::Field& field : table->fields) {
                    if (field.kind != tables::FieldKind::List)
                        continue;
                    // The whole record is passed along with the field, since the rows of an
                    // argument depend on the action stored elsewhere in it.
                    const std::string cell = field.displayText(record, snapshot->names());
                    ASSERT_EQ(cell.find("  "), std::string::npos)
                        << table->key << " " << number << " " << field.key << ": " << cell;
                }
            }
        }
    }
}

// Every field of every table, with a value one past what it takes, in CSV and in JSON (as a
// JSON number where the field holds one, which the text rules do not see): refused, naming
// the field, nothing planned.
TEST(TableFiles, AValueOnePastItsFieldIsRefusedInBothFormats)
{
    TestImage image;
    const auto snapshot = snapshotOf(image);
    // Counts the fields tried, so that the end of the test can tell a full run from one whose
    // loops found nothing.
    int checked = 0;
    for (const tables::TableDescription* table : tables::allTables()) {
        // The second record is used, so that the number is not simply the table's first.
        const std::string number = std::to_string(table->firstNumber + 1);
        for (const tables::Field& field : table->fields) {
            SCOPED_TRACE(table->key + " " + field.key);
            // The text, and the JSON value, that is one past the field.
            std::string text;
            // Kept apart from the text because JSON can hold a real number, which reaches the
            // range check by another way than a typed cell.
            nlohmann::json value;
            switch (field.kind) {
            case tables::FieldKind::Number:
            case tables::FieldKind::List:
            case tables::FieldKind::Bits:
                // Adding in 64 bits matters for wide fields: 4294967295 + 1 would wrap to 0 in 32
                // bits and be a value the field takes.
                text = std::to_string(std::uint64_t{field.max} + 1);
                value = std::uint64_t{field.max} + 1;
                break;
            case tables::FieldKind::Address:
                // A field of 3 bytes takes six digits up to FFFFFF, and "1" with six zeros is the
                // next address, one digit too long.
                text = "1" + std::string(static_cast<std::size_t>(2 * field.width), '0');
                value = text;
                break;
            case tables::FieldKind::Name:
                // One letter more than the field has bytes, for example 26 in a field of 25, as
                // each letter takes one byte.
                text = std::string(static_cast<std::size_t>(field.width + 1), 'A');
                value = text;
                break;
            case tables::FieldKind::ItemOrMoney:
                // Money is stored as an amount above moneyFrom. If moneyFrom were 1000 and max
                // 1500, the largest amount would be $500 and the text here $501.
                text = "$" + std::to_string(field.max - field.moneyFrom + 1);
                value = field.lastRow + 1; // neither an item nor money
                break;
            }
            const std::string csv = "number," + field.key + "\n" + number + "," + text + "\n";
            // The library turns a braced list into an object when each element is a pair that
            // starts with a string. That makes {key, array} a member named after the table.
            nlohmann::json document = {{"tables", {{table->key, nlohmann::json::array()}}}};
            document["tables"][table->key].push_back(
                {{"number", table->firstNumber + 1}, {field.key, value}});
            for (const auto& [format, file] :
                 {std::pair{Format::Csv, csv}, std::pair{Format::Json, document.dump()}}) {
                const ImportPlan plan = planImport(*snapshot, file, format, table->key);
                ASSERT_FALSE(plan.ok()) << file;
                EXPECT_TRUE(plan.step.writes.empty());
                // Exactly one refusal shows that the cell is not reported twice, by its text and
                // again by its range. Asserted before index 0 is read.
                ASSERT_EQ(plan.refusals.size(), 1u) << plan.refusals.front();
                // The closing bracket belongs to "(number N)", so the match needs the field's key
                // directly after the record's number, in both formats.
                EXPECT_NE(plan.refusals[0].find(") " + field.key + ": "), std::string::npos)
                    << plan.refusals[0];
            }
            // And the last value it takes is stored.
            if (field.kind == tables::FieldKind::Number) {
                const ImportPlan last = planImport(*snapshot,
                                                   "number," + field.key + "\n" + number + "," +
                                                       std::to_string(field.max) + "\n",
                                                   Format::Csv, table->key);
                EXPECT_TRUE(last.ok()) << last.refusals.front();
            }
            ++checked;
        }
    }
    // The four typed key lists in the table tests add up to 52 + 11 + 7 + 1 = 71 fields, so
    // passing 150 also requires the fields of tables.json.
    EXPECT_GT(checked, 150);
}

TEST(TableFiles, TheLastRowCountsWithOrWithoutALineBreak)
{
    TestImage image;
    const auto snapshot = snapshotOf(image);
    // Refused in the last row, which has no line break.
    const ImportPlan refused =
        planImport(*snapshot, "number,hp\n1,5\n2,70000", Format::Csv, "enemies");
    ASSERT_EQ(refused.refusals.size(), 1u);
    EXPECT_EQ(refused.refusals[0].rfind("enemies line 3 (number 2) hp: \"70000\"", 0), 0u)
        << refused.refusals[0];
    EXPECT_TRUE(refused.step.writes.empty());
    // Stored from the last row, which has no line break.
    const ImportPlan stored = planImport(*snapshot, "number,hp\n1,5\n2,7", Format::Csv, "enemies");
    ASSERT_TRUE(stored.ok());
    // Both records must be listed. A reader that acts on a row only at its line break would leave
    // out record 2.
    EXPECT_EQ(stored.step.records, (std::vector<int>{1, 2}));
}
