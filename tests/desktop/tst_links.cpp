/*
 * Runs a whole desktop on a freshly prepared image for each test and checks the links between
 * records through the widgets a user would touch. The links to item 5 are written into the image
 * before the desktop opens it, so the expected lists and counts follow from those writes. A test
 * then opens editor windows by key, picks records in their choosers, and reads the use list back
 * as plain text. Changes made in one window are expected to show in another straight away, with no
 * reselecting. The last two tests also switch on a stored setting, which they remove again at
 * their end.
 */
#include "core/tables/field.h"
#include "editors/items/frm_items.h"
#include "encounter_fixture.h"
#include "session/image_events.h"
#include "window_test.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace tervik;
using namespace tervik::testing;

// Used By, Go To and Unused only, driven through the windows on an image with known links:
// item 5 dropped by enemies 2 and 3, sold in store 4, held in a starting inventory.
class tst_Links : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test slot and cleanup after it, so no test sees the edits or
    // windows of another.
    void init();
    void cleanup();
    void usedByListsEveryUseAndOpensIt();
    void goToOpensTheRecordAFieldPointsAt();
    void theListsFollowAnApplyAndItsUndo();
    void unusedOnlyHidesTheItemsSomethingUses();
    void theTableWindowHasItsUsedByToo();
    void theEncounterWindowsLinkBothWays();
    void thePanelShowsTheRecordOnShow();
    void aWindowOpenedWithThePanelHasRoomForBoth();

private:
    // Changes one field of one record in the image; number counts as the table itself does, from
    // its own first number.
    void put(const char* table, int number, const char* field, std::uint32_t value);
    QStringList rows(QWidget* window) const;
    QTreeWidgetItem* row(QWidget* window, const QString& text) const;

    // Owns the image file that the desktop opens, so it has to outlive m_desktop.
    std::unique_ptr<EncounterFixture> m_fixture;
    std::unique_ptr<DesktopFixture> m_desktop;
};

// Reads the whole record, sets the field in that copy and writes the record back, so the
// neighbouring fields keep their bytes. The table name must be one that findTable knows, because
// its result is dereferenced at once.
void tst_Links::put(const char* table, int number, const char* field, std::uint32_t value)
{
    const tables::TableDescription& t = *tables::findTable(table);
    std::vector<Byte> record = m_fixture->image.bytesAt(t.recordPosition(number), t.recordSize);
    t.field(field).setValue(record, value);
    m_fixture->image.put(t.recordPosition(number), record);
}

void tst_Links::init()
{
    m_fixture = std::make_unique<EncounterFixture>();
    // These four writes carry the expectations below: three using tables and four uses give seven
    // rows in item 5's list, and the "used in 4 places" of an apply. Adding a link here changes
    // those numbers.
    put("enemies", 2, "item", 5);
    put("enemies", 3, "item", 5);
    put("stores", 4, "slot_2", 5);
    put("initial_stats", 1, "items_3", 5);
    // Made after the writes, so that the file it opens already holds the links.
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(m_fixture->image));
    // A failure here makes Qt Test skip the test slot, so the tests can rely on an open image.
    QVERIFY(m_desktop->desktop->isImageOpen());
}

void tst_Links::cleanup()
{
    // The desktop goes first, while the image it has open still exists.
    m_desktop.reset();
    m_fixture.reset();
}

// Every row of a window's Used By list, the groups with their counts and then their uses.
QStringList tst_Links::rows(QWidget* window) const
{
    // Groups are added as they stand and uses get two leading spaces, which keeps the levels apart
    // in a flat list. A record without uses gives one row with the message, not an empty result;
    // an empty result means the window has no such list or the list has no rows.
    QStringList out;
    auto* list = child<QTreeWidget>(window, QStringLiteral("lstUsedBy"));
    for (int g = 0; list && g < list->topLevelItemCount(); ++g) {
        out.append(list->topLevelItem(g)->text(0));
        for (int r = 0; r < list->topLevelItem(g)->childCount(); ++r)
            out.append(QStringLiteral("  ") + list->topLevelItem(g)->child(r)->text(0));
    }
    return out;
}

