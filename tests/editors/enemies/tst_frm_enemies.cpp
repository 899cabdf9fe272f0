/*
 * Drives the enemy editor window through its controls and checks the result against the bytes of a
 * test image. Before a test runs, the editor is opened on an image with generated enemy and item
 * names. Tests plant record bytes, pick a row in a page's chooser to load them, edit fields and
 * apply the page, then compare file bytes, control texts, recorded error prompts or the clipboard.
 * Loading happens on opening, on choosing a row and after an apply, so bytes planted behind an
 * open window stay unseen until then. Offsets count from the start of a 94-byte record, with words
 * stored low byte first.
 */
#include "core/tables/enemies/enemy_pages.h"
#include "core/tables/enemies/enemy_record.h"
#include "editors/enemies/frm_enemies.h"
#include "window_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <random>
#include <set>

using namespace tervik;
using namespace tervik::enemies;
using namespace tervik::testing;

namespace {

// The record bytes each page owns; an apply there may change these and no others.
std::set<int> ownedBytes(int page)
{
    // A set suits the comparison with the changed offsets: order and repeats don't matter, and one
    // missing or one extra byte makes the two sets differ.
    std::set<int> bytes;
    // Both ends are included, so add(0, 25) covers 26 bytes: the flag in byte 0 and the 25 name
    // bytes in 1 to 25.
    const auto add = [&bytes](int first, int last) {
        for (int b = first; b <= last; ++b)
            bytes.insert(b);
    };
    if (page == frmEnemies::StatsPage) {
        add(0, 25);
        add(27, 27);
        // HP and PP take two bytes each, Exp four and Money two, which makes the ten bytes 33 to
        // 42.
        add(33, 42);
        bytes.insert(54);
        add(56, 62); // Offense and Defense are words
        bytes.insert(68);
        bytes.insert(85); // IQ
        add(87, 89);
    } else if (page == frmEnemies::ActionsPage) {
        // The two text fields take three bytes each. Bytes 48 and 52 stay out of the set, so an
        // apply that wrote four bytes for either text would fail the test.
        add(45, 47);
        add(49, 51);
        // Fifteen bytes: the order in byte 69, then 14 more for four action words, the final
        // action word and four one-byte arguments.
        add(69, 83);
        bytes.insert(92);
    } else {
        for (int b : {28, 30, 31, 43, 53, 55, 90})
            bytes.insert(b);
    }
    return bytes;
}

} // namespace

// Qt Test runs the private slots as tests, except init and cleanup, which it runs around each test
// and each data row. A slot ending in _data supplies the rows for the slot with the same name
// before the suffix.
class tst_frmEnemies : public EditorTestBase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnStatsWithEnemyZeroOnEveryPage();
    void showsStoredNumbers();
    void tabWalksEachPageInReadingOrder_data();
    void tabWalksEachPageInReadingOrder();
    void applyChangesOnlyThePageBytes_data();
    void applyChangesOnlyThePageBytes();
    void choosersAreIndependent();
    void switchingPagesReadsNothing();
    void argumentListsFollowTheActionKinds();
    void reloadAfterApplyFollowsTheNewKind();
    void clipboardHoldsTheGfxRecord();
    void refusedFieldsWriteNothing_data();
    void refusedFieldsWriteNothing();
    void offenseDefenseLuckAndIq();
    void renamesShowInEveryListAtOnce();
    void aShortenedFileFailsTheLoadAndTheApply();
    void anArgumentCanBeSetBackToNone();
    void longArgumentRowsAreRefused();
    void typedTypeMustMatchARow_data();
    void typedTypeMustMatchARow();
    void unlistedValuesSurviveAnApply();
    void nameIsWrittenOnlyWhenChanged();
    void refusedNamesWriteNothing_data();
    void refusedNamesWriteNothing();
    void applyWithoutEditsChangesNothing();
    void aFailedWriteIsReported_data();
    void aFailedWriteIsReported();

private:
    // Takes the page constants, which start at 1, while tab indexes start at 0. Changing the page
    // doesn't load a record.
    void showPage(int page);
    // Changes the image without telling the window. A test has to choose the row or reopen the
    // window afterwards to see these bytes in the controls.
    void putRecord(int enemy, const RecordBuffer& record);
    // Reads the image anew on each call, so it shows what was stored and not what the controls
    // hold. A buffer kept from before an apply doesn't follow later writes.
    RecordBuffer record(int enemy) const;
};

void tst_frmEnemies::init()
{
    // The callback fills in the names for the image the editor is opened on, so the lists built at
    // opening already show them. Fresh names for each data row also keep one test's renames out of
    // the next.
    openEditorOn(QStringLiteral("root|enemies"), [](TestImage& image) {
        for (int e = 0; e < kEnemyCount; ++e)
            image.putName(namePosition(e), "Enemy" + std::to_string(e));
        // Item names sit 39 bytes apart. The loop starts at 1 because number 0 is shown as
        // "Nothing" and not by a stored name, so the item list has 253 + 1 = 254 rows.
        for (int k = 1; k <= 253; ++k)
            image.putName(RomPosition(1397249 + 39 * k), "Item" + std::to_string(k));
    });
}

void tst_frmEnemies::cleanup()
{
    closeEditor();
}

void tst_frmEnemies::showPage(int page)
{
    // StatsPage is page 1 and tab 0. Passing the page number straight through would open the tab
    // after the one wanted.
    control<QTabWidget>("strpMain")->setCurrentIndex(page - 1);
}

void tst_frmEnemies::putRecord(int enemy, const RecordBuffer& bytes)
{
    m_image->put(recordPosition(enemy), bytes);
}

