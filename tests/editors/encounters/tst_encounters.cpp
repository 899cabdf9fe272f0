/*
 * Works the encounter editors through their own buttons, boxes and map view, then judges the
 * result by the bytes of the image file and by what the widgets show. For each test, init builds a
 * fresh image and a desktop that has it open; open() then brings up a window and stores it in
 * m_window, where control() and click() look up widgets by object name. Questions, errors and file
 * choices go through the desktop's prompts object, so a test sets its answers before the action
 * that asks and reads the collected messages afterwards. Expected bytes are written out by hand,
 * low byte first for two-byte values.
 */
#include "cli_run.h"
#include "core/encounters/encounter_data.h"
#include "core/history/image_history.h"
#include "core/tables/field.h"
#include "editors/encounters/frm_encounter_map.h"
#include "encounter_fixture.h"
#include "session/image_events.h"
#include "window_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace tervik;
using namespace tervik::testing;

namespace {
// Reads the whole file unformatted. A file that cannot be opened gives an empty vector and no
// error, so two missing files compare equal; a caller must also check that the result is not
// empty.
std::vector<char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

// The encounter windows driven by their controls on an image whose encounter data has every
// shape: what each shows, that an apply without edits writes nothing, that an apply writes
// exactly the bytes it should as one step that undo takes back, and the refusals.
class tst_Encounters : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, so no test sees the edits, prompts
    // or undo history of another.
    void init();
    void cleanup();
    void everyWindowAppliesNothingWithoutEdits();
    void battleGroupShrinksAndGrowsBackInPlace();
    void battleGroupFieldsAreOneStep();
    void battleGroupRefusals();
    void anotherProgramsChangeIsAskedAbout();
    void aFileShortenedWhileOpenIsToldNotFollowed();
    void encounterGroupEditsAndRefusals();
    void mapPaintWritesExactlyThePaintedCells();
    void whereDoesItAppear();
    void theMapFollowsTheUser();
    void savePictureWritesWhatTheCommandLineWrites();
    void tabLeavesTheEntryGridForApply();
    void importAndExportThroughTheProgram();

private:
    QWidget* open(const char* key);
    void click(const char* name);
    // Finds a widget of type T by object name inside m_window, so a window must have been set
    // first. A missing name ends the whole run through qFatal, which lets callers use the result
    // without a null check.
    template <typename T> T* control(const char* name) const
    {
        T* widget = child<T>(m_window, QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    // Gives the positions where the image now differs from the earlier copy. Tests compare the
    // list with an exact one, so a stray write elsewhere in the image fails them as well.
    std::vector<std::int32_t> changedSince(const std::vector<Byte>& before) const
    {
        return m_fixture->image.changedPositions(before, m_fixture->image.bytes());
    }

    // Declared before m_desktop so that it is destroyed after it: the desktop has this fixture's
    // image open.
    std::unique_ptr<EncounterFixture> m_fixture;
    std::unique_ptr<DesktopFixture> m_desktop;
    // Not owned here. It points at the window the helpers address, and is null until a test opens
    // one.
    QWidget* m_window = nullptr;
};

// A failed check here makes Qt Test skip the test function, so the tests can rely on an open
// image.
void tst_Encounters::init()
{
    m_fixture = std::make_unique<EncounterFixture>();
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(m_fixture->image));
    QVERIFY(m_desktop->desktop->isImageOpen());
}

void tst_Encounters::cleanup()
{
    // The desktop goes first, while the image it has open still exists.
    m_desktop.reset();
    m_fixture.reset();
    m_window = nullptr;
}

// Opens the window whose key ends in the given part, as in "root|encounters|battle_groups", and
// makes it the target of control() and click(). It stops the run when no window comes up, so the
// return value is never null.
QWidget* tst_Encounters::open(const char* key)
{
    m_window = m_desktop->openEditor(QStringLiteral("root|encounters|") + QLatin1String(key));
    if (!m_window)
        qFatal("the window %s did not open", key);
    return m_window;
}

// Sends a real mouse click rather than calling the button's slot. A disabled button ignores it, so
// a test that needs the action must see its effect afterwards.
void tst_Encounters::click(const char* name)
{
    QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton);
}

// Goes through sound and damaged records alike and applies wherever the window allows it. Showing
// a record must not mark it as edited, and applying it must not rewrite it in some other form.
void tst_Encounters::everyWindowAppliesNothingWithoutEdits()
{
    const std::vector<Byte> before = m_fixture->image.bytes();
    struct Case
    {
        const char* key;
        // Null for the map, which has no record to pick; its single row then just runs the checks
        // once.
        const char* chooser;
        std::vector<int> rows;
    };
    for (const Case& c : {Case{"battle_groups", "cbGroup", {0, 1, 2, 3, 4, 483}},
                          Case{"encounter_groups", "cbEncounter", {0, 1, 2, 202}},
                          Case{"encounter_map", nullptr, {0}}}) {
        open(c.key);
        for (const int row : c.rows) {
            if (c.chooser)
                control<QComboBox>(c.chooser)->setCurrentIndex(row);
            QVERIFY2(!m_window->windowTitle().endsWith(QStringLiteral(" *")), c.key);
            // A damaged record, such as encounter group 2, leaves Apply disabled, and that is a
            // valid outcome here.
            if (control<QPushButton>("cmdApply")->isEnabled())
                click("cmdApply");
            QVERIFY2(m_fixture->image.bytes() == before, c.key);
        }
    }
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    // Equal bytes are not enough: an apply that changed nothing must not leave an empty step in
    // the history either.
    QVERIFY(!m_desktop->desktop->imageHistory()->undoable());
}

