/*
 * Checks the code that turns a 94-byte enemy record into the forms of three editor pages (stats,
 * actions, graphics) and back. A show function reads a form out of a RecordBuffer, and the
 * matching store function checks the form, writes it into the buffer and returns the refused
 * fields. The tests require that a refused stats or actions form leaves the buffer as it was. The
 * first tests fix record positions, enemy numbering and the lists whose row numbers the forms
 * carry; the later ones fix byte offsets, refusals and the full round trip.
 */
#include "core/tables/enemies/enemy_lists.h"
#include "core/tables/enemies/enemy_pages.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <random>

using namespace tervik;
using namespace tervik::enemies;
using tervik::testing::TestImage;

// Record e starts at 1415144 + 94 * e. For the last one 229 * 94 is 21526, which gives 1436670,
// and its 94th byte is at 1436763. The name starts one byte into the record.
TEST(EnemyTable, RecordsLieWhereTheGameKeepsThem)
{
    EXPECT_EQ(recordPosition(0).value(), 1415144);
    EXPECT_EQ(recordPosition(229).value(), 1436670);
    EXPECT_EQ(recordPosition(229).value() + kRecordSize - 1, 1436763);
    EXPECT_EQ(namePosition(229).value(), 1436671);
}

TEST(EnemyTable, EnemyRowsNumberEnemiesAsTheGameDoes)
{
    TestImage image;
    image.putName(namePosition(0), "Insane Cultist");
    image.putName(namePosition(7), "Spiteful Crow");
    image.putName(namePosition(229), "Giygas");
    auto opened = RomFile::open(image.path());
    ASSERT_TRUE(opened.file);
    // Record e is the game's enemy e + 1.
    EXPECT_EQ(EnemyRow(*opened.file, 0), "001: Insane Cultist");
    EXPECT_EQ(EnemyRow(*opened.file, 7), "008: Spiteful Crow");
    EXPECT_EQ(EnemyRow(*opened.file, 229), "230: Giygas");
    // The whole list has to agree with the single rows at the same index, so index 7 is record 7
    // and carries the label 008.
    LabelTable rows;
    ASSERT_TRUE(enemyRows(*opened.file, rows).ok());
    ASSERT_EQ(rows.size(), 230u);
    EXPECT_EQ(rows[7], "008: Spiteful Crow");
}

TEST(EnemyTable, FixedListsHaveTheirRows)
{
    // In the rows checked here the numerator is two to the power of the row: row 3 is 8 and row 7
    // is 128.
    EXPECT_EQ(FillItemFreqList().size(), 8u);
    EXPECT_EQ(FillItemFreqList()[3], "8/128");
    EXPECT_EQ(FillItemFreqList()[7], "128/128");
    EXPECT_EQ(FillTypeList(), (LabelTable{"Normal", "Insect", "Metal"}));
    EXPECT_EQ(orderRows().at(3), "Staggered Order");
    EXPECT_EQ(deathSoundRows(), (LabelTable{"Normal", "Boss"}));
}

TEST(ArgListKinds, CountsAndTellingActions)
{
    // There is one kind per action: 202 + 52 + 3 + 62 is 319. The counts are indexed by the
    // integer value of the kind, so this test also depends on the enumerators' order: actions,
    // PSI, enemies, items.
    const ArgListKinds kinds = BuildArgListKinds();
    int counts[4] = {};
    for (const ArgListKind kind : kinds)
        ++counts[static_cast<int>(kind)];
    EXPECT_EQ(counts[0], 202);
    EXPECT_EQ(counts[1], 52);
    EXPECT_EQ(counts[2], 3);
    EXPECT_EQ(counts[3], 62);
    // Totals alone would not notice a run of actions shifted by one, so the cases include both
    // sides of several borders. Actions 10 and 61 are the ends of the PSI run, which at 52 actions
    // accounts for the whole PSI count.
    const struct
    {
        int action;
        ArgListKind kind;
    } telling[] = {
        {4, ArgListKind::ArgActions},   {9, ArgListKind::ArgActions},
        {10, ArgListKind::ArgPsi},      {14, ArgListKind::ArgPsi},
        {61, ArgListKind::ArgPsi},      {62, ArgListKind::ArgEnemies},
        {63, ArgListKind::ArgEnemies},  {64, ArgListKind::ArgActions},
        {140, ArgListKind::ArgItems},   {141, ArgListKind::ArgActions},
        {159, ArgListKind::ArgItems},   {200, ArgListKind::ArgItems},
        {245, ArgListKind::ArgEnemies}, {246, ArgListKind::ArgActions},
        {247, ArgListKind::ArgItems},   {311, ArgListKind::ArgItems},
        {312, ArgListKind::ArgActions}, {318, ArgListKind::ArgActions},
    };
    for (const auto& t : telling)
        EXPECT_EQ(kinds[t.action], t.kind) << t.action;
}