RecordBuffer tst_frmEnemies::record(int enemy) const
{
    // The image hands back a vector, while the tests work with the fixed-size record buffer, so
    // the bytes are copied across. The read asks for exactly kRecordSize bytes, which is what
    // keeps the copy within the buffer.
    const std::vector<Byte> bytes = m_image->bytesAt(recordPosition(enemy), kRecordSize);
    RecordBuffer buffer{};
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return buffer;
}

void tst_frmEnemies::opensOnStatsWithEnemyZeroOnEveryPage()
{
    // The cast gives access to the editor's own members, such as currentPage(), and also proves
    // that the opened window is of the expected class.
    auto* window = qobject_cast<frmEnemies*>(m_window);
    QVERIFY(window);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Enemies"));
    QCOMPARE(window->currentPage(), int(frmEnemies::StatsPage));
    auto* strip = control<QTabWidget>("strpMain");
    QCOMPARE(strip->count(), 3);
    QCOMPARE(strip->tabText(0), QStringLiteral("Stats"));
    QCOMPARE(strip->tabText(1), QStringLiteral("Actions"));
    QCOMPARE(strip->tabText(2), QStringLiteral("Gfx / Sound"));
    QCOMPARE(control<QGroupBox>("frameMain_0")->title(), QStringLiteral("Enemy Stats: "));
    QCOMPARE(control<QGroupBox>("frameMain_1")->title(), QStringLiteral("Enemy Actions: "));
    QCOMPARE(control<QGroupBox>("frameMain_2")->title(), QStringLiteral("Gfx / Sound: "));
    for (const char* name : {"cbEnemy", "cbActEnemy", "cbGfxEnemies"}) {
        auto* chooser = control<QComboBox>(name);
        QCOMPARE(chooser->count(), 230);
        QCOMPARE(chooser->currentIndex(), 0);
        // Numbered as the game numbers enemies: row e is record e, enemy e + 1.
        QCOMPARE(chooser->itemText(0), QStringLiteral("001: Enemy0"));
        QCOMPARE(chooser->itemText(229), QStringLiteral("230: Enemy229"));
    }
    QCOMPARE(control<QLineEdit>("txtName")->text(), QStringLiteral("Enemy0"));
    auto* items = control<QComboBox>("cbItem");
    QCOMPARE(items->count(), 254);
    QCOMPARE(items->itemText(0), QStringLiteral("Nothing"));
    QCOMPARE(items->itemText(253), QStringLiteral("Item253"));
    QCOMPARE(control<QComboBox>("cbAct1")->count(), 319);
    QCOMPARE(control<QComboBox>("cbOutSide")->count(), 464);
    QCOMPARE(control<QComboBox>("cbInside")->itemText(0), QStringLiteral("0   - Invisible"));
    QCOMPARE(control<QComboBox>("cbMusic")->count(), 192);
    QCOMPARE(control<QCheckBox>("chkThe")->text(), QStringLiteral("'The' Flag"));
    QCOMPARE(control<QWidget>("lblArr_37")->property("text").toString(),
             QStringLiteral("Battle Sprite:"));

    // Opening loads enemy 0 into the Gfx / Sound page once: the clipboard is emptied and set once.
    QSignalSpy clipboardChanges(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    // The spy is connected before the window is opened again, so it counts the signals of one full
    // opening and misses those of the opening done in init.
    reopen();
    QCOMPARE(clipboardChanges.count(), 2);
}

void tst_frmEnemies::showsStoredNumbers()
{
    RecordBuffer bytes{};
    // The values need more than their low byte: 0x9C40 is 40000, 0x0105 is 261 and 0x012C is 300.
    // Reading the bytes in the wrong order, or dropping the high one, would show another number.
    bytes[33] = 0x40; // HP 40000
    bytes[34] = 0x9C;
    bytes[35] = 0x05; // PP 261
    bytes[36] = 0x01;
    bytes[37] = 0x2C; // Exp 300
    bytes[38] = 0x01;
    bytes[41] = 0xFF; // Money 65535
    bytes[42] = 0xFF;
    bytes[27] = 2;
    bytes[87] = 3;
    bytes[88] = 253;
    bytes[69] = 3;
    bytes[28] = 110;
    bytes[55] = 4;
    bytes[90] = 1;
    putRecord(9, bytes);
    // Record 9 was planted after the window opened, so this change of row is what loads it into
    // the Stats page. The other two pages still show enemy 0 until their own choosers are moved.
    control<QComboBox>("cbEnemy")->setCurrentIndex(9);
    QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("40000"));
    QCOMPARE(control<QLineEdit>("txtPP")->text(), QStringLiteral("261"));
    QCOMPARE(control<QLineEdit>("txtExp")->text(), QStringLiteral("300"));
    QCOMPARE(control<QLineEdit>("txtMoney")->text(), QStringLiteral("65535"));
    QCOMPARE(control<QComboBox>("cbType")->currentText(), QStringLiteral("Metal"));
    QCOMPARE(control<QComboBox>("cbItemFreq")->currentText(), QStringLiteral("8/128"));
    QCOMPARE(control<QComboBox>("cbItem")->currentText(), QStringLiteral("Item253"));
    showPage(frmEnemies::ActionsPage);
    control<QComboBox>("cbActEnemy")->setCurrentIndex(9);
    QCOMPARE(control<QComboBox>("cbOrder")->currentText(), QStringLiteral("Staggered Order"));
    showPage(frmEnemies::GfxPage);
    control<QComboBox>("cbGfxEnemies")->setCurrentIndex(9);
    QCOMPARE(control<QComboBox>("cbInside")->currentText(), QStringLiteral("110 - Evil Eye"));
    // Compared by index because the list has more than one row reading "None", so the text alone
    // couldn't tell whether row 4 was chosen.
    QCOMPARE(control<QComboBox>("cbMusic")->currentIndex(), 4); // the second "None"
    QCOMPARE(control<QComboBox>("cbDeathSound")->currentText(), QStringLiteral("Boss"));
}