// Group 1 starts with four entries. The test cuts it to two, then fills it up again, to show that
// the room given up still belongs to the group.
void tst_Encounters::battleGroupShrinksAndGrowsBackInPlace()
{
    open("battle_groups");
    auto* groups = control<QComboBox>("cbGroup");
    QCOMPARE(groups->count(), encounters::kBattleGroupCount);
    // A count of one is left out of the text, so the single enemy 8 has no "1 x" before it.
    QCOMPARE(groups->itemText(1),
             QStringLiteral("001: 2 x Spiteful Crow, enemy 8, 3 x enemy 9, enemy 230"));
    QCOMPARE(groups->itemText(2), QStringLiteral("002: Insane Cultist"));
    groups->setCurrentIndex(1);
    auto* grid = control<QTableWidget>("grdMembers");
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(control<QLineEdit>("txtCount_0")->text(), QStringLiteral("2"));
    // The enemy boxes start at enemy 1, so the index is the enemy number less one.
    QCOMPARE(control<QComboBox>("cbMember_0")->currentIndex(), 6); // enemy 7
    QVERIFY(!control<QPushButton>("cmdAddEntry")->isEnabled());    // 4 of at most 4
    const std::vector<Byte> original = m_fixture->image.bytes();
    // The positions the list may use: four entries of three bytes (a count and a two-byte enemy
    // number) and the end mark 0xFF, 4 * 3 + 1 = 13.
    std::vector<std::int32_t> listBytes;
    for (int k = 0; k < 13; ++k)
        listBytes.push_back(EncounterFixture::at(m_fixture->list1 + k).value());

    // Shrink to the first two entries.
    grid->setCurrentCell(3, 0);
    click("cmdRemoveEntry");
    // Rows go from the bottom up, so removing row 3 does not shift the number of row 2.
    grid->setCurrentCell(2, 0);
    click("cmdRemoveEntry");
    QCOMPARE(grid->rowCount(), 2);
    QVERIFY(m_window->windowTitle().endsWith(QStringLiteral(" *")));
    // The star on the label marks the edited part of the form, the one in the title the window as
    // a whole.
    QVERIFY(control<QLabel>("lblMembers")->text().endsWith(QLatin1Char('*')));
    click("cmdApply");
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char(10))));
    // Asks only that each changed byte lies within the old list; the bytes that count are compared
    // exactly below.
    for (const std::int32_t p : changedSince(original))
        QVERIFY(std::find(listBytes.begin(), listBytes.end(), p) != listBytes.end());
    // Two entries and the mark moved up behind them: 2 x enemy 7, 1 x enemy 8, then 0xFF at offset
    // 6 where the third entry began.
    QCOMPARE(m_fixture->image.bytesAt(EncounterFixture::at(m_fixture->list1), 7),
             (std::vector<Byte>{2, 7, 0, 1, 8, 0, 0xFF}));
    QVERIFY(!m_window->windowTitle().endsWith(QStringLiteral(" *")));
    // The chooser's text is rebuilt after an apply, not only when the window opens.
    QCOMPARE(groups->itemText(1), QStringLiteral("001: 2 x Spiteful Crow, enemy 8"));

    // Grow back into what it gave up: two entries, then the add button stops at four.
    click("cmdAddEntry");
    click("cmdAddEntry");
    // Back at four entries. The limit comes from the room of the original list, not from the two
    // entries last written.
    QVERIFY(!control<QPushButton>("cmdAddEntry")->isEnabled());
    // Only the third entry's count is typed. The fourth keeps what a new row starts with, which
    // has to be 1 for the image to match the original below.
    control<QLineEdit>("txtCount_2")->setText(QStringLiteral("3"));
    control<QComboBox>("cbMember_2")->setCurrentIndex(8);   // enemy 9
    control<QComboBox>("cbMember_3")->setCurrentIndex(229); // enemy 230
    click("cmdApply");
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    // The whole image is compared, so the end mark must also be back at its old place, offset 12.
    QVERIFY(m_fixture->image.bytes() == original);
    // Two steps; undoing both gives the original back too.
    m_desktop->desktop->undo();
    m_desktop->desktop->undo();
    QVERIFY(m_fixture->image.bytes() == original);
}