TEST(ArgListKinds, ArgumentListsOfEachKind)
{
    TestImage image;
    // Item k's record begins with its name at 1397249 + 39 * k, so this names item 1 and must come
    // back as row 1.
    image.putName(RomPosition(1397249 + 39), "Cracked bat");
    auto opened = RomFile::open(image.path());
    ASSERT_TRUE(opened.file);
    // The check inside is EXPECT because ASSERT leaves the function with a plain return, which
    // does not compile in a lambda that returns rows.
    const auto rowsOf = [&opened](ArgListKind kind) {
        LabelTable rows;
        EXPECT_TRUE(argumentRows(*opened.file, kind, rows).ok());
        return rows;
    };
    // Every list starts with "(none)" for the byte 0, so row k stands for byte k.
    const LabelTable psi = rowsOf(ArgListKind::ArgPsi);
    // Each size is the number of entries plus one for "(none)", here 309 PSI rows. The PSI and
    // action lists are longer than the 256 values of an argument byte, so a row can exist that the
    // record cannot store.
    ASSERT_EQ(psi.size(), 310u);
    EXPECT_EQ(psi[0], "(none)");
    EXPECT_EQ(psi[1], "PSI Special 1");
    EXPECT_EQ(psi[5], "PSI Fire 1");
    const LabelTable actions = rowsOf(ArgListKind::ArgActions);
    ASSERT_EQ(actions.size(), 320u);
    EXPECT_EQ(actions[1], "No effect");
    const LabelTable enemies = rowsOf(ArgListKind::ArgEnemies);
    ASSERT_EQ(enemies.size(), 231u);
    // No enemy name was put into this image, so only the number in front of the name is compared.
    EXPECT_EQ(enemies[1].substr(0, 5), "001: ");
    const LabelTable items = rowsOf(ArgListKind::ArgItems);
    ASSERT_EQ(items.size(), 254u);
    EXPECT_EQ(items[0], "(none)");
    EXPECT_EQ(items[1], "Cracked bat");
}

namespace {

// Builds a record that is zero except for the given offset and value pairs. The braces on the
// buffer do the zeroing, which the tests rely on for the fields they leave out. Offsets must lie
// below kRecordSize, and a repeated offset keeps its last value.
RecordBuffer recordWith(std::initializer_list<std::pair<int, Byte>> bytes)
{
    RecordBuffer buffer{};
    for (const auto& [offset, value] : bytes)
        buffer[static_cast<std::size_t>(offset)] = value;
    return buffer;
}

} // namespace

TEST(EnemyStats, ShowsNumbersLowByteFirst)
{
    // HP is 0x40 + 0x9C * 256 = 40000 and PP is 5 + 256 = 261. Exp takes the four bytes from 37
    // and money the two from 41. With all bits set, exp must read 4294967295, not -1, so it has to
    // be treated as unsigned.
    const RecordBuffer buffer = recordWith({{33, 0x40},
                                            {34, 0x9C},
                                            {35, 0x05},
                                            {36, 0x01},
                                            {37, 0xFF},
                                            {38, 0xFF},
                                            {39, 0xFF},
                                            {40, 0xFF},
                                            {41, 0xFF},
                                            {42, 0xFF},
                                            {27, 2},
                                            {88, 253},
                                            {87, 3}});
    const StatsForm form = showStats(buffer);
    EXPECT_EQ(form.hp, "40000");
    EXPECT_EQ(form.pp, "261");
    EXPECT_EQ(form.exp, "4294967295");
    EXPECT_EQ(form.money, "65535");
    EXPECT_EQ(form.type, 2);
    EXPECT_EQ(form.item, 253);
    EXPECT_EQ(form.itemFreq, 3);
}