void tst_frmEnemies::tabWalksEachPageInReadingOrder_data()
{
    QTest::addColumn<QStringList>("order");
    // The order follows the screen and not the record layout: Luck and IQ are neighbours here
    // although their bytes lie apart. A control added to a page needs its place in this list.
    QTest::newRow("Stats") << controlNames(
        {"cbEnemy", "txtName", "chkThe", "txtHP", "txtPP", "txtExp", "txtMoney", "txtSpeed",
         "txtOffense", "txtDefense", "txtStatus", "txtLevel", "txtGuts", "txtLuck", "txtIQ",
         "cbItem", "cbItemFreq", "txtMiss", "cbType"});
    QTest::newRow("Actions") << controlNames(
        {"cbActEnemy", "cbAct1", "cbArg1", "cbAct2", "cbArg2", "cbAct3", "cbArg3", "cbAct4",
         "cbArg4", "cbOrder", "cbFinalAct", "txtStartText", "txtDeathText", "txtMaxCall"});
    QTest::newRow("Gfx / Sound") << controlNames({"cbGfxEnemies", "cbOutSide", "txtMovement",
                                                  "cbInside", "txtPal", "cbDeathSound", "cbMusic"});
}

void tst_frmEnemies::tabWalksEachPageInReadingOrder()
{
    QFETCH(QStringList, order);
    // The expected names go in and must come back in the same sequence, so a control reached too
    // early or too late fails the comparison.
    QCOMPARE(tabOrder(order), order);
}

void tst_frmEnemies::applyChangesOnlyThePageBytes_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("Stats") << int(frmEnemies::StatsPage);
    QTest::newRow("Actions") << int(frmEnemies::ActionsPage);
    QTest::newRow("Gfx / Sound") << int(frmEnemies::GfxPage);
}

// Every byte of record 12 starts at 0xFF and every field of the page is set to a small value,
// so each byte the page owns changes and the changed set must be exactly those bytes.
void tst_frmEnemies::applyChangesOnlyThePageBytes()
{
    QFETCH(int, page);
    constexpr int kEnemy = 12;
    RecordBuffer full{};
    // 0xFF differs in both bytes from the small numbers typed below. A word set to 1 becomes 01
    // 00, so its high byte changes too and counts as written.
    full.fill(0xFF);
    putRecord(kEnemy, full);
    reopen();
    showPage(page);
    if (page == frmEnemies::StatsPage) {
        // The row is chosen before any field is edited, because choosing it loads the record and
        // would replace values typed earlier.
        control<QComboBox>("cbEnemy")->setCurrentIndex(kEnemy);
        control<QCheckBox>("chkThe")->setCheckState(Qt::Unchecked);
        // A one-letter name still changes all 25 name bytes: the letter's code goes in the first
        // and zeros fill the other 24, where 0xFF stood before.
        setText("txtName", QStringLiteral("A"));
        for (const char* box :
             {"txtHP", "txtPP", "txtExp", "txtMoney", "txtSpeed", "txtOffense", "txtDefense",
              "txtStatus", "txtLevel", "txtGuts", "txtLuck", "txtIQ", "txtMiss"})
            setText(box, QStringLiteral("1"));
        control<QComboBox>("cbItem")->setCurrentIndex(1);
        control<QComboBox>("cbItemFreq")->setCurrentIndex(1);
        control<QComboBox>("cbType")->setCurrentIndex(1);
    } else if (page == frmEnemies::ActionsPage) {
        control<QComboBox>("cbActEnemy")->setCurrentIndex(kEnemy);
        for (const char* list : {"cbAct1", "cbAct2", "cbAct3", "cbAct4", "cbFinalAct", "cbOrder"})
            control<QComboBox>(list)->setCurrentIndex(1);
        // The arguments come after the actions but are still picked from the lists built when the
        // record loaded. Row 1 stores byte 1 whatever kind of list it is.
        for (const char* list : {"cbArg1", "cbArg2", "cbArg3", "cbArg4"})
            control<QComboBox>(list)->setCurrentIndex(1);
        // Six hex digits give three bytes, none of them 0xFF, so all three bytes of each text
        // field show up as changed.
        setText("txtStartText", QStringLiteral("010203"));
        setText("txtDeathText", QStringLiteral("010203"));
        setText("txtMaxCall", QStringLiteral("1"));
    } else {
        control<QComboBox>("cbGfxEnemies")->setCurrentIndex(kEnemy);
        for (const char* list : {"cbOutSide", "cbInside", "cbMusic"})
            control<QComboBox>(list)->setCurrentIndex(1);
        control<QComboBox>("cbDeathSound")->setCurrentIndex(0);
        setText("txtMovement", QStringLiteral("1"));
        setText("txtPal", QStringLiteral("1"));
    }
    // Taken after the edits and right before the apply, so the difference holds what the apply
    // wrote and nothing from the setup.
    const std::vector<Byte> before = m_image->bytes();
    apply();
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(u'\n')));

    std::set<int> changed;
    for (const std::int32_t p : m_image->changedPositions(before, m_image->bytes())) {
        // Turns a file position into a record offset. A write into a nebouring record gives a
        // negative offset or one of 94 and above, which the next check reports before it can enter
        // the set.
        const int offset = p - recordPosition(kEnemy).value();
        QVERIFY2(offset >= 0 && offset < kRecordSize, "a byte outside the record changed");
        changed.insert(offset);
    }
    // Equality works both ways: a field that wasn't stored leaves an offset out, and a write to a
    // byte of another page adds one.
    QCOMPARE(changed, ownedBytes(page));
}