// Finds a row at either level by its exact text, without the indent that rows() adds, and gives
// the first match or null. The tree owns the item, so look it up again after the list has changed.
QTreeWidgetItem* tst_Links::row(QWidget* window, const QString& text) const
{
    auto* list = child<QTreeWidget>(window, QStringLiteral("lstUsedBy"));
    const QList<QTreeWidgetItem*> found = list->findItems(text, Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

void tst_Links::usedByListsEveryUseAndOpensIt()
{
    QWidget* items = m_desktop->openEditor(QStringLiteral("root|items"));
    QVERIFY(items);
    auto* button = child<QPushButton>(items, QStringLiteral("cmdUsedBy"));
    QVERIFY(button);
    // The list exists from the start and is merely hidden, which is why it can be found before the
    // button is clicked.
    QVERIFY(!child<QTreeWidget>(items, QStringLiteral("lstUsedBy"))->isVisible());
    button->click();
    QVERIFY(child<QTreeWidget>(items, QStringLiteral("lstUsedBy"))->isVisible());
    child<QComboBox>(items, QStringLiteral("cbItem"))->setCurrentIndex(4); // item 5
    QCOMPARE(rows(items),
             (QStringList{QStringLiteral("Enemies (2)"), QStringLiteral("  Enemies 2: Item"),
                          QStringLiteral("  Enemies 3: Item"), QStringLiteral("Stores (1)"),
                          QStringLiteral("  Stores 4 Onett Burger Shop: Slot 2"),
                          QStringLiteral("Starting Stats (1)"),
                          QStringLiteral("  Starting Stats 1 Ness: Items 3")}));
    // Item 6: nothing uses it.
    child<QComboBox>(items, QStringLiteral("cbItem"))->setCurrentIndex(5);
    // The message is a top-level row of its own, so it comes back without an indent.
    QCOMPARE(rows(items), QStringList{QStringLiteral("Nothing uses this record.")});
    child<QComboBox>(items, QStringLiteral("cbItem"))->setCurrentIndex(4);
    // A double click (itemActivated) opens the enemy editor on enemy 2, the focus on its item.
    QTreeWidgetItem* use = row(items, QStringLiteral("Enemies 2: Item"));
    // Looked up after the chooser is back on item 5; item 6's list has no such row.
    QVERIFY(use);
    auto* list = child<QTreeWidget>(items, QStringLiteral("lstUsedBy"));
    // Emitting the signal stands in for the double click and needs no mouse position. The enemy
    // window is expected to be there as soon as this returns.
    emit list->itemActivated(use, 0);
    QWidget* enemies = m_desktop->desktop->editorWindow(QStringLiteral("root|enemies"));
    QVERIFY(enemies);
    QCOMPARE(child<QComboBox>(enemies, QStringLiteral("cbEnemy"))->currentIndex(), 1);
    // Opening a use leads to the field that holds the link, not just to its record.
    QCOMPARE(QApplication::focusWidget(), child<QComboBox>(enemies, QStringLiteral("cbItem")));
}

void tst_Links::goToOpensTheRecordAFieldPointsAt()
{
    QWidget* enemies = m_desktop->openEditor(QStringLiteral("root|enemies"));
    child<QComboBox>(enemies, QStringLiteral("cbEnemy"))->setCurrentIndex(1); // enemy 2
    auto* item = child<QComboBox>(enemies, QStringLiteral("cbItem"));
    auto* goTo = item->findChild<QAction*>(QStringLiteral("cbItem_goTo"));
    QVERIFY(goTo);
    QVERIFY(goTo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Return)));
    // Ctrl+Enter in the field.
    m_desktop->desktop->activateWindow();
    // Qt matches widget and window shortcuts against the active window and the focus, so both are
    // set before the key is sent.
    item->setFocus();
    QTest::keyClick(item, Qt::Key_Return, Qt::ControlModifier);
    QWidget* items = m_desktop->desktop->editorWindow(QStringLiteral("root|items"));
    QVERIFY(items);
    // The item window's chooser starts at item 1, so item 5 is row 4.
    QCOMPARE(child<QComboBox>(items, QStringLiteral("cbItem"))->currentIndex(), 4);
    // Go To follows what the field shows, applied or not; "Nothing" goes nowhere.
    item->setCurrentIndex(9);
    // The two choosers count differently: the enemy's item field has "Nothing" in row 0, so its
    // row 9 is item 9, while the item window shows item 9 in row 8.
    goTo->trigger();
    QCOMPARE(child<QComboBox>(items, QStringLiteral("cbItem"))->currentIndex(), 8);
    item->setCurrentIndex(0);
    goTo->trigger();
    // Still row 8 from the jump before, which shows that "Nothing" left the item window alone.
    QCOMPARE(child<QComboBox>(items, QStringLiteral("cbItem"))->currentIndex(), 8);
    // A store's slot.
    QWidget* stores = m_desktop->openEditor(QStringLiteral("root|stores"));
    // Takes the row from the table's first number, so the test makes no assumption about where
    // stores start counting.
    child<QComboBox>(stores, QStringLiteral("cmbstores"))
        ->setCurrentIndex(4 - tables::storeTable().firstNumber);
    // Slot 2 of store 4 was set to item 5 in init. The item window stands on row 8 until now, so
    // arriving at row 4 proves the jump.
    child<QComboBox>(stores, QStringLiteral("cmbitem2"))
        ->findChild<QAction*>(QStringLiteral("cmbitem2_goTo"))
        ->trigger();
    QCOMPARE(child<QComboBox>(items, QStringLiteral("cbItem"))->currentIndex(), 4);
    // Nothing links to a store, and the store editor's list says so; its window, of a fixed
    // size, grows by the panel.
    const int height = stores->parentWidget()->height();
    // The height was taken before this click, and from the parent widget, since that is what has
    // to grow around the editor.
    child<QPushButton>(stores, QStringLiteral("cmdUsedBy"))->click();
    QCOMPARE(rows(stores), QStringList{QStringLiteral("Nothing uses this record.")});
    QVERIFY(stores->parentWidget()->height() > height);
}