// Edits values kept in three places, the group's record, its background layers and its member
// list, and expects one apply to write them all as a single undo step.
void tst_Encounters::battleGroupFieldsAreOneStep()
{
    open("battle_groups");
    control<QComboBox>("cbGroup")->setCurrentIndex(2);
    const std::vector<Byte> original = m_fixture->image.bytes();
    // 300 is 0x012C, stored as 44, 1, so both bytes of the flag change.
    control<QLineEdit>("txtRunAwayFlag")->setText(QStringLiteral("300"));
    control<QLineEdit>("txtRunAwayFlagState")->setText(QStringLiteral("1"));
    control<QComboBox>("cbLetterboxStyle")->setCurrentIndex(2);
    control<QLineEdit>("txtLayer1")->setText(QStringLiteral("44"));
    // 513 is 0x0201, stored as 1, 2, so both bytes of the second layer change.
    control<QLineEdit>("txtLayer2")->setText(QStringLiteral("513"));
    control<QLineEdit>("txtCount_0")->setText(QStringLiteral("4"));
    click("cmdApply");
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char(10))));
    const tables::TableDescription& groups = *tables::findTable("battle_entries");
    const tables::TableDescription& layers = *tables::findTable("battle_bg_layers");
    // The record and the layers are in separate tables, both indexed by the battle group's number,
    // here 2.
    const RomPosition record = groups.recordPosition(2);
    const RomPosition layer = layers.recordPosition(2);
    // Just the bytes whose value differs. The second byte of the first layer, layer + 1, is not
    // listed: 44 fits in the low byte and the high byte stays 0.
    const std::vector<std::int32_t> expected = {
        layer.value(),
        layer.value() + 2,
        layer.value() + 3,
        EncounterFixture::at(m_fixture->list2).value(), // shared with the groups after it
        record.value() + 4,
        record.value() + 5,
        record.value() + 6,
        record.value() + 7};
    std::vector<std::int32_t> changed = changedSince(original);
    std::vector<std::int32_t> sorted = expected;
    // The list above is in order of meaning, whereas the changed positions come in ascending
    // order.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(changed, sorted);
    // The flag 300 as 44, 1, then the flag state 1 and the letterbox style 2.
    QCOMPARE(m_fixture->image.bytesAt(record + 4, 4), (std::vector<Byte>{44, 1, 1, 2}));
    QCOMPARE(m_fixture->image.bytesAt(layer, 4), (std::vector<Byte>{44, 0, 1, 2}));
    m_desktop->desktop->undo(); // one step
    QVERIFY(m_fixture->image.bytes() == original);
    // The undo above must have emptied the history; a second step for the layers or the list would
    // still be there.
    QVERIFY(!m_desktop->desktop->imageHistory()->undoable());
}

// Each bad value must give one message that names the problem and leave the image untouched.
void tst_Encounters::battleGroupRefusals()
{
    open("battle_groups");
    auto* groups = control<QComboBox>("cbGroup");
    const std::vector<Byte> original = m_fixture->image.bytes();
    struct Case
    {
        const char* box;
        const char* text;
        const char* said;
    };
    groups->setCurrentIndex(1);
    // A count is one byte, and 255 is the same byte as the 0xFF that ends a list, so it gets its
    // own message; 0 and 256 fall outside the plain range. 70000 does not fit the two-byte flag.
    for (const Case& c :
         {Case{"txtCount_0", "256", "1 to 254"}, Case{"txtCount_1", "x", "1 to 254"},
          Case{"txtCount_0", "255", "the list's end mark"}, Case{"txtCount_0", "0", "1 to 254"},
          Case{"txtRunAwayFlag", "70000", "Run"}, Case{"txtLayer1", "-1", "layer"}}) {
        // Cleared for each case, so that a size of 1 below means this apply alone reported once.
        m_desktop->prompts.errors.clear();
        const QString before = control<QLineEdit>(c.box)->text();
        control<QLineEdit>(c.box)->setText(QLatin1String(c.text));
        click("cmdApply");
        QCOMPARE(m_desktop->prompts.errors.size(), 1);
        QVERIFY2(m_desktop->prompts.errors[0].contains(QLatin1String(c.said), Qt::CaseInsensitive),
                 qPrintable(m_desktop->prompts.errors[0]));
        QVERIFY(m_fixture->image.bytes() == original);
        // Puts the good value back, so the next case has a single wrong box and its message cannot
        // come from this one.
        control<QLineEdit>(c.box)->setText(before);
    }
    // Damaged lists are shown as such and cannot be edited.
    for (const int damaged : {3, 4}) {
        // A damaged group can still be picked and looked at; it is the editing controls that are
        // off.
        groups->setCurrentIndex(damaged);
        QVERIFY(!control<QTableWidget>("grdMembers")->isEnabled());
        QVERIFY(control<QLabel>("lblDamage")->text().startsWith(QStringLiteral("(list damaged")));
        QVERIFY(!control<QPushButton>("cmdAddEntry")->isEnabled());
    }
}