void tst_frmEnemies::choosersAreIndependent()
{
    control<QComboBox>("cbEnemy")->setCurrentIndex(2);
    // This edit is left unapplied on purpose. It must neither be stored by the apply on the
    // Actions page nor be lost while that page is in front.
    setText("txtHP", QStringLiteral("777"));
    showPage(frmEnemies::ActionsPage);
    control<QComboBox>("cbActEnemy")->setCurrentIndex(5);
    setText("txtMaxCall", QStringLiteral("3"));
    const std::vector<Byte> before = m_image->bytes();
    apply();
    for (const std::int32_t p : m_image->changedPositions(before, m_image->bytes())) {
        // The upper bound is the start of the next record, so these two checks together confine
        // the changes to record 5.
        QVERIFY(p >= recordPosition(5).value());
        QVERIFY(p < recordPosition(6).value());
    }
    QCOMPARE(record(5)[kMaxCallOffset], Byte{3});
    QCOMPARE(record(2)[kHpOffset], Byte{0}); // the Stats edit was not stored

    showPage(frmEnemies::StatsPage);
    QCOMPARE(control<QComboBox>("cbEnemy")->currentIndex(), 2);
    QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("777"));
    apply();
    // 777 is 3 * 256 + 9, so the low byte stored is 9 and the high byte is 3.
    QCOMPARE(record(2)[kHpOffset], Byte{777 & 0xFF});
    QCOMPARE(record(2)[kHpOffset + 1], Byte{777 >> 8});
}

void tst_frmEnemies::switchingPagesReadsNothing()
{
    RecordBuffer changed{};
    changed[kHpOffset] = 99;
    changed[kMaxCallOffset] = 9;
    putRecord(0, changed);
    // Starting from page 1, these six moves make each possible change from one page to another
    // exactly once. If any of them loaded the record, the boxes would show 99 or 9 and not 0.
    for (int page : {2, 3, 1, 3, 2, 1})
        showPage(page);
    QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("0"));
    QCOMPARE(control<QLineEdit>("txtMaxCall")->text(), QStringLiteral("0"));
}

void tst_frmEnemies::argumentListsFollowTheActionKinds()
{
    RecordBuffer bytes{};
    // One action for each kind of argument list: enemies, PSI, items and action labels. The
    // numbers are below 256, so the low byte is enough and the high byte stays 0 from the cleared
    // buffer.
    const int actions[] = {62, 14, 140, 4};
    const int arguments[] = {1, 5, 1, 1};
    for (int k = 0; k < 4; ++k) {
        bytes[static_cast<std::size_t>(kActionOffset + 2 * k)] = static_cast<Byte>(actions[k]);
        bytes[static_cast<std::size_t>(kArgumentOffset + k)] = static_cast<Byte>(arguments[k]);
    }
    putRecord(3, bytes);
    // Record 4 keeps the actions of record 3 and changes two arguments, to the last enemy number
    // and to 0, so the same two kinds of list are tried at both ends.
    bytes[kArgumentOffset] = 230;
    bytes[kArgumentOffset + 1] = 0;
    putRecord(4, bytes);
    bytes[kActionOffset] = 0x00; // 256
    bytes[kActionOffset + 1] = 0x01;
    bytes[kActionOffset + 2] = 0x05; // 261
    bytes[kActionOffset + 3] = 0x01;
    putRecord(6, bytes);
    auto* window = qobject_cast<frmEnemies*>(m_window);
    // The table is indexed by action number, so entry 62 tells which list an argument of action 62
    // gets.
    QCOMPARE(window->argListKinds()[62], ArgListKind::ArgEnemies);

    showPage(frmEnemies::ActionsPage);
    auto* chooser = control<QComboBox>("cbActEnemy");
    chooser->setCurrentIndex(3);
    auto* arg1 = control<QComboBox>("cbArg1");
    auto* arg2 = control<QComboBox>("cbArg2");
    auto* arg3 = control<QComboBox>("cbArg3");
    auto* arg4 = control<QComboBox>("cbArg4");
    // Each list starts with "(none)", so row k is byte k and the number shown is the one stored.
    for (QComboBox* arg : {arg1, arg2, arg3, arg4})
        QCOMPARE(arg->itemText(0), QStringLiteral("(none)"));
    // One "(none)" row comes on top of the entries in each list: 230 enemies give 231 rows, 253
    // items give 254 and 319 action labels give 320.
    QCOMPARE(arg1->count(), 231);
    QCOMPARE(arg1->currentText(), QStringLiteral("001: Enemy0"));
    QCOMPARE(arg2->count(), 310);
    QCOMPARE(arg2->itemText(1), QStringLiteral("PSI Special 1"));
    QCOMPARE(arg2->currentText(), QStringLiteral("PSI Fire 1"));
    QCOMPARE(arg3->count(), 254);
    QCOMPARE(arg3->currentText(), QStringLiteral("Item1"));
    QCOMPARE(arg4->count(), 320);
    QCOMPARE(arg4->currentText(), QStringLiteral("No effect"));

    chooser->setCurrentIndex(4);
    QCOMPARE(arg1->currentText(), QStringLiteral("230: Enemy229"));
    QCOMPARE(arg2->currentIndex(), 0); // byte 0
    QCOMPARE(arg2->currentText(), QStringLiteral("(none)"));

    chooser->setCurrentIndex(6);
    // Both numbers are above 255. With the high byte ignored, 256 would select action 0 and 261
    // action 5, and other labels would appear.
    QCOMPARE(control<QComboBox>("cbAct1")->currentText(), QStringLiteral("Doesn't work very well"));
    QCOMPARE(control<QComboBox>("cbAct2")->currentText(), QStringLiteral("Pokey played dead"));
}

