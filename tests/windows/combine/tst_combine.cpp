/*
 * Merges two changed copies of one image through the desktop and checks the bytes that come out.
 * init() names m_base in the settings as the clean image and opens m_ours; combine() then offers
 * m_theirs to the menu action. A field changed differently in both copies becomes a conflict,
 * while a field changed in one merges by itself. The tests that open the window compare whole
 * files before and after, so a stray write shows up.
 */
#include "core/history/image_history.h"
#include "core/image/checksum.h"
#include "core/image/image_facts.h"
#include "core/tables/field.h"
#include "session/program_settings.h"
#include "window_test.h"
#include "windows/combine/frm_combine.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace tervik;
using namespace tervik::testing;

namespace {

// The table must exist, since the result of findTable() is dereferenced at once. For enemy 7 and
// hp this gives 1415144 + 94 * 6 + 33 = 1415741.
RomPosition fieldPosition(const char* table, int number, const char* field)
{
    const tables::TableDescription& t = *tables::findTable(table);
    return t.recordPosition(number) + t.field(field).offset;
}

} // namespace

// File > Combine With Another Hack... through its window: the rows, a choice per row, All Ours
// and All Theirs, Apply disabled until every conflict has a choice, one step that undo takes
// back, Cancel writing nothing, a double-click opening the record.
class tst_Combine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theWindowShowsTheMergeAndAppliesOneStep();
    void cancelWritesNothingAndADoubleClickOpensTheRecord();
    void nothingToCombineAndRefusalsOpenNoWindow();

private:
    frmCombine* combine();

    std::unique_ptr<TestImage> m_base;
    std::unique_ptr<TestImage> m_ours;
    std::unique_ptr<TestImage> m_theirs;
    std::unique_ptr<DesktopFixture> m_desktop;
    // Enemy 7's hp and item 2's cost are the two conflicts; the exp and item 3's cost are changed
    // on one side each.
    const RomPosition m_hp = fieldPosition("enemies", 7, "hp");
    const RomPosition m_exp = fieldPosition("enemies", 7, "exp");
    const RomPosition m_cost = fieldPosition("items", 2, "cost");
    const RomPosition m_cost3 = fieldPosition("items", 3, "cost");
};

void tst_Combine::init()
{
    m_base = std::make_unique<TestImage>();
    m_ours = std::make_unique<TestImage>();
    m_theirs = std::make_unique<TestImage>();
    m_ours->put(m_hp, {90, 0});
    m_theirs->put(m_hp, {120, 0});
    m_ours->put(m_cost, {1, 0});
    m_theirs->put(m_cost, {2, 0});
    // Low byte first: 0x2710, or 10000.
    m_ours->put(m_exp, {0x10, 0x27});               // ours alone
    m_theirs->put(m_cost3, {0x64, 0});              // theirs alone
    m_desktop = std::make_unique<DesktopFixture>(); // it starts from no settings
    // Set after the fixture is made, since that starts from no settings and would drop the path.
    programSettings::setCleanImage(qPath(*m_base));
    m_desktop->openThroughMenu(qPath(*m_ours));
    QVERIFY(m_desktop->desktop->isImageOpen());
}

void tst_Combine::cleanup()
{
    m_desktop.reset();
    // The setting is not part of the desktop, so it is cleared by hand and does not name this
    // test's base afterwards.
    programSettings::setCleanImage(QString());
}

// Returns null when the merge was refused or had nothing to add, as no window opens then.
frmCombine* tst_Combine::combine()
{
    m_desktop->prompts.files.enqueue(qPath(*m_theirs));
    m_desktop->desktop->findChild<QAction*>(QStringLiteral("mnuCombine"))->trigger();
    return qobject_cast<frmCombine*>(m_desktop->desktop->combineWindow());
}