TEST(EnemyStats, StoresTheWholeExpRange)
{
    // The bytes are in stored order, low byte first: 300 is 0x012C, hence 2C 01 00 00. The last
    // case shows that blanks around a number are accepted; its bytes were zero beforehand.
    const struct
    {
        const char* text;
        std::array<Byte, 4> bytes;
    } cases[] = {
        {"300", {0x2C, 0x01, 0x00, 0x00}},
        {"2147483647", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
        {" 0 ", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        RecordBuffer buffer{};
        // Starting from the form of a valid record leaves the other fields acceptable, so only the
        // exp text can cause a refusal.
        StatsForm form = showStats(buffer);
        form.exp = c.text;
        ASSERT_TRUE(storeStats(form, buffer).empty()) << c.text;
        EXPECT_EQ((std::array<Byte, 4>{buffer[37], buffer[38], buffer[39], buffer[40]}), c.bytes)
            << c.text;
    }
}

TEST(EnemyStats, RefusedFieldsChangeNothingAndAreAllNamed)
{
    // Each case spoils one text field through a member pointer: one above the range, a sign, an
    // empty text, a fraction, letters, or a number too long even for 64 bits. The control is the
    // name by which the refusal must identify the field.
    const struct
    {
        std::string StatsForm::*field;
        const char* text;
        const char* control;
    } cases[] = {
        {&StatsForm::hp, "65536", "txtHP"},
        {&StatsForm::hp, "-1", "txtHP"},
        {&StatsForm::pp, "", "txtPP"},
        {&StatsForm::exp, "4294967296", "txtExp"},
        {&StatsForm::money, "1.5", "txtMoney"},
        {&StatsForm::speed, "256", "txtSpeed"},
        {&StatsForm::iq, "+3", "txtIQ"},
        {&StatsForm::luck, "256", "txtLuck"},
        {&StatsForm::defense, "65536", "txtDefense"},
        {&StatsForm::missRate, "ten", "txtMiss"},
        {&StatsForm::level, "99999999999999999999", "txtLevel"},
    };
    for (const auto& c : cases) {
        RecordBuffer buffer{};
        // Byte 0 starts at 0x77 and theFlag is set to a valid 1 below. A store that wrote its good
        // fields before finding the bad one would change the record and fail the comparison.
        buffer[0] = 0x77;
        const RecordBuffer before = buffer;
        StatsForm form = showStats(buffer);
        form.*c.field = c.text;
        form.theFlag = 1;
        const auto errors = storeStats(form, buffer);
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0].control, c.control);
        EXPECT_EQ(buffer, before) << c.text;
    }
    // Three bad fields at once must give three errors, not stop at the first, and in a fixed
    // order: HP, IQ, then the type list. A row of -1 counts as a refused choice.
    RecordBuffer buffer{};
    StatsForm form = showStats(buffer);
    form.hp = "x";
    form.iq = "300";
    form.type = -1;
    const auto errors = storeStats(form, buffer);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].label, "HP");
    EXPECT_EQ(errors[0].rule, "a whole number from 0 to 65535");
    EXPECT_EQ(errors[1].label, "IQ");
    EXPECT_EQ(errors[2].control, "cbType");
}

TEST(EnemyStats, OffenseAndDefenseAreWordsLuckAndIqBytesOfTheirOwn)
{
    // Defense 300 (0x2C, 0x01), Offense 0x0105, Luck at 62, IQ at 85.
    RecordBuffer buffer =
        recordWith({{56, 0x05}, {57, 0x01}, {58, 0x2C}, {59, 0x01}, {62, 7}, {85, 9}});
    StatsForm form = showStats(buffer);
    EXPECT_EQ(form.offense, "261");
    EXPECT_EQ(form.defense, "300");
    EXPECT_EQ(form.luck, "7");
    EXPECT_EQ(form.iq, "9");
    form.defense = "200";
    // 65535 fills bytes 56 and 57 completely, right below defense at 58, so a write that was too
    // wide would show up in the defense bytes.
    form.offense = "65535";
    form.luck = "1";
    form.iq = "2";
    ASSERT_TRUE(storeStats(form, buffer).empty());
    EXPECT_EQ(buffer[56], 0xFF);
    EXPECT_EQ(buffer[57], 0xFF);
    EXPECT_EQ(buffer[58], 200);
    EXPECT_EQ(buffer[59], 0); // not 456: the high byte is written too
    EXPECT_EQ(buffer[62], 1);
    EXPECT_EQ(buffer[85], 2);
}

// A text address is three bytes stored low byte first but shown high byte first, so 05 0A EF at 45
// reads EF0A05. Actions are words from 70 on: 00 01 is 256 and 05 01 is 261. The four arguments
// are single bytes from 80 to 83.
TEST(EnemyActions, TextAddressesAndArguments)
{
    RecordBuffer buffer = recordWith({{45, 0x05},
                                      {46, 0x0A},
                                      {47, 0xEF},
                                      {70, 0x00},
                                      {71, 0x01},
                                      {72, 0x05},
                                      {73, 0x01},
                                      {80, 1},
                                      {83, 230},
                                      {69, 3}});
    ActionsForm form = showActions(buffer);
    EXPECT_EQ(form.startText, "EF0A05");
    EXPECT_EQ(form.deathText, "000000");
    EXPECT_EQ(form.actions[0], 256);
    EXPECT_EQ(form.actions[1], 261);
    EXPECT_EQ(form.arguments[0], 1);
    EXPECT_EQ(form.arguments[3], 230);
    EXPECT_EQ(form.order, 3);

    form.startText = "ef0a05";
    // Lower case and outer blanks are accepted. The address 123ABC must be stored as BC 3A 12 at
    // 49 to 51.
    form.deathText = " 123abc ";
    form.arguments = {1, 2, 3, 4};
    ASSERT_TRUE(storeActions(form, buffer).empty());
    EXPECT_EQ(buffer[45], 0x05);
    EXPECT_EQ(buffer[46], 0x0A);
    EXPECT_EQ(buffer[47], 0xEF);
    EXPECT_EQ(buffer[49], 0xBC);
    EXPECT_EQ(buffer[51], 0x12);
    EXPECT_EQ((std::array<Byte, 4>{buffer[80], buffer[81], buffer[82], buffer[83]}),
              (std::array<Byte, 4>{1, 2, 3, 4}));
}