void tst_Links::theListsFollowAnApplyAndItsUndo()
{
    QWidget* items = m_desktop->openEditor(QStringLiteral("root|items"));
    child<QPushButton>(items, QStringLiteral("cmdUsedBy"))->click();
    child<QComboBox>(items, QStringLiteral("cbItem"))->setCurrentIndex(4);
    // An apply of item 5 says how far it reaches.
    child<QLineEdit>(items, QStringLiteral("txtCost"))->setText(QStringLiteral("77"));
    // A new cost touches no link, so the count stays at init's two enemies, one store and one
    // starting inventory: 4.
    QTest::mouseClick(child<QPushButton>(items, QStringLiteral("cmdApply")), Qt::LeftButton);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    QVERIFY2(m_desktop->desktop->statusBar()->currentMessage().endsWith(
                 QStringLiteral("; used in 4 places")),
             qPrintable(m_desktop->desktop->statusBar()->currentMessage()));
    // Enemy 2's drop moves from item 5 to item 6: item 5's list follows at once.
    QWidget* enemies = m_desktop->openEditor(QStringLiteral("root|enemies"));
    child<QComboBox>(enemies, QStringLiteral("cbEnemy"))->setCurrentIndex(1);
    // Row 6 is item 6 here, because row 0 is "Nothing"; in the item window the same item is row 5.
    child<QComboBox>(enemies, QStringLiteral("cbItem"))->setCurrentIndex(6);
    QTest::mouseClick(child<QPushButton>(enemies, QStringLiteral("cmdApply")), Qt::LeftButton);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    // The item window was not touched since the apply, so the lower count shows that its list
    // refreshed itself.
    QCOMPARE(rows(items).front(), QStringLiteral("Enemies (1)"));
    QVERIFY(!row(items, QStringLiteral("Enemies 2: Item")));
    child<QComboBox>(items, QStringLiteral("cbItem"))->setCurrentIndex(5); // item 6
    QCOMPARE(rows(items),
             (QStringList{QStringLiteral("Enemies (1)"), QStringLiteral("  Enemies 2: Item")}));
    // Takes back the latest step, the enemy's drop, while item 6 is on show: its list empties
    // without a new pick, and item 5 has both enemies again.
    m_desktop->desktop->undo();
    QCOMPARE(rows(items), QStringList{QStringLiteral("Nothing uses this record.")});
    child<QComboBox>(items, QStringLiteral("cbItem"))->setCurrentIndex(4);
    QCOMPARE(rows(items).front(), QStringLiteral("Enemies (2)"));
}