void tst_Combine::theWindowShowsTheMergeAndAppliesOneStep()
{
    const std::vector<Byte> before = m_ours->bytes();
    frmCombine* window = combine();
    QVERIFY2(window, qPrintable(m_desktop->prompts.errors.join(QLatin1Char('\n'))));
    auto* summary = child<QLabel>(window, QStringLiteral("lblCombineSummary"));
    auto* conflicts = child<QTreeWidget>(window, QStringLiteral("lstConflicts"));
    auto* merged = child<QTreeWidget>(window, QStringLiteral("lstMerged"));
    auto* apply = child<QPushButton>(window, QStringLiteral("cmdApply"));
    QVERIFY(summary && conflicts && merged && apply);
    // Two conflicts: enemy 7's hp, then item 2's cost. Columns 2 and 3 hold our value and theirs.
    QCOMPARE(conflicts->topLevelItemCount(), 2);
    QVERIFY(conflicts->topLevelItem(0)->text(0).endsWith(QStringLiteral("\": hp")));
    QCOMPARE(conflicts->topLevelItem(0)->text(2), QStringLiteral("90"));
    QCOMPARE(conflicts->topLevelItem(0)->text(3), QStringLiteral("120"));
    QVERIFY2(summary->text().contains(QStringLiteral("2 conflicts have no choice yet")),
             qPrintable(summary->text()));
    QVERIFY(!apply->isEnabled());
    // What merged cleanly, by table, collapsed.
    QCOMPARE(merged->topLevelItemCount(), 2);
    for (int k = 0; k < merged->topLevelItemCount(); ++k)
        QVERIFY(!merged->topLevelItem(k)->isExpanded());

    // One choice: still one open.
    auto* take0 = child<QComboBox>(window, QStringLiteral("cbTake_0"));
    auto* take1 = child<QComboBox>(window, QStringLiteral("cbTake_1"));
    QVERIFY(take0 && take1);
    // -1 means that nothing is chosen; 0 is Ours and 1 is Theirs.
    QCOMPARE(take0->currentIndex(), -1);
    take0->setCurrentIndex(1); // Theirs
    QVERIFY(!apply->isEnabled());
    QVERIFY(summary->text().contains(QStringLiteral("1 conflict has no choice yet")));
    // All Theirs, then All Ours: every row follows.
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdAllTheirs")), Qt::LeftButton);
    QCOMPARE(take1->currentText(), QStringLiteral("Theirs"));
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdAllOurs")), Qt::LeftButton);
    QCOMPARE(take0->currentText(), QStringLiteral("Ours"));
    QCOMPARE(take1->currentText(), QStringLiteral("Ours"));
    QVERIFY(apply->isEnabled());
    // The final choices differ, hp ours and cost theirs, so the result shows that each row is
    // applied on its own.
    take1->setCurrentIndex(1);          // the cost: theirs
    QVERIFY(m_ours->bytes() == before); // nothing until Apply

    QTest::mouseClick(apply, Qt::LeftButton);
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char('\n'))));
    // Ours's HP and experience, theirs's costs, the checksum right; nothing else changed.
    std::vector<Byte> expected = before;
    // The bytes from before already hold our hp and exp, so only the two costs taken from theirs
    // are copied in.
    for (const auto& [at, bytes] : std::vector<std::pair<RomPosition, std::vector<Byte>>>{
             {m_cost, {2, 0}}, {m_cost3, {0x64, 0}}})
        std::copy(bytes.begin(), bytes.end(), expected.begin() + m_ours->offsetOf(at));
    const std::vector<Byte> now = m_ours->bytes();
    // The checksum functions take the game without its 512-byte header, so 512 is added back to
    // index the whole file.
    const std::vector<Byte> game(now.begin() + 512, now.end());
    const auto sums = static_cast<std::size_t>(512 + checksumOffset(game));
    // The four checksum bytes change with the contents, so they are left out here and checked by
    // recomputation below.
    for (std::size_t k = 0; k < now.size(); ++k) {
        if (k >= sums && k < sums + 4)
            continue;
        QVERIFY2(now[k] == expected[k], qPrintable(QString::number(k)));
    }
    QVERIFY(computeChecksum(game, countingHeaderOffset(game)) == storedChecksum(game));
    QVERIFY(!m_desktop->desktop->combineWindow());
    // One step, which undo takes back byte for byte.
    history::ImageHistory* steps = m_desktop->desktop->imageHistory();
    QVERIFY(steps->undoable());
    QCOMPARE(steps->undoable()->what, std::string("merge"));
    m_desktop->desktop->undo();
    QVERIFY(m_ours->bytes() == before);
    // No second step remains, so the merge and its checksum were recorded together.
    QVERIFY(!steps->undoable());
}