void tst_frmEnemies::reloadAfterApplyFollowsTheNewKind()
{
    RecordBuffer bytes{};
    bytes[kActionOffset + 2] = 4;   // action 2: "Attack"
    bytes[kArgumentOffset + 1] = 8; // its argument: row 7
    putRecord(1, bytes);
    showPage(frmEnemies::ActionsPage);
    control<QComboBox>("cbActEnemy")->setCurrentIndex(1);
    auto* arg2 = control<QComboBox>("cbArg2");
    QCOMPARE(arg2->count(), 320);
    // Changes the action in the form only. The argument list must stay as it is, because
    // rebuilding it now would put different meanings on the row already selected.
    control<QComboBox>("cbAct2")->setCurrentIndex(62); // "Call for help"
    QCOMPARE(arg2->count(), 320); // lists follow the actions only when a record loads
    apply();
    QCOMPARE(record(1)[kActionOffset + 2], Byte{62});
    QCOMPARE(record(1)[kActionOffset + 3], Byte{0});
    QCOMPARE(record(1)[kArgumentOffset + 1], Byte{8});
    // The apply loads the record again, and the list is now built for action 62. Byte 8 was kept,
    // so it now reads as enemy 8, which is record 7.
    QCOMPARE(arg2->count(), 231);
    QCOMPARE(arg2->currentText(), QStringLiteral("008: Enemy7"));
}

void tst_frmEnemies::clipboardHoldsTheGfxRecord()
{
    RecordBuffer bytes{};
    // A value below 0x10 checks that each byte is written with two digits, so it reads "0A" and
    // not "A". Byte 93 is the last of the record and checks that the text runs to the end.
    bytes[1] = 0x0A;
    bytes[93] = 0xC3;
    putRecord(7, bytes);
    // Loading the window put enemy 0's record there.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(recordText(record(0))));
    showPage(frmEnemies::GfxPage);
    control<QComboBox>("cbGfxEnemies")->setCurrentIndex(7);
    const QString text = QGuiApplication::clipboard()->text();
    // Two digits and a space for each of the 94 bytes make 3 * 94 = 282 characters, including the
    // space after the last byte.
    QCOMPARE(text.size(), 282);
    QVERIFY(text.startsWith(QStringLiteral("00 0A 00 ")));
    QVERIFY(text.endsWith(QStringLiteral(" C3 ")));
    // Stats and Actions loads leave it alone.
    control<QComboBox>("cbEnemy")->setCurrentIndex(1);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void tst_frmEnemies::refusedFieldsWriteNothing_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    const int stats = frmEnemies::StatsPage;
    // Each row names the page, the box, the text typed and the label expected in the refusal.
    // 65536 is one more than two bytes hold.
    QTest::newRow("HP too large") << stats << "txtHP"
                                  << "65536"
                                  << "HP";
    QTest::newRow("PP empty") << stats << "txtPP"
                              << ""
                              << "PP";
    // Exp takes four bytes, so the first number that doesn't fit is 4294967296, which is 2 to the
    // power of 32.
    QTest::newRow("Exp too large") << stats << "txtExp"
                                   << "4294967296"
                                   << "Exp";
    QTest::newRow("Money negative") << stats << "txtMoney"
                                    << "-1"
                                    << "Money";
    QTest::newRow("Level decimal") << stats << "txtLevel"
                                   << "1.5"
                                   << "Level";
    QTest::newRow("IQ letters") << stats << "txtIQ"
                                << "abc"
                                << "IQ";
    QTest::newRow("Miss Rate 256") << stats << "txtMiss"
                                   << "256"
                                   << "Miss Rate";
    const int actions = frmEnemies::ActionsPage;
    // A text field needs exactly six hex digits. Five are refused rather than filled up with a
    // zero, and the next row has the right length but a letter that isn't a hex digit.
    QTest::newRow("Start Text five digits") << actions << "txtStartText"
                                            << "EF0A0"
                                            << "Start Text";
    QTest::newRow("Death Text not hex") << actions << "txtDeathText"
                                        << "EF0A0G"
                                        << "Death Text";
    QTest::newRow("Max Call 256") << actions << "txtMaxCall"
                                  << "256"
                                  << "Max Call";
    const int gfx = frmEnemies::GfxPage;
    // The value 1 would fit. The refusal is about the sign, because the field takes digits only.
    QTest::newRow("Movement sign") << gfx << "txtMovement"
                                   << "+1"
                                   << "Movement";
    QTest::newRow("Palette 300") << gfx << "txtPal"
                                 << "300"
                                 << "Palette";
}

void tst_frmEnemies::refusedFieldsWriteNothing()
{
    QFETCH(int, page);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, label);
    showPage(page);
    // Another field of the page is changed as well: it must not be stored either.
    const char* other = page == frmEnemies::StatsPage     ? "txtSpeed"
                        : page == frmEnemies::ActionsPage ? "txtMaxCall"
                                                          : "txtMovement";
    // In the Max Call and Movement rows the refused box is this very box, so those rows run with a
    // single edit.
    if (box != QLatin1String(other))
        setText(other, QStringLiteral("5"));
    setText(qPrintable(box), text);
    applyExpectingRefusal(box, label);
}