void tst_Links::unusedOnlyHidesTheItemsSomethingUses()
{
    QWidget* items = m_desktop->openEditor(QStringLiteral("root|items"));
    auto* chooser = child<QComboBox>(items, QStringLiteral("cbItem"));
    // The filter hides rows in the popup's view and leaves them in the model, so a row number
    // still means the same item. Hidden rows can be asked for on QListView, hence the cast.
    auto* view = qobject_cast<QListView*>(chooser->view());
    auto* unused = child<QCheckBox>(items, QStringLiteral("chkUnused"));
    QVERIFY(unused);
    unused->setChecked(true);
    QVERIFY(view->isRowHidden(4)); // item 5
    QVERIFY(!view->isRowHidden(5));
    int hidden = 0;
    for (int r = 0; r < chooser->count(); ++r)
        hidden += view->isRowHidden(r) ? 1 : 0;
    // Of the items in the chooser, item 5 alone has uses in this image; a link to another item
    // added in init would raise this number.
    QCOMPARE(hidden, 1);
    unused->setChecked(false);
    QVERIFY(!view->isRowHidden(4));
}

void tst_Links::theTableWindowHasItsUsedByToo()
{
    m_desktop->desktop->openTable(QStringLiteral("items"));
    QWidget* table = m_desktop->desktop->editorWindow(QStringLiteral("table|items"));
    QVERIFY(table);
    child<QPushButton>(table, QStringLiteral("cmdUsedBy"))->click();
    auto* view = table->findChild<QTableView*>();
    // Row 4 is item 5 in the table window too.
    view->setCurrentIndex(view->model()->index(4, 1));
    // The same list as in the item editor: three group rows and four uses.
    QCOMPARE(rows(table).size(), 7);
    // A table nothing links to has no Used By.
    m_desktop->desktop->openTable(QStringLiteral("exp_table"));
    QWidget* experience = m_desktop->desktop->editorWindow(QStringLiteral("table|exp_table"));
    QVERIFY(experience);
    QVERIFY(!child<QPushButton>(experience, QStringLiteral("cmdUsedBy")));
}

// Battle group 1 is used by encounter group 1 and owns its backgrounds; its first member is
// enemy 7, which Go To opens.
void tst_Links::theEncounterWindowsLinkBothWays()
{
    QWidget* groups = m_desktop->openEditor(QStringLiteral("root|encounters|battle_groups"));
    QVERIFY(groups);
    child<QPushButton>(groups, QStringLiteral("cmdUsedBy"))->click();
    // Battle groups count from 0, so group 1 is row 1, unlike enemies and items, whose number is
    // one more than their row.
    child<QComboBox>(groups, QStringLiteral("cbGroup"))->setCurrentIndex(1);
    // The backgrounds count as a use although no field is named for them; the row says "the
    // record" instead.
    QCOMPARE(rows(groups), (QStringList{QStringLiteral("Battle Backgrounds (1)"),
                                        QStringLiteral("  Battle Backgrounds 1: the record"),
                                        QStringLiteral("Encounter Groups (1)"),
                                        QStringLiteral("  Encounter Groups 1: List A")}));
    emit child<QTreeWidget>(groups, QStringLiteral("lstUsedBy"))
        ->itemActivated(row(groups, QStringLiteral("Encounter Groups 1: List A")), 0);
    QWidget* encounter =
        m_desktop->desktop->editorWindow(QStringLiteral("root|encounters|encounter_groups"));
    QVERIFY(encounter);
    QCOMPARE(child<QComboBox>(encounter, QStringLiteral("cbEncounter"))->currentIndex(), 1);
    // Go To from a list entry to its battle group, and from a member to its enemy.
    child<QComboBox>(encounter, QStringLiteral("cbBattleGroupA_1"))
        ->findChild<QAction*>(QStringLiteral("cbBattleGroupA_1_goTo"))
        ->trigger();
    // The entry holds battle group 2, and the group window that was already open moves to it.
    QCOMPARE(child<QComboBox>(groups, QStringLiteral("cbGroup"))->currentIndex(), 2);
    // The jump left the window on group 2, but enemy 7 is the first member of group 1.
    child<QComboBox>(groups, QStringLiteral("cbGroup"))->setCurrentIndex(1);
    child<QComboBox>(groups, QStringLiteral("cbMember_0"))
        ->findChild<QAction*>(QStringLiteral("cbMember_0_goTo"))
        ->trigger();
    QWidget* enemies = m_desktop->desktop->editorWindow(QStringLiteral("root|enemies"));
    QVERIFY(enemies);
    QCOMPARE(child<QComboBox>(enemies, QStringLiteral("cbEnemy"))->currentIndex(), 6);
}