// Another program changes group 2's list while it is shown: the apply asks; Use the File's
// shows the file's list and writes nothing; Write Mine writes the form's.
void tst_Encounters::anotherProgramsChangeIsAskedAbout()
{
    // The change is put straight into the image file, past the program, after the form has read
    // the group. The apply must therefore compare the file with what it read earlier.
    open("battle_groups");
    control<QComboBox>("cbGroup")->setCurrentIndex(2);
    control<QLineEdit>("txtCount_0")->setText(QStringLiteral("4"));
    // The file now holds 2 x enemy 6, while the form still holds its edit of 4 x enemy 5.
    m_fixture->image.put(EncounterFixture::at(m_fixture->list2), {2, 6, 0});
    const std::vector<Byte> changed = m_fixture->image.bytes();
    m_desktop->prompts.overwriteAnswer = UserPrompts::OverwriteChoice::UseFiles;
    click("cmdApply");
    QCOMPARE(m_desktop->prompts.overwriteQuestions.size(), 1);
    QVERIFY(m_desktop->prompts.overwriteQuestions[0].contains(QStringLiteral("battle group 2")));
    QVERIFY(m_fixture->image.bytes() == changed);
    // The form took the file's count in place of the typed 4, and the star is gone because form
    // and file agree again.
    QCOMPARE(control<QLineEdit>("txtCount_0")->text(), QStringLiteral("2"));
    QVERIFY(!m_window->windowTitle().endsWith(QStringLiteral(" *")));
    // The second round starts from the list just taken over, so the form now means 4 x enemy 6.
    control<QLineEdit>("txtCount_0")->setText(QStringLiteral("4"));
    m_fixture->image.put(EncounterFixture::at(m_fixture->list2), {1, 5, 0});
    m_desktop->prompts.overwriteAnswer = UserPrompts::OverwriteChoice::WriteMine;
    click("cmdApply");
    QCOMPARE(m_desktop->prompts.overwriteQuestions.size(), 2);
    // The form's entry is written whole: enemy 6 comes from the form although the file had 5 by
    // then. A merge of the two would have given 4, 5, 0.
    QCOMPARE(m_fixture->image.bytesAt(EncounterFixture::at(m_fixture->list2), 4),
             (std::vector<Byte>{4, 6, 0, 0xFF}));
}

// The file cut short behind the windows: a pick or an apply says so once and reads or writes
// nothing past the end; the chooser stays on the group shown.
void tst_Encounters::aFileShortenedWhileOpenIsToldNotFollowed()
{
    open("battle_groups");
    control<QComboBox>("cbGroup")->setCurrentIndex(1);
    // Cuts the file to 1 MiB by its path, without the program being told. The errors are not
    // cleared in this test, so the sizes 1, 2 and 3 below count one message for each action.
    QVERIFY(::truncate(m_fixture->image.path().c_str(), 1024 * 1024) == 0);
    control<QComboBox>("cbGroup")->setCurrentIndex(2);
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    // The pick failed, so the chooser must go back to group 1; otherwise the form would show one
    // group under the number of another.
    QCOMPARE(control<QComboBox>("cbGroup")->currentIndex(), 1);
    control<QLineEdit>("txtCount_0")->setText(QStringLiteral("5"));
    click("cmdApply");
    QCOMPARE(m_desktop->prompts.errors.size(), 2);
    // A write past the end would have made the file longer, so the unchanged size shows that none
    // took place.
    QCOMPARE(std::filesystem::file_size(m_fixture->image.path()), 1024u * 1024u);
    // The desktop opens no window on a file too short for the tables, and says why.
    m_desktop->desktop->openEditor(QStringLiteral("root|encounters|encounter_map"));
    QVERIFY(!m_desktop->desktop->editorWindow(QStringLiteral("root|encounters|encounter_map")));
    QCOMPARE(m_desktop->prompts.errors.size(), 3);
}