void tst_frmEnemies::offenseDefenseLuckAndIq()
{
    RecordBuffer bytes{};
    bytes[kDefenseOffset] = 0x2C; // 300, low byte first
    // The high bytes start at 1 so that the edits below have something to clear or replace. Luck
    // and IQ get different numbers, so mixing up their two bytes would show.
    bytes[kDefenseOffset + 1] = 0x01;
    bytes[kOffenseOffset + 1] = 0x01; // 256
    bytes[kLuckOffset] = 11;
    bytes[kIqOffset] = 22;
    putRecord(3, bytes);
    control<QComboBox>("cbEnemy")->setCurrentIndex(3);
    QCOMPARE(control<QLineEdit>("txtDefense")->text(), QStringLiteral("300"));
    QCOMPARE(control<QLineEdit>("txtOffense")->text(), QStringLiteral("256"));
    QCOMPARE(control<QLineEdit>("txtLuck")->text(), QStringLiteral("11"));
    QCOMPARE(control<QLineEdit>("txtIQ")->text(), QStringLiteral("22"));
    QCOMPARE(child<QLabel>(m_window, QStringLiteral("lblArr_16"))->text(), QStringLiteral("Luck:"));
    QCOMPARE(child<QLabel>(m_window, QStringLiteral("lblArr_38"))->text(), QStringLiteral("IQ:"));
    // 200 fits in one byte, but the word must still be written whole. Storing only the low byte
    // would leave the old 1 above it, giving 256 + 200 = 456.
    setText("txtDefense", QStringLiteral("200"));
    setText("txtOffense", QStringLiteral("65535"));
    setText("txtLuck", QStringLiteral("1"));
    setText("txtIQ", QStringLiteral("2"));
    apply();
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    const RecordBuffer stored = record(3);
    QCOMPARE(stored[kDefenseOffset], Byte{200});
    QCOMPARE(stored[kDefenseOffset + 1], Byte{0}); // 200, not 456
    QCOMPARE(stored[kOffenseOffset], Byte{0xFF});
    QCOMPARE(stored[kOffenseOffset + 1], Byte{0xFF});
    QCOMPARE(stored[kLuckOffset], Byte{1});
    QCOMPARE(stored[kIqOffset], Byte{2});
}

void tst_frmEnemies::renamesShowInEveryListAtOnce()
{
    RecordBuffer bytes{};
    // Loads an enemy list and an item list into the Actions page first, so that lists already on
    // screen when a name changes are tested as well as the choosers.
    bytes[kActionOffset] = 62;      // "Call for help": the enemy rows
    bytes[kArgumentOffset] = 5;     // enemy 5, record 4
    bytes[kActionOffset + 2] = 140; // "Hand-Aid": the item names
    bytes[kArgumentOffset + 1] = 7; // item 7
    bytes[kArgumentOffset + 2] = 0;
    putRecord(1, bytes);
    showPage(frmEnemies::ActionsPage);
    control<QComboBox>("cbActEnemy")->setCurrentIndex(1);
    showPage(frmEnemies::StatsPage);
    // Record 4 is the enemy that argument 1 of the other page refers to as number 5. The Actions
    // page itself stays on record 1.
    control<QComboBox>("cbEnemy")->setCurrentIndex(4);
    setText("txtName", QStringLiteral("Lil' UFO"));
    apply();
    for (const char* chooser : {"cbEnemy", "cbActEnemy", "cbGfxEnemies"})
        QCOMPARE(control<QComboBox>(chooser)->itemText(4), QStringLiteral("005: Lil' UFO"));
    // Record 4 is row 4 in the choosers but row 5 here, because the argument list has "(none)" in
    // front.
    QCOMPARE(control<QComboBox>("cbArg1")->itemText(5), QStringLiteral("005: Lil' UFO"));
    QCOMPARE(control<QComboBox>("cbArg1")->currentText(), QStringLiteral("005: Lil' UFO"));
    QCOMPARE(control<QComboBox>("cbActEnemy")->currentIndex(), 1); // nothing else moved

    // An item renamed in the item editor shows in this window's item lists.
    QWidget* items = m_desktop->openEditor(QStringLiteral("root|items"));
    // The item window has controls with the same names as this one, such as cbItem and txtName, so
    // they are looked up under that window and not through control().
    auto* itemChooser = child<QComboBox>(items, QStringLiteral("cbItem"));
    // The item editor's list has no "Nothing" row, so item 7 is row 6 there and row 7 in the lists
    // of the enemy window.
    itemChooser->setCurrentIndex(6); // item 7
    auto* itemName = child<QLineEdit>(items, QStringLiteral("txtName"));
    itemName->setText(QStringLiteral("Chef's fry pan"));
    QTest::mouseClick(child<QPushButton>(items, QStringLiteral("cmdApply")), Qt::LeftButton);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    QCOMPARE(control<QComboBox>("cbItem")->itemText(7), QStringLiteral("Chef's fry pan"));
    QCOMPARE(control<QComboBox>("cbArg2")->itemText(7), QStringLiteral("Chef's fry pan"));
    QCOMPARE(control<QComboBox>("cbArg2")->currentIndex(), 7);
}

void tst_frmEnemies::aShortenedFileFailsTheLoadAndTheApply()
{
    control<QComboBox>("cbEnemy")->setCurrentIndex(3);
    // Left unapplied, so the checks after the failed load can tell whether the form was kept as it
    // stood, edits included.
    setText("txtHP", QStringLiteral("55"));
    std::filesystem::resize_file(m_image->path(), 1430000); // records from about 155 on are gone
    const std::vector<Byte> before = m_image->bytes();
    control<QComboBox>("cbEnemy")->setCurrentIndex(200);
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QVERIFY2(m_desktop->prompts.errors.first().contains(
                 QStringLiteral("is now 1430000 bytes, shorter than when it was opened")),
             qPrintable(m_desktop->prompts.errors.first()));
    // The form is not filled with zeros: it still shows what it showed, and the chooser goes back
    // to the record the form holds.
    QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("55"));
    QCOMPARE(control<QComboBox>("cbEnemy")->currentIndex(), 3);
    QVERIFY(m_image->bytes() == before);
    // An apply of a record past the new end is refused whole.
    showPage(frmEnemies::GfxPage);
    auto* gfx = control<QComboBox>("cbGfxEnemies");
    {
        // Without the blocker, the change of row would try to load record 220, fail, and move the
        // chooser back, and the apply would never be asked to store a record past the end.
        const QSignalBlocker block(gfx); // as if picked before the file was cut
        gfx->setCurrentIndex(220);
    }
    apply();
    // The list of errors grows through the test: one came from the failed load and the second from
    // this apply.
    QCOMPARE(m_desktop->prompts.errors.size(), 2);
    QVERIFY(m_desktop->prompts.errors.last().contains(QStringLiteral("shorter than when it was")));
    QVERIFY(m_image->bytes() == before);
}

