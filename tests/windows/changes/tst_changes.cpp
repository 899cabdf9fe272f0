/*
 * Compares an open image with a reference file through the desktop's menu and checks the list of
 * differences that appears. Before each test, init() writes two images that are alike but for
 * seven planted changes and opens the changed one; compare() then chooses the other as the
 * reference. The tests check the rows against the command's output, follow a double-click into the
 * matching editor, and check when the list is renewed and when no window opens.
 */
#include "cli/commands.h"
#include "window_test.h"
#include "windows/changes/frm_changes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <sstream>

using namespace tervik;
using namespace tervik::testing;

class tst_Changes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void compareIsOnlyThereWithAnImageOpen();
    void showsTheSameRowsAsTheCommand();
    void doubleClickOpensTheEditorOnTheRecord_data();
    void doubleClickOpensTheEditorOnTheRecord();
    void refreshComparesAfresh();
    void aRefusedReferenceOpensNoWindow();

private:
    QTreeWidget* list() const;
    void compare();

    // Destroyed in reverse order of declaration, so the desktop goes before the images it works
    // on.
    std::unique_ptr<TestImage> m_reference;
    std::unique_ptr<TestImage> m_image;
    std::unique_ptr<DesktopFixture> m_desktop;
};

void tst_Changes::init()
{
    m_reference = std::make_unique<TestImage>();
    m_image = std::make_unique<TestImage>();
    // Both images get the same names, so names add no differences of their own and the rows can
    // show them. Enemy numbers start at 1 but e at 0: enemy 5 is at 1415144 + 94 * 4.
    for (TestImage* image : {m_reference.get(), m_image.get()}) {
        for (int e = 0; e < 230; ++e)
            image->putName(RomPosition(1415144 + 94 * e + 1), "Enemy" + std::to_string(e + 1));
        for (int k = 1; k <= 253; ++k)
            image->putName(RomPosition(1397249 + 39 * k), "Item" + std::to_string(k));
    }
    m_image->put(RomPosition(1415144 + 94 * 4 + 33), {120});     // enemy 5 hp
    m_image->put(RomPosition(1415144 + 94 * 6 + 92), {3});       // enemy 7 max_call
    m_image->put(RomPosition(1415144 + 94 * 8 + 55), {4});       // enemy 9 music
    // Low byte first: 0xE8, 3 is 0x03E8, or 1000.
    m_image->put(RomPosition(1397249 + 39 * 3 + 26), {0xE8, 3}); // item 3 cost
    m_image->put(RomPosition(1407162 + 7 * 2 + 1), {5});         // store 3 slot 2
    m_image->put(RomPosition(1412987 + 25 * 4), {0x71});         // psi 5 name
    // These two bytes are the source of the "2 bytes differ" that showsTheSameRowsAsTheCommand()
    // expects.
    m_image->put(RomPosition(900), {1, 1});                      // outside the tables
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(*m_image));
}

void tst_Changes::cleanup()
{
    m_desktop.reset();
    m_image.reset();
    m_reference.reset();
}

// Null while no changes window is open, because child() turns a null window into a null result.
QTreeWidget* tst_Changes::list() const
{
    return child<QTreeWidget>(m_desktop->desktop->changesWindow(), QStringLiteral("lstChanges"));
}

void tst_Changes::compare()
{
    // The answer is queued first: the menu action asks for the file while trigger() runs.
    m_desktop->prompts.files.enqueue(qPath(*m_reference));
    m_desktop->desktop->findChild<QAction*>(QStringLiteral("mnuCompare"))->trigger();
}

void tst_Changes::compareIsOnlyThereWithAnImageOpen()
{
    auto* action = m_desktop->desktop->findChild<QAction*>(QStringLiteral("mnuCompare"));
    QCOMPARE(action->text(), QStringLiteral("Compare With..."));
    QVERIFY(action->isEnabled());
    compare();
    QVERIFY(m_desktop->desktop->changesWindow());
    QCOMPARE(m_desktop->desktop->changesWindow()->windowTitle(),
             QStringLiteral("Changes from image.smc"));
    // Closing the image must take the comparison with it, since its rows describe that image.
    m_desktop->desktop->closeRom();
    QVERIFY(!action->isEnabled());
    QVERIFY(!m_desktop->desktop->changesWindow());
}

void tst_Changes::showsTheSameRowsAsTheCommand()
{
    compare();
    QTreeWidget* rows = list();
    QVERIFY(rows);
    QStringList header;
    for (int c = 0; c < rows->columnCount(); ++c)
        header.append(rows->headerItem()->text(c));
    QCOMPARE(header, QStringList({QStringLiteral("Table"), QStringLiteral("Record"),
                                  QStringLiteral("Field"), QStringLiteral("Reference"),
                                  QStringLiteral("This Image")}));

    std::ostringstream out;
    std::ostringstream err;
    // With differences present the command returns 1. Its last line counts the bytes outside the
    // tables and is taken off, which leaves one line per row.
    QCOMPARE(cli::diff(m_reference->path(), m_image->path(), false, out, err), 1);
    QStringList expected = QString::fromStdString(out.str()).split(u'\n', Qt::SkipEmptyParts);
    const QString otherBytes = expected.takeLast();
    QCOMPARE(otherBytes, QStringLiteral("2 bytes differ outside the tables"));
    QStringList shown;
    for (int r = 0; r < rows->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = rows->topLevelItem(r);
        const QString record = row->text(1);
        // A record cell such as "5 Enemy5" is cut at the first space into number 5 and name
        // Enemy5; later spaces stay in the name.
        const QString number = record.section(u' ', 0, 0);
        const QString name = record.section(u' ', 1);
        // The roles carry the names the command prints, while the visible cells carry labels such
        // as "Enemies" and "HP", checked further down.
        shown.append(QStringLiteral("%1 %2 \"%3\": %4 %5 -> %6")
                         .arg(row->data(0, frmChanges::TableRole).toString(), number, name,
                              row->data(0, frmChanges::FieldRole).toString(), row->text(3),
                              row->text(4)));
    }
    QCOMPARE(shown, expected);
    QCOMPARE(rows->topLevelItem(0)->text(0), QStringLiteral("Enemies"));
    QCOMPARE(rows->topLevelItem(0)->text(2), QStringLiteral("HP"));
    QCOMPARE(
        child<QLabel>(m_desktop->desktop->changesWindow(), QStringLiteral("lblOtherBytes"))->text(),
        otherBytes);
}