// Covers the weights, which must add up to 8 in a list, the chances and flag, and the rewriting of
// a list in place.
void tst_Encounters::encounterGroupEditsAndRefusals()
{
    open("encounter_groups");
    auto* chooser = control<QComboBox>("cbEncounter");
    QCOMPARE(chooser->count(), encounters::kEncounterGroupCount);
    // The text joins list A with its chance and list B with its chance and flag. Battle group 3
    // appears by number, since its member list is damaged and has no names to show.
    QCOMPARE(
        chooser->itemText(1),
        QStringLiteral("001: 2 x Spiteful Crow, enemy 8, 3 x enemy 9, enemy 230 / Insane Cultist "
                       "(20%); battle group 3 (30% while flag 7)"));
    chooser->setCurrentIndex(1);
    QCOMPARE(control<QLabel>("lblSumA")->text(), QStringLiteral("Weights: 8 of 8"));
    QCOMPARE(control<QTableWidget>("grdListA")->rowCount(), 2);
    QCOMPARE(control<QTableWidget>("grdListB")->rowCount(), 1);
    // Here the index is the battle group's number itself, since groups count from 0, unlike the
    // enemy boxes.
    QCOMPARE(control<QComboBox>("cbBattleGroupB_0")->currentIndex(), 3);
    const std::vector<Byte> original = m_fixture->image.bytes();
    // Weights adding up to 7: refused, nothing written.
    control<QLineEdit>("txtWeightA_1")->setText(QStringLiteral("3"));
    // The sum follows the typing, before any apply: 4 + 3 = 7.
    QVERIFY(control<QLabel>("lblSumA")->text().startsWith(QStringLiteral("Weights: 7 of 8")));
    click("cmdApply");
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QVERIFY(m_desktop->prompts.errors[0].contains(QStringLiteral("add up to 7, not 8")));
    QVERIFY(m_fixture->image.bytes() == original);
    for (const auto& [box, text] :
         {std::pair{"txtChance", "101"}, std::pair{"txtEventFlag", "x"}}) {
        // Brings the sum back to 8, since the case above left a weight of 3 whose own error would
        // hide the one under test. On the second pass it changes nothing.
        control<QLineEdit>("txtWeightA_1")->setText(QStringLiteral("4"));
        m_desktop->prompts.errors.clear();
        const QString before = control<QLineEdit>(box)->text();
        control<QLineEdit>(box)->setText(QLatin1String(text));
        click("cmdApply");
        QCOMPARE(m_desktop->prompts.errors.size(), 1);
        QVERIFY(m_fixture->image.bytes() == original);
        control<QLineEdit>(box)->setText(before);
    }
    // The chance: one byte.
    m_desktop->prompts.errors.clear();
    control<QLineEdit>("txtChance")->setText(QStringLiteral("25"));
    click("cmdApply");
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char(10))));
    // List A's chance is the third byte of the group, after the two-byte flag; 20 becomes 25 and
    // no other byte moves.
    QCOMPARE(changedSince(original),
             (std::vector<std::int32_t>{EncounterFixture::at(m_fixture->groupB + 2).value()}));
    QCOMPARE(
        chooser->itemText(1),
        QStringLiteral("001: 2 x Spiteful Crow, enemy 8, 3 x enemy 9, enemy 230 / Insane Cultist "
                       "(25%); battle group 3 (30% while flag 7)"));
    // A list in the room the group owns: list A down to one entry of weight 8.
    control<QTableWidget>("grdListA")->setCurrentCell(1, 0);
    click("cmdRemoveA");
    // The remaining entry had weight 4; alone in its list it must carry all 8.
    control<QLineEdit>("txtWeightA_0")->setText(QStringLiteral("8"));
    click("cmdApply");
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char(10))));
    // Flag 7, chances 25 and 30, then list A as weight 8 for battle group 1, and list B directly
    // behind it as weight 8 for battle group 3. There is no end mark between them: a list is
    // complete when its weights reach 8.
    QCOMPARE(m_fixture->image.bytesAt(EncounterFixture::at(m_fixture->groupB), 10),
             (std::vector<Byte>{7, 0, 25, 30, 8, 1, 0, 8, 3, 0}));
    m_desktop->desktop->undo();
    // The chance and the list were applied separately, so they are two steps.
    m_desktop->desktop->undo();
    QVERIFY(m_fixture->image.bytes() == original);
    // The damaged group 2 cannot be edited.
    chooser->setCurrentIndex(2);
    // Its weights do not add up to 8, so where its lists end cannot be known and an apply could
    // overwrite something else.
    QVERIFY(!control<QPushButton>("cmdApply")->isEnabled());
    QVERIFY(control<QLabel>("lblDamage")->text().contains(QStringLiteral("add up to 8")));
}

// Cells are numbered row by row with 128 to a row, so 20 * 128 + 10 is column 10 of row 20.
void tst_Encounters::mapPaintWritesExactlyThePaintedCells()
{
    auto* map = qobject_cast<frmEncounterMap*>(open("encounter_map"));
    QVERIFY(map);
    const std::vector<Byte> original = m_fixture->image.bytes();
    QVERIFY(map->cellText(20 * 128 + 10).contains(QStringLiteral("Encounter group 1")));
    QVERIFY(map->cellText(20 * 128 + 10)
                .contains(QStringLiteral("Spiteful Crow x2, enemy 8, enemy 9 x3, enemy 230: 4 in "
                                         "8 of 20%")));
    // A cell covers 64 by 64 pixels of the map: 10 * 64 = 640 and 20 * 64 = 1280.
    QVERIFY(map->cellText(20 * 128 + 10).contains(QStringLiteral("the map from 640, 1280 pixels")));
    QVERIFY(map->cellText(50).contains(QStringLiteral("No encounters")));
    control<QComboBox>("cbPaintGroup")->setCurrentIndex(5);
    auto* paint = control<QCheckBox>("chkPaint");
    // Clicks near the left edge, on the box itself. The default is the widget's centre, which in a
    // stretched check box can lie beyond the part that reacts.
    QTest::mouseClick(paint, Qt::LeftButton, Qt::NoModifier, QPoint(8, paint->height() / 2));
    QVERIFY(control<QCheckBox>("chkPaint")->isChecked());
    EncounterMapView* view = map->view();
    // Two neighbours and the last cell of the map, 159 * 128 + 127 = 20479, to catch a wrong
    // offset at the end. They are in ascending order, as the changed positions compared with them
    // are.
    const std::vector<int> cells = {4 * 128 + 3, 4 * 128 + 4, 159 * 128 + 127};
    for (const int cell : cells)
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->centreOf(cell));
    QVERIFY(map->isModified());
    QVERIFY2(m_window->windowTitle().endsWith(QStringLiteral(" *")),
             qPrintable(m_window->windowTitle()));
    QVERIFY(m_fixture->image.bytes() == original); // nothing until applied
    click("cmdApply");
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char(10))));
    std::vector<std::int32_t> expected;
    for (const int cell : cells)
        expected.push_back(EncounterFixture::cellPosition(cell % 128, cell / 128).value());
    // A cell is a two-byte group number, but just one position each is expected: the low byte
    // becomes 5 and the high byte was 0 already.
    QCOMPARE(changedSince(original), expected);
    for (const int cell : cells)
        QCOMPARE(
            m_fixture->image.bytesAt(EncounterFixture::cellPosition(cell % 128, cell / 128), 2),
            (std::vector<Byte>{5, 0}));
    QVERIFY(!m_window->windowTitle().endsWith(QStringLiteral(" *")));
    m_desktop->desktop->undo(); // one step
    QVERIFY(m_fixture->image.bytes() == original);
    // Three clicks and one apply made one step, not one for each cell.
    QVERIFY(!m_desktop->desktop->imageHistory()->undoable());
}