// With the panel on when a window opens, it lists the record on show at once, and follows every
// pick and Go To: the heading counts the uses of the record the form shows, never the one before.
void tst_Links::thePanelShowsTheRecordOnShow()
{
    // Set before a window opens, because the panel has to be there from the start without a click
    // on the button.
    QSettings().setValue(QStringLiteral("usedBy/shown"), true);
    // Expected counts come from the index itself, so this test holds whatever links the image has.
    const links::LinkIndex& index = m_desktop->desktop->imageEvents()->links();
    const auto heading = [](QWidget* window) {
        return child<QTreeWidget>(window, QStringLiteral("lstUsedBy"))->headerItem()->text(0);
    };
    // The singular is for exactly one use; zero reads "Used in 0 places".
    const auto usedIn = [](std::size_t count) {
        return count == 1 ? QStringLiteral("Used in 1 place")
                          : QStringLiteral("Used in %1 places").arg(count);
    };
    QWidget* enemies = m_desktop->openEditor(QStringLiteral("root|enemies"));
    QVERIFY(enemies);
    // Nothing has been picked yet: the window opens on enemy 1, and the heading must already count
    // that record.
    QCOMPARE(heading(enemies), usedIn(index.countOf("enemies", 1)));
    QVERIFY(!rows(enemies).isEmpty());
    auto* chooser = child<QComboBox>(enemies, QStringLiteral("cbEnemy"));
    // Enemy 7 comes round twice, the second time after other records were shown, so a heading left
    // over from an earlier pick would be caught wherever the counts differ.
    for (const int enemy : {7, 5, 2, 7}) {
        chooser->setCurrentIndex(enemy - 1);
        QCOMPARE(heading(enemies), usedIn(index.countOf("enemies", enemy)));
    }
    // Requests the record through the image's events, not the chooser; the open window must
    // follow, with enemy 9 in row 8.
    emit m_desktop->desktop->imageEvents()->recordRequested(QStringLiteral("enemies"), 9, {});
    QCOMPARE(chooser->currentIndex(), 8);
    QCOMPARE(heading(enemies), usedIn(index.countOf("enemies", 9)));
    // Window key, table name and the number of the record first on show. The table name can differ
    // from the key, and battle groups start at 0 where items and stores start at 1.
    for (const auto& [key, table, number] :
         {std::tuple{"root|items", "items", 1}, std::tuple{"root|stores", "stores", 1},
          std::tuple{"root|encounters|battle_groups", "battle_entries", 0}}) {
        QWidget* window = m_desktop->openEditor(QString::fromLatin1(key));
        QVERIFY(window);
        const std::size_t count = index.countOf(table, number);
        QCOMPARE(heading(window), usedIn(count));
        if (count == 0)
            QCOMPARE(rows(window), QStringList{QStringLiteral("Nothing uses this record.")});
        else
            QVERIFY(!rows(window).isEmpty());
    }
    // Stored settings outlive the desktop, so the key is removed to let later tests open their
    // windows without the panel.
    QSettings().remove(QStringLiteral("usedBy/shown"));
}

// Items and Stores opened with the panel on: every control has the room it asks for, also when
// the window opens through Go To.
void tst_Links::aWindowOpenedWithThePanelHasRoomForBoth()
{
    QSettings().setValue(QStringLiteral("usedBy/shown"), true);
    QWidget* items = m_desktop->openEditor(QStringLiteral("root|items"));
    // Items opened by its key and Stores opens by a record request, so both ways of opening a
    // window are measured.
    emit m_desktop->desktop->imageEvents()->recordRequested(QStringLiteral("stores"), 4, {});
    QWidget* stores = m_desktop->desktop->editorWindow(QStringLiteral("root|stores"));
    for (QWidget* window : {items, stores}) {
        QVERIFY(window);
        // The search goes through all levels, so the panel's own button is measured along with the
        // form's controls.
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (!control->isVisible() ||
                !(qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
                  qobject_cast<QCheckBox*>(control) || qobject_cast<QPushButton*>(control)))
                continue;
            // A window that did not grow for the panel would squeeze its controls below their
            // minimum hint; the message names the control and its height.
            QVERIFY2(control->height() >= control->minimumSizeHint().height(),
                     qPrintable(control->objectName() +
                                QStringLiteral(" is %1 pixels tall").arg(control->height())));
        }
        QVERIFY(child<QTreeWidget>(window, QStringLiteral("lstUsedBy"))->isVisible());
    }
    QVERIFY(child<QCheckBox>(items, QStringLiteral("chkUnused"))->isVisible());
    QSettings().remove(QStringLiteral("usedBy/shown"));
}

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_Links)
#include "tst_links.moc"