void tst_frmEnemies::anArgumentCanBeSetBackToNone()
{
    RecordBuffer bytes{};
    bytes[kActionOffset] = 62;  // "Call for help"
    bytes[kArgumentOffset] = 9; // enemy 9
    putRecord(2, bytes);
    showPage(frmEnemies::ActionsPage);
    control<QComboBox>("cbActEnemy")->setCurrentIndex(2);
    auto* arg1 = control<QComboBox>("cbArg1");
    QCOMPARE(arg1->currentText(), QStringLiteral("009: Enemy8"));
    // Row 0 stores byte 0. The apply then loads the record again, so the "(none)" checked below
    // comes from the stored byte and not merely from this selection.
    arg1->setCurrentIndex(0);
    apply();
    QCOMPARE(record(2)[kArgumentOffset], Byte{0});
    QCOMPARE(arg1->currentText(), QStringLiteral("(none)"));
}

void tst_frmEnemies::longArgumentRowsAreRefused()
{
    showPage(frmEnemies::ActionsPage);
    auto* arg1 = control<QComboBox>("cbArg1"); // action 0: the 319 action labels
    QCOMPARE(arg1->count(), 320);
    // The row number is the byte to store, and 256 needs nine bits. Cut to one byte it would
    // become 0, which means "(none)", so the apply has to refuse it.
    arg1->setCurrentIndex(256);
    const std::vector<Byte> before = m_image->bytes();
    apply();
    QVERIFY(m_image->bytes() == before);
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QVERIFY(m_desktop->prompts.errors.first().contains(QStringLiteral("Argument 1:")));

    arg1->setCurrentIndex(255); // the last row its byte holds
    apply();
    // Still the one error from the refused apply, so this second apply raised none.
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QCOMPARE(record(0)[kArgumentOffset], Byte{255});
}

void tst_frmEnemies::typedTypeMustMatchARow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored"); // -1: refused
    // The second column is the byte expected in the record, which is also the row of the matching
    // text.
    QTest::newRow("Insect") << "Insect" << 1;
    QTest::newRow("Metal") << "Metal" << 2;
    // Matching is exact, including upper and lower case, and a row number isn't taken in place of
    // its text.
    QTest::newRow("lower case") << "insect" << -1;
    QTest::newRow("a number") << "1" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_frmEnemies::typedTypeMustMatchARow()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    auto* type = control<QComboBox>("cbType");
    // Setting the text of the line edit leaves the current row of the combo box where it was, so
    // the apply must go by the text. Going by the row would store the loaded type whatever was
    // typed.
    type->lineEdit()->setText(typed);
    const std::vector<Byte> before = m_image->bytes();
    apply();
    if (stored < 0) {
        QVERIFY(m_image->bytes() == before);
        QCOMPARE(m_desktop->prompts.errors.size(), 1);
        QVERIFY(m_desktop->prompts.errors.first().contains(QStringLiteral("Type:")));
    } else {
        QVERIFY(m_desktop->prompts.errors.isEmpty());
        QCOMPARE(int(record(0)[kTypeOffset]), stored);
        QCOMPARE(type->count(), 3); // typing never adds a row
    }
}

void tst_frmEnemies::unlistedValuesSurviveAnApply()
{
    RecordBuffer bytes{};
    // These values have no row or state of their own in the form. An apply must write them back as
    // they were, not as the nearest row or as 0.
    bytes[kTheFlagOffset] = 5;
    bytes[kTypeOffset] = 7;
    bytes[kItemOffset] = 255;
    bytes[kItemFreqOffset] = 9;
    bytes[kActionOffset] = 0x90; // 400
    bytes[kActionOffset + 1] = 0x01;
    bytes[kFinalActionOffset] = 0xFF; // 65535
    bytes[kFinalActionOffset + 1] = 0xFF;
    bytes[kOrderOffset] = 4;
    bytes[kActionOffset + 2] = 62; // "Call for help": 230 rows
    bytes[kArgumentOffset + 1] = 240;
    bytes[kArgumentOffset] = 200; // beside action 400, an action label list: row 199 exists
    bytes[kBattleSpriteOffset] = 111;
    // 0x01D0 is 464. The list has 464 rows numbered from 0, so this is the first value past its
    // end, as 192 is for the music list.
    bytes[kOutsidePicOffset] = 0xD0; // 464
    bytes[kOutsidePicOffset + 1] = 0x01;
    bytes[kMusicOffset] = 192;
    bytes[kDeathSoundOffset] = 2;
    putRecord(0, bytes);
    reopen();
    QCOMPARE(control<QComboBox>("cbItem")->currentText(), QStringLiteral("(value 255)"));
    QCOMPARE(control<QComboBox>("cbType")->currentText(), QStringLiteral("(value 7)"));
    QCOMPARE(control<QComboBox>("cbAct1")->currentText(), QStringLiteral("(value 400)"));
    QCOMPARE(control<QComboBox>("cbArg2")->currentText(), QStringLiteral("(value 240)"));
    QCOMPARE(control<QComboBox>("cbOutSide")->currentText(), QStringLiteral("(value 464)"));
    // Any value the box shows as checked could be 1 or, as here, 5. Storing a plain 1 for a
    // checked box would change the file in the loop below.
    QCOMPARE(control<QCheckBox>("chkThe")->checkState(), Qt::Checked);

    // Taken once for all three pages, so a byte changed by one page's apply can't become part of
    // what the next is compared with.
    const std::vector<Byte> before = m_image->bytes();
    for (int page : {1, 2, 3}) {
        showPage(page);
        apply();
        QVERIFY2(m_image->bytes() == before, qPrintable(QStringLiteral("page %1").arg(page)));
    }
    QVERIFY(m_desktop->prompts.errors.isEmpty());

    // Picking a real row replaces the kept value.
    showPage(frmEnemies::StatsPage);
    control<QComboBox>("cbItem")->setCurrentIndex(3);
    // A change made by the user ends the keeping of the old value: the 5 becomes 0. The type
    // wasn't touched, so its 7 must survive the same apply.
    control<QCheckBox>("chkThe")->setCheckState(Qt::Unchecked);
    apply();
    QCOMPARE(record(0)[kItemOffset], Byte{3});
    QCOMPARE(record(0)[kTheFlagOffset], Byte{0});
    QCOMPARE(record(0)[kTypeOffset], Byte{7});
}