void tst_Encounters::whereDoesItAppear()
{
    // From the enemy editor: enemy 7 (record 6).
    QWidget* enemies = m_desktop->openEditor(QStringLiteral("root|enemies"));
    QVERIFY(enemies);
    child<QComboBox>(enemies, QStringLiteral("cbEnemy"))->setCurrentIndex(6);
    QTest::mouseClick(child<QPushButton>(enemies, QStringLiteral("cmdWhere")), Qt::LeftButton);
    // The button in the enemy editor has to open the map by itself; this only looks the window up.
    auto* map = qobject_cast<frmEncounterMap*>(
        m_desktop->desktop->editorWindow(QStringLiteral("root|encounters|encounter_map")));
    QVERIFY(map);
    // The window did not come from open(), so it is set by hand for control() and click().
    m_window = map;
    // Both cells use encounter group 1, whose list A names battle group 1, the one that holds
    // enemy 7.
    QCOMPARE(map->highlighted(), (std::vector<int>{20 * 128 + 10, 20 * 128 + 11}));
    auto* list = control<QListWidget>("lstWhere");
    QStringList rows;
    for (int r = 0; r < list->count(); ++r)
        rows.append(list->item(r)->text());
    // The rows go from the map cells through the battle groups that hold the enemy to the
    // encounter groups that use them, with the weight 4 of 8 and the chance of 20%.
    QCOMPARE(rows, (QStringList{QStringLiteral("2 map cell(s)"),
                                QStringLiteral("Battle group 001: 2 x Spiteful Crow, enemy 8, 3 x "
                                               "enemy 9, enemy 230"),
                                QStringLiteral("Encounter group 1 list A: battle group 1, 4 in 8 "
                                               "of 20%")}));
    // From the map's own chooser: an enemy no group holds.
    control<QComboBox>("cbWhereEnemy")->setCurrentIndex(99);
    click("cmdWhere");
    QVERIFY(map->highlighted().empty());
    QVERIFY(list->item(list->count() - 1)->text().startsWith(QStringLiteral("No battle group")));
}

// The map as it is used: Go To frames a cell and tells of it, the panel tells of the cell as it
// is after an apply and an undo, the highlight clears by its button and by Escape, the zoom
// keeps the cell under the pointer, and the panel does not grow with its text.
void tst_Encounters::theMapFollowsTheUser()
{
    auto* map = qobject_cast<frmEncounterMap*>(open("encounter_map"));
    QVERIFY(map);
    EncounterMapView* view = map->view();
    auto* info = control<QLabel>("lblCell");
    // Taken before any cell is shown, so that later texts, however long, can be measured against
    // it.
    const int infoHeight = info->height();
    const int cell = 20 * 128 + 10; // encounter group 1
    // Sends the signal a Go To ends in, without its dialog.
    emit m_desktop->desktop->imageEvents()->recordRequested(QStringLiteral("encounter_map"), cell,
                                                            {});
    QCOMPARE(view->markedCell(), cell);
    QVERIFY2(info->text().contains(QStringLiteral("Encounter group 1")), qPrintable(info->text()));

    // Painted and applied, then undone and redone: the panel follows the image.
    control<QComboBox>("cbPaintGroup")->setCurrentIndex(5);
    control<QCheckBox>("chkPaint")->setChecked(true);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->centreOf(cell));
    click("cmdApply");
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    control<QCheckBox>("chkPaint")->setChecked(false);
    // The first number says what to do before the check, the second which group the panel must
    // name: 5 after the apply, 1 after the undo, 5 after the redo.
    for (const auto& [step, group] : {std::pair{0, 5}, std::pair{1, 1}, std::pair{2, 5}}) {
        if (step == 1)
            m_desktop->desktop->undo();
        if (step == 2)
            m_desktop->desktop->redo();
        QVERIFY2(info->text().contains(QStringLiteral("Encounter group %1").arg(group)),
                 qPrintable(info->text()));
        QCOMPARE(info->height(), infoHeight);
    }
    // Gives the cell its group 1 back. With group 5 in place it would no longer count among the
    // two cells expected for enemy 7 below.
    m_desktop->desktop->undo();

    // Where Does It Appear, cleared by the button, then by Escape.
    auto* clear = control<QPushButton>("cmdClearWhere");
    QVERIFY(!clear->isEnabled());
    for (const bool escape : {false, true}) {
        map->showWhere(7);
        QCOMPARE(map->highlighted().size(), std::size_t{2});
        QVERIFY(clear->isEnabled());
        if (escape) {
            // Escape is sent to a control inside the window, not to the map view, since the focus
            // is often in such a box when the user presses it.
            control<QComboBox>("cbZoom")->setFocus();
            QTest::keyClick(control<QComboBox>("cbZoom"), Qt::Key_Escape);
        } else {
            click("cmdClearWhere");
        }
        QVERIFY(map->highlighted().empty());
        QVERIFY(!clear->isEnabled());
    }

    // Ctrl and the wheel over a cell: after each zoom step the same cell is under the pointer.
    auto* scroll = child<QScrollArea>(map, QString());
    QVERIFY(scroll);
    // A third of the way in, not the centre: a zoom that merely kept the centre still would pass
    // there and fails here.
    const QPoint inViewport(scroll->viewport()->width() / 3, scroll->viewport()->height() / 3);
    // The point is fixed in the viewport, while cellAt takes positions in the whole view, so the
    // scroll offsets are added each time.
    const auto underPointer = [&] {
        return view->cellAt(inViewport + QPoint(scroll->horizontalScrollBar()->value(),
                                                scroll->verticalScrollBar()->value()));
    };
    const int pointed = underPointer();
    QVERIFY(pointed >= 0);
    for (const int steps : {1, 1, -1, 1}) {
        // Worked out anew for each step, since the previous zoom has scrolled the view and the
        // same viewport point is now another point in it.
        const QPoint at = view->mapFrom(scroll->viewport(), inViewport);
        // 120 is the angle of one wheel notch; its sign chooses between zooming in and out.
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QCOMPARE(underPointer(), pointed);
    }
    // Three steps in and one out leave the map enlarged, so the checks above did not pass merely
    // because nothing zoomed.
    QVERIFY(view->zoom() > 4);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
}