TEST(EnemyActions, RefusesWhatItsBytesCannotHold)
{
    // The last number is how many fields must be refused. An argument is stored as one byte, so
    // 255 passes and 256 does not. The final case breaks both texts and the argument together and
    // expects all three to be reported.
    const struct
    {
        std::string start;
        std::string maxCall;
        int argument;
        std::size_t errors;
    } cases[] = {
        {"EF0A05", "0", 256, 1}, // row 255 of a long list
        {"EF0A0", "0", 0, 1},    // five digits
        {"EF0A05F", "0", 0, 1},  // seven
        {"GF0A05", "0", 0, 1},   {"EF0A05", "256", 0, 1},
        {"EF0A05", "0", 255, 0}, // row 254 is the last the byte holds
        {"", "", 300, 3},
    };
    for (const auto& c : cases) {
        RecordBuffer buffer{};
        const RecordBuffer before = buffer;
        ActionsForm form = showActions(buffer);
        form.startText = c.start;
        form.maxCall = c.maxCall;
        form.arguments[2] = c.argument;
        EXPECT_EQ(storeActions(form, buffer).size(), c.errors) << c.start << " " << c.argument;
        // Only a refused store must leave the record alone; the accepted case does write its
        // address and argument.
        if (c.errors) {
            EXPECT_EQ(buffer, before);
        }
    }
}

TEST(EnemyGfx, OutsidePicIsTheWordAt30AndNever32)
{
    // CF 01 is 0x01CF, or 463. The new value 258 is 0x0102, stored as 02 01. Byte 32 holds 0x5A so
    // that a write reaching past the word would be seen.
    RecordBuffer buffer = recordWith({{30, 0xCF}, {31, 0x01}, {32, 0x5A}, {28, 110}, {90, 1}});
    GfxForm form = showGfx(buffer);
    EXPECT_EQ(form.outsidePic, 463);
    EXPECT_EQ(form.battleSprite, 110);
    EXPECT_EQ(form.deathSound, 1);
    form.outsidePic = 258;
    ASSERT_TRUE(storeGfx(form, buffer).empty());
    EXPECT_EQ(buffer[30], 0x02);
    EXPECT_EQ(buffer[31], 0x01);
    EXPECT_EQ(buffer[32], 0x5A);
}

TEST(EnemyGfx, RecordTextIsTwoHexDigitsAndASpacePerByte)
{
    const RecordBuffer buffer = recordWith({{0, 0x00}, {1, 0x0A}, {93, 0xFF}});
    const std::string text = recordText(buffer);
    // 94 bytes at three characters each make 282, with a space after the last byte too. Byte 92
    // starts at character 276.
    EXPECT_EQ(text.size(), 282u);
    EXPECT_EQ(text.substr(0, 6), "00 0A ");
    EXPECT_EQ(text.substr(276), "00 FF ");
}

// Bytes to form and back: a page stored unchanged leaves every byte of the record as it was,
// whatever the record holds.
TEST(EnemyPages, RoundTripOnRandomRecords)
{
    // The fixed seed repeats the same records from run to run, so the record number in a failure
    // message can be looked up again.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 500; ++i) {
        RecordBuffer original{};
        for (Byte& b : original)
            b = static_cast<Byte>(byte(random));
        RecordBuffer buffer = original;
        // All three pages are stored into the same buffer, so one page disturbing the bytes of
        // another would also show. Random bytes often have no row in their list, such as a type of
        // 200 where there are three rows, and must still be stored back as they were.
        ASSERT_TRUE(storeStats(showStats(buffer), buffer).empty());
        ASSERT_TRUE(storeGfx(showGfx(buffer), buffer).empty());
        const auto actionErrors = storeActions(showActions(buffer), buffer);
        ASSERT_TRUE(actionErrors.empty());
        ASSERT_EQ(buffer, original) << "record " << i;
    }
}