void tst_Changes::doubleClickOpensTheEditorOnTheRecord_data()
{
    QTest::addColumn<QString>("field"); // the row with this field is double-clicked
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("chooser"); // empty for the PSI window
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("page"); // 0 where the editor has no pages
    QTest::addColumn<QString>("focus");
    // Rows of a chooser count from 0, so enemy 5 is row 4. Pages count from 1, which leaves 0 free
    // for editors without pages.
    QTest::newRow("an enemy's Stats field") << "hp"
                                            << "root|enemies"
                                            << "cbEnemy" << 4 << 1 << "txtHP";
    QTest::newRow("an enemy's Actions field") << "max_call"
                                              << "root|enemies"
                                              << "cbActEnemy" << 6 << 2 << "txtMaxCall";
    QTest::newRow("an enemy's Gfx / Sound field") << "music"
                                                  << "root|enemies"
                                                  << "cbGfxEnemies" << 8 << 3 << "cbMusic";
    QTest::newRow("an item") << "cost"
                             << "root|items"
                             << "cbItem" << 2 << 0 << "txtCost";
    QTest::newRow("a store") << "slot_2"
                             << "root|stores"
                             << "cmbstores" << 2 << 0 << "cmbitem2";
    // With no chooser the row value goes unchecked; the record shows in the focused box, whose
    // name ends in 4 for PSI 5.
    QTest::newRow("a PSI name") << "name"
                                << "root|psi"
                                << "" << 4 << 0 << "txtNames_4";
}

void tst_Changes::doubleClickOpensTheEditorOnTheRecord()
{
    QFETCH(QString, field);
    QFETCH(QString, editor);
    QFETCH(QString, chooser);
    QFETCH(int, row);
    QFETCH(int, page);
    QFETCH(QString, focus);
    compare();
    QTreeWidget* rows = list();
    QTreeWidgetItem* item = nullptr;
    // Each field name searched for occurs in one planted change only, so at most one row matches.
    for (int r = 0; r < rows->topLevelItemCount(); ++r) {
        if (rows->topLevelItem(r)->data(0, frmChanges::FieldRole).toString() == field)
            item = rows->topLevelItem(r);
    }
    QVERIFY(item);
    // The rectangle is in viewport coordinates, so the clicks go to the viewport and not to the
    // tree widget.
    const QRect rect = rows->visualItemRect(item);
    // A real double-click: a press and release, then the double-click.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, rect.center());
    QWidget* window = m_desktop->desktop->editorWindow(editor);
    QVERIFY(window);
    if (!chooser.isEmpty())
        QCOMPARE(child<QComboBox>(window, chooser)->currentIndex(), row);
    if (page > 0)
        QCOMPARE(child<QTabWidget>(window, QStringLiteral("strpMain"))->currentIndex(), page - 1);
    // The window is asked for its own focus widget, which does not depend on the window being the
    // active one.
    QCOMPARE(window->focusWidget(), child<QWidget>(window, focus));
    QVERIFY(m_desktop->prompts.errors.isEmpty());
}

void tst_Changes::refreshComparesAfresh()
{
    compare();
    const int before = list()->topLevelItemCount();
    QWidget* window = m_desktop->openEditor(QStringLiteral("root|enemies"));
    // 300 is 0x012C and changes two bytes of one field, yet the list grows by one row only. Enemy
    // 1 sorts before enemy 5, which held the first row until then.
    child<QLineEdit>(window, QStringLiteral("txtHP"))->setText(QStringLiteral("300"));
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    QCOMPARE(list()->topLevelItemCount(), before); // not until asked
    QTest::mouseClick(
        child<QPushButton>(m_desktop->desktop->changesWindow(), QStringLiteral("cmdRefresh")),
        Qt::LeftButton);
    QCOMPARE(list()->topLevelItemCount(), before + 1);
    QCOMPARE(list()->topLevelItem(0)->text(1), QStringLiteral("1 Enemy1"));
    QCOMPARE(list()->topLevelItem(0)->text(4), QStringLiteral("300"));
}

void tst_Changes::aRefusedReferenceOpensNoWindow()
{
    // No file has this name, so reading the reference fails.
    m_desktop->prompts.files.enqueue(qPath(*m_reference) + QStringLiteral(".gone"));
    m_desktop->desktop->findChild<QAction*>(QStringLiteral("mnuCompare"))->trigger();
    QVERIFY(!m_desktop->desktop->changesWindow());
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QVERIFY(m_desktop->prompts.errors.first().contains(QStringLiteral("No such file")));
}

QTEST_MAIN(tst_Changes)
#include "tst_changes.moc"