// File > Save Picture... writes, byte for byte, what tervik-cli map writes at the window's zoom
// and with its highlight; it is on offer only while the map is the window in front.
void tst_Encounters::savePictureWritesWhatTheCommandLineWrites()
{
    auto* save = m_desktop->desktop->findChild<QAction*>(QStringLiteral("mnuSavePicture"));
    QVERIFY(save);
    QVERIFY(!save->isEnabled());
    auto* map = qobject_cast<frmEncounterMap*>(open("encounter_map"));
    QVERIFY(map);
    QVERIFY(save->isEnabled());
    TemporaryFolder folder;
    const std::string image = m_fixture->image.path();
    struct Case
    {
        int zoomIndex;
        // 0 stands for no highlight; the command line is then run without its enemy option.
        int enemy;
    };
    int n = 0;
    for (const Case& c : {Case{3, 0}, Case{0, 7}, Case{5, 0}}) {
        control<QComboBox>("cbZoom")->setCurrentIndex(c.zoomIndex);
        map->showWhere(c.enemy);
        const std::string mine = folder.path() + "/window" + std::to_string(n) + ".png";
        const std::string theirs = folder.path() + "/cli" + std::to_string(n) + ".png";
        ++n;
        // The file dialog is answered from this queue, so the name must be there before the action
        // is triggered.
        m_desktop->prompts.files.enqueue(QString::fromStdString(mine));
        save->trigger();
        QVERIFY2(m_desktop->prompts.errors.isEmpty(),
                 qPrintable(m_desktop->prompts.errors.join(QLatin1Char(10))));
        // The scale comes from the view, not from the chooser's index. This string and the next
        // need names of their own because args holds only pointers into them.
        const std::string scale = std::to_string(map->view()->zoom());
        const std::string enemy = std::to_string(c.enemy);
        std::vector<const char*> args{"map",          image.c_str(), "--output",
                                      theirs.c_str(), "--scale",     scale.c_str()};
        if (c.enemy != 0) {
            args.push_back("--enemy");
            args.push_back(enemy.c_str());
        }
        const Ran ran = runCli(args);
        QCOMPARE(ran.status, 0);
        QVERIFY(readFile(mine) == readFile(theirs));
        // Rules out a match between two files that are both missing or empty.
        QVERIFY(!readFile(mine).empty());
    }
    // Never over the image itself.
    const std::vector<Byte> before = m_fixture->image.bytes();
    // Names the open image as the target of the picture: it must be refused with one error and the
    // image left as it was.
    m_desktop->prompts.files.enqueue(QString::fromStdString(image));
    save->trigger();
    QCOMPARE(m_desktop->prompts.errors.size(), qsizetype{1});
    QVERIFY(m_fixture->image.bytes() == before);
    // Another window in front: not on offer.
    m_desktop->openEditor(QStringLiteral("root|psi"));
    QVERIFY(!save->isEnabled());
}