void tst_frmEnemies::nameIsWrittenOnlyWhenChanged()
{
    // A name, its 0, and the leftover letters of an older, longer name.
    m_image->putName(namePosition(4), "Smilin' Sphere");
    // "Smilin'" has seven letters, so position 7 is the space. Putting 0 there ends the name early
    // and leaves "Sphere" behind it in the field.
    m_image->put(namePosition(4) + 7, {0});
    const std::vector<Byte> stored = m_image->bytesAt(namePosition(4), 25);
    control<QComboBox>("cbEnemy")->setCurrentIndex(4);
    QCOMPARE(control<QLineEdit>("txtName")->text(), QStringLiteral("Smilin'"));
    setText("txtHP", QStringLiteral("12"));
    apply();
    // The name field reads "Smilin'", but writing that back would fill the rest with zeros and
    // lose the leftover letters. HP is changed so that the apply does have something to store.
    QVERIFY(m_image->bytesAt(namePosition(4), 25) == stored);

    // "[AC]" stands for one byte given in hex, for codes without a letter. It counts as one byte
    // of the name, not four.
    setText("txtName", QStringLiteral("Big!bat-o'[AC]"));
    apply();
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    std::vector<Byte> expected = TestImage::gameCodes("Big!bat-o'");
    expected.push_back(0xAC);
    // Ten letters and the byte 0xAC make 11, so 14 zeros follow. A changed name is written over
    // the full 25 bytes, and nothing of the older name is left.
    expected.resize(25, 0);
    QVERIFY(m_image->bytesAt(namePosition(4), 25) == expected);
    QCOMPARE(record(4)[0], Byte{0}); // byte 0 and byte 26 are not the name's
    QCOMPARE(record(4)[26], Byte{0});
}

void tst_frmEnemies::refusedNamesWriteNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a character outside the game's text") << QStringLiteral("Caf\u00e9");
    // One byte more than the 25 the field holds. The name is refused and not cut short.
    QTest::newRow("26 bytes") << QStringLiteral("abcdefghijklmnopqrstuvwxyz");
}

void tst_frmEnemies::refusedNamesWriteNothing()
{
    QFETCH(QString, text);
    // A valid edit on the same page. The refused name must keep this one from being stored too.
    setText("txtHP", QStringLiteral("77"));
    setText("txtName", text);
    applyExpectingRefusal(QStringLiteral("txtName"), QStringLiteral("Name"));
}

// Random bytes in every record: an apply of any page without edits leaves the file as it was.
void tst_frmEnemies::applyWithoutEditsChangesNothing()
{
    // A fixed seed gives the same bytes on each run with the same library, so a failure can be
    // repeated.
    std::mt19937 random(94);
    // The standard doesn't allow a byte type as the result type of this distribution, so it draws
    // ints from 0 to 255 and the loop narrows them without loss.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Byte> table(static_cast<std::size_t>(kEnemyCount * kRecordSize));
    for (Byte& b : table)
        b = static_cast<Byte>(byte(random));
    m_image->put(kTablePosition, table);
    reopen();
    const std::vector<Byte> before = m_image->bytes();
    // In page order, so that page - 1 finds the chooser belonging to the page being applied.
    const char* choosers[] = {"cbEnemy", "cbActEnemy", "cbGfxEnemies"};
    for (int page : {1, 2, 3}) {
        showPage(page);
        // A step of 7 visits records 0, 7 and so on up to 224, which is 33 for each page and keeps
        // the run short.
        for (int enemy = 0; enemy < kEnemyCount; enemy += 7) {
            control<QComboBox>(choosers[page - 1])->setCurrentIndex(enemy);
            apply();
        }
    }
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(u'\n')));
    // Compared once after all the applies with the bytes taken before the first one, so a change
    // made by any of them shows.
    QVERIFY(m_image->bytes() == before);
}

void tst_frmEnemies::aFailedWriteIsReported_data()
{
    // Reuses the three page rows, so a page added there is covered here too.
    applyChangesOnlyThePageBytes_data();
}

void tst_frmEnemies::aFailedWriteIsReported()
{
    QFETCH(int, page);
    showPage(page);
    // One field on each of the three pages is changed, so whichever page the row applies has
    // something new to store when the write fails.
    setText("txtName", QStringLiteral("Renamed"));
    setText("txtMaxCall", QStringLiteral("4"));
    setText("txtPal", QStringLiteral("4"));
    applyWhileWritesFail();
}

// The test class is declared in this source file, so the moc file has to be included here, below
// the class it refers to.
QTEST_MAIN(tst_frmEnemies)
#include "tst_frm_enemies.moc"