void tst_Combine::cancelWritesNothingAndADoubleClickOpensTheRecord()
{
    const std::vector<Byte> before = m_ours->bytes();
    frmCombine* window = combine();
    QVERIFY(window);
    auto* conflicts = child<QTreeWidget>(window, QStringLiteral("lstConflicts"));
    // Raises the signal directly instead of clicking, so the test does not depend on how the
    // platform activates an item.
    emit conflicts->itemActivated(conflicts->topLevelItem(0), 0);
    QWidget* enemies = m_desktop->desktop->editorWindow(QStringLiteral("root|enemies"));
    QVERIFY(enemies);
    // Row 6 is enemy 7, the record of the first conflict.
    QCOMPARE(child<QComboBox>(enemies, QStringLiteral("cbEnemy"))->currentIndex(), 6);
    // The editor shows the new values after the step, as after an import.
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdAllTheirs")), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    // The editor was opened before the merge, so showing 120 proves that it was reloaded.
    QCOMPARE(child<QLineEdit>(enemies, QStringLiteral("txtHP"))->text(), QStringLiteral("120"));
    m_desktop->desktop->undo();
    QVERIFY(m_ours->bytes() == before);

    // Applying closed the first window, so the pointer is taken anew.
    window = combine();
    QVERIFY(window);
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdAllOurs")), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdCancel")), Qt::LeftButton);
    // Lets events posted by the close run before the window is looked for.
    QApplication::processEvents();
    QTest::qWait(0);
    QVERIFY(!m_desktop->desktop->combineWindow());
    QVERIFY(m_ours->bytes() == before);
}

void tst_Combine::nothingToCombineAndRefusalsOpenNoWindow()
{
    // Theirs is ours itself: refused.
    m_desktop->prompts.files.enqueue(qPath(*m_ours));
    m_desktop->desktop->findChild<QAction*>(QStringLiteral("mnuCombine"))->trigger();
    QVERIFY(!m_desktop->desktop->combineWindow());
    // The prompts keep their messages through the whole test, so error counts add up: 1 here, 2 at
    // the end.
    QCOMPARE(m_desktop->prompts.errors.size(), qsizetype{1});
    // Theirs the same as base: nothing to add, said as information.
    m_desktop->prompts.files.enqueue(qPath(*m_base));
    m_desktop->desktop->findChild<QAction*>(QStringLiteral("mnuCombine"))->trigger();
    QVERIFY(!m_desktop->desktop->combineWindow());
    QCOMPARE(m_desktop->prompts.informations.size(), qsizetype{1});
    // Theirs expanded: the open image is never changed in size.
    TestImage expanded(TestImage::Kind::CopierHeader, 512 + 4 * 1024 * 1024);
    // The file has 512 + 4 * 1024 * 1024 = 4194816 bytes, header included.
    m_desktop->prompts.files.enqueue(qPath(expanded));
    m_desktop->desktop->findChild<QAction*>(QStringLiteral("mnuCombine"))->trigger();
    QVERIFY(!m_desktop->desktop->combineWindow());
    QCOMPARE(m_desktop->prompts.errors.size(), qsizetype{2});
    QVERIFY(m_desktop->prompts.errors.last().contains(QStringLiteral("never changed in size")));
}

QTEST_MAIN(tst_Combine)
#include "tst_combine.moc"