// Tab leaves an entry grid at its last cell and Shift+Tab at its first; from the window's first
// control Tab reaches Apply, in both windows that hold a grid.
void tst_Encounters::tabLeavesTheEntryGridForApply()
{
    for (const char* key : {"battle_groups", "encounter_groups"}) {
        open(key);
        // Keyboard focus moves only in an active window, so the test waits for that before it
        // sends keys.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window->window()));
        auto* apply = control<QPushButton>("cmdApply");
        QTableWidget* grid = m_window->findChild<QTableWidget*>();
        QVERIFY2(grid, key);
        // With the table's own Tab handling on, Tab would go from cell to cell and wrap round,
        // never leaving the grid.
        QVERIFY2(!grid->tabKeyNavigation(), key);
        // Four rows in sight at least.
        QVERIFY2(grid->rowCount() > 0, key);
        QVERIFY2(grid->viewport()->height() >= 4 * grid->rowHeight(0), key);
        // Forward from the chooser at the top: through the grid's cells, out of it, to Apply.
        QWidget* first = m_window->findChild<QComboBox*>(
            QLatin1String(std::string_view(key) == "battle_groups" ? "cbGroup" : "cbEncounter"));
        QVERIFY2(first, key);
        first->setFocus(Qt::TabFocusReason);
        QVERIFY2(first->hasFocus(), key);
        bool reached = false;
        bool inGrid = false;
        bool leftGrid = false;
        // The limit turns a focus chain that goes in circles into a failed check instead of an
        // endless loop.
        for (int press = 0; press < 80 && !reached; ++press) {
            // The key goes to whatever has the focus now, which changes with each press.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            const bool here = grid->isAncestorOf(now);
            // Computed before inGrid is updated, so it turns true only when an earlier press was
            // in the grid and this one is not. Reaching Apply by a path that skips the grid fails
            // the check below.
            leftGrid = leftGrid || (inGrid && !here);
            inGrid = inGrid || here;
            reached = now == apply;
        }
        QVERIFY2(leftGrid && reached, key);
        // Backward from Apply: into the grid and out of it again.
        inGrid = false;
        bool pastGrid = false;
        // Starts from Apply, where the loop above left the focus.
        for (int press = 0; press < 60 && !pastGrid; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QWidget* now = QApplication::focusWidget();
            const bool here = grid->isAncestorOf(now);
            pastGrid = inGrid && !here;
            inGrid = inGrid || here;
        }
        QVERIFY2(pastGrid, key);
    }
}

// File > Import Tables... with a member list: the changes are shown, written as one step, and
// the open window follows the import and its undo; File > Export Tables... writes the sets.
void tst_Encounters::importAndExportThroughTheProgram()
{
    open("battle_groups");
    control<QComboBox>("cbGroup")->setCurrentIndex(1);
    const std::vector<Byte> original = m_fixture->image.bytes();
    TemporaryFolder folder;
    const QString json = QString::fromStdString(folder.path()) + QStringLiteral("/members.json");
    {
        // The inner block closes the file, which flushes it, before the import reads it.
        QFile file(json);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"tables": {"battle_members": [{"group": 1, "members": [)"
                   R"({"count": 3, "enemy": 5}]}]}})");
    }
    m_desktop->prompts.files.enqueue(json);
    // Agrees in advance to the changes the import shows before it writes.
    m_desktop->prompts.answerYes = true;
    m_desktop->desktop->importTables();
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char(10))));
    // One line for the one changed group: the set, the group's number and new content, then the
    // old members and the new ones. Nothing else in the image may be listed.
    QCOMPARE(m_desktop->prompts.shownChanges,
             QStringList{QStringLiteral("battle_members 1 \"3 x Insane Cultist\": members 2 x "
                                        "Spiteful Crow, enemy 8, 3 x enemy 9, enemy 230 -> 3 x "
                                        "Insane Cultist")});
    // 3 x enemy 5 and the end mark, written at the start of the room the four entries had.
    QCOMPARE(m_fixture->image.bytesAt(EncounterFixture::at(m_fixture->list1), 4),
             (std::vector<Byte>{3, 5, 0, 0xFF}));
    // The group was not picked again, so the form must have followed the import by itself.
    QCOMPARE(control<QTableWidget>("grdMembers")->rowCount(), 1);
    QCOMPARE(control<QComboBox>("cbGroup")->itemText(1), QStringLiteral("001: 3 x Insane Cultist"));
    m_desktop->desktop->undo();
    QVERIFY(m_fixture->image.bytes() == original);
    QCOMPARE(control<QTableWidget>("grdMembers")->rowCount(), 4);

    // Every table's JSON holds the sets; a CSV of one set when chosen.
    const QString all = QString::fromStdString(folder.path()) + QStringLiteral("/all.json");
    m_desktop->prompts.files.enqueue(all);
    m_desktop->desktop->exportTables();
    QFile exported(all);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QByteArray text = exported.readAll();
    // The quotes are part of the search, so a name must appear as a JSON string and not inside a
    // longer word.
    for (const char* set : {"\"battle_members\"", "\"encounter_groups\"", "\"encounter_map\""})
        QVERIFY2(text.contains(set), set);
    const QString csv = QString::fromStdString(folder.path()) + QStringLiteral("/map.csv");
    m_desktop->prompts.files.enqueue(csv);
    // The sets come after the plain tables among the choices, so this index lies past the last
    // table and picks the encounter map.
    m_desktop->prompts.tableAnswer = static_cast<int>(tables::allTables().size()) + 2;
    m_desktop->desktop->exportTables();
    QFile map(csv);
    QVERIFY(map.open(QIODevice::ReadOnly));
    // One line for each of the map's 160 rows and no heading line.
    QCOMPARE(map.readAll().count('\n'), 160);
}

// Supplies main with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(tst_Encounters)
#include "tst_encounters.moc"
