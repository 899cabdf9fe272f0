/*
 * Drives the Present Boxes, map and items windows with clicks and keys and checks both what they
 * show and which bytes of the image they write. Each test starts from its own WorldFixture image,
 * opened through the menu of its own DesktopFixture. open() makes a window the current one in
 * m_window and control() searches that window, so a test that uses two windows has to switch
 * m_window or keep a pointer. Three of the tests copy the bytes first, apply, compare the changed
 * positions, then undo once and expect the copy back.
 */
#include "core/history/image_history.h"
#include "core/tables/field.h"
#include "core/world/npc_placements.h"
#include "editors/encounters/frm_encounter_map.h"
#include "editors/world/frm_present_boxes.h"
#include "window_test.h"
#include "world_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace tervik;
using namespace tervik::testing;

// The World's windows driven by their controls on an image whose people, boxes and placements
// have every shape: Present Boxes, the map's people layer, and where an item is found.
class tst_World : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void presentBoxesListAndFilter();
    void presentBoxesContentsAreOneStep();
    void aMarkerDraggedAndTypedIsApplied();
    void addAndRemoveWithinWhatAListOwns();
    void anItemInABoxIsFoundAndUsed();
    void goToShowsTheBoxOnTheMap();

private:
    // Opens a window by the last part of its tree key and makes it the one control() searches. A
    // window that does not open ends the run, so callers need no null check.
    QWidget* open(const char* key);
    // Looks in m_window alone, so it finds a control of whichever window was opened or assigned
    // last. A missing name ends the run instead of returning null.
    template <typename T> T* control(const char* name) const
    {
        T* widget = child<T>(m_window, QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    [[nodiscard]] std::vector<std::int32_t> changedSince(const std::vector<Byte>& before) const
    {
        return m_fixture->image.changedPositions(before, m_fixture->image.bytes());
    }
    [[nodiscard]] std::vector<int> shownBoxes() const;
    // The index of the marker of an NPC on the map.
    [[nodiscard]] static int markerOf(const frmEncounterMap* map, int npc);
    // A left-button press, a move with the button held, a release: a drag on the view.
    static void drag(QWidget* view, QPoint from, QPoint to);

    std::unique_ptr<WorldFixture> m_fixture;
    std::unique_ptr<DesktopFixture> m_desktop;
    QWidget* m_window = nullptr;
};

void tst_World::init()
{
    m_fixture = std::make_unique<WorldFixture>();
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(m_fixture->image));
    QVERIFY(m_desktop->desktop->isImageOpen());
}

void tst_World::cleanup()
{
    // The desktop goes first, while the image it has open still exists.
    m_desktop.reset();
    m_fixture.reset();
    m_window = nullptr;
}

QWidget* tst_World::open(const char* key)
{
    m_window = m_desktop->openEditor(QStringLiteral("root|world|") + QLatin1String(key));
    if (!m_window)
        qFatal("the window %s did not open", key);
    return m_window;
}

// Rows the filter rejects are hidden, so each row is asked isHidden() and the rest give their NPC
// numbers, in list order.
std::vector<int> tst_World::shownBoxes() const
{
    std::vector<int> shown;
    auto* list = control<QTreeWidget>("lstBoxes");
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        if (!list->topLevelItem(k)->isHidden())
            shown.push_back(list->topLevelItem(k)->text(frmPresentBoxes::NpcColumn).toInt());
    return shown;
}

// The first marker with this NPC number, or -1 if the map shows none. The index holds for the
// present marker list alone, so it is looked up again after a change.
int tst_World::markerOf(const frmEncounterMap* map, int npc)
{
    const auto& all = map->view()->markers();
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k].npc == npc)
            return static_cast<int>(k);
    return -1;
}

void tst_World::drag(QWidget* view, QPoint from, QPoint to)
{
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    // A move has no button that caused it; the held one goes in the button state. Without the left
    // button there, the event would describe a hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
}

void tst_World::presentBoxesListAndFilter()
{
    open("present_boxes");
    auto* list = control<QTreeWidget>("lstBoxes");
    QCOMPARE(list->topLevelItemCount(), 5);
    const QStringList columns = {
        QStringLiteral("11"), QStringLiteral("Bread roll"),
        QStringLiteral("0"),  QStringLiteral("area 1, 456 x 100, near Onett"),
        QStringLiteral("0"),  QStringLiteral("Always")};
    for (int c = 0; c < columns.size(); ++c)
        QCOMPARE(list->topLevelItem(0)->text(c), columns[c]);
    QCOMPARE(list->topLevelItem(1)->text(frmPresentBoxes::HoldsColumn), QStringLiteral("$1,000"));
    QCOMPARE(list->topLevelItem(4)->text(frmPresentBoxes::WhereColumn),
             QStringLiteral("placed nowhere"));
    struct Filter
    {
        int item; // -1 anything, 256 money
        const char* text;
        std::vector<int> shown;
    };
    auto* byItem = control<QComboBox>("cbFilterItem");
    // Item and text both have to match. Item 0 finds no box, the text ignores case, and 65,279 is
    // the largest amount there is room for: stored as 0x100 + amount, it is 0xFFFF.
    const Filter filters[] = {
        {-1, "", {11, 12, 14, 15, 16}}, {5, "", {11, 16}},
        {256, "", {12, 14, 15}},        {0, "", {}},
        {-1, "nowhere", {16}},          {-1, "AREA 33", {12, 14}},
        {256, "65,279", {14}},
    };
    for (const Filter& f : filters) {
        // findData goes by the number kept with the row, not by the row or its label. Both filters
        // are set in each round, so nothing carries over from the last one.
        byItem->setCurrentIndex(byItem->findData(f.item));
        control<QLineEdit>("txtFilter")->setText(QLatin1String(f.text));
        QCOMPARE(shownBoxes(), f.shown);
    }
}

void tst_World::presentBoxesContentsAreOneStep()
{
    open("present_boxes");
    const std::vector<Byte> before = m_fixture->image.bytes();
    auto* list = control<QTreeWidget>("lstBoxes");
    auto* contents = control<QComboBox>("cbContents");
    list->setCurrentItem(list->topLevelItem(0)); // NPC 11: item 5
    QCOMPARE(contents->currentIndex(), 5);
    QVERIFY(!control<QLineEdit>("txtMoney")->isEnabled());
    contents->setCurrentIndex(7);
    QVERIFY(m_window->windowTitle().endsWith(QStringLiteral(" *")));
    QVERIFY(list->topLevelItem(0)
                ->text(frmPresentBoxes::HoldsColumn)
                .endsWith(QStringLiteral("(not applied)")));
    list->setCurrentItem(list->topLevelItem(4)); // NPC 16: item 5, to money
    // Money is the last row, after the items, and picking it enables the amount box.
    contents->setCurrentIndex(contents->count() - 1);
    auto* money = control<QLineEdit>("txtMoney");
    QVERIFY(money->isEnabled());
    money->clear();
    QTest::keyClicks(money, QStringLiteral("250"));
    // The edit of the first box stays while another is edited.
    list->setCurrentItem(list->topLevelItem(0));
    QCOMPARE(contents->currentIndex(), 7);
    QVERIFY(m_fixture->image.bytes() == before); // nothing until applied
    QTest::mouseClick(control<QPushButton>("cmdApply"), Qt::LeftButton);
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char('\n'))));
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    // The contents are two bytes at offset 13 of the NPC's record, low byte first.
    const std::int32_t box11 = npcs.recordPosition(11).value() + 13;
    const std::int32_t box16 = npcs.recordPosition(16).value() + 13;
    // NPC 11 goes from 5 to 7, which changes the low byte alone. NPC 16 goes from 5 to 0x100 + 250
    // = 350 = 0x015E, so both its bytes change: 0x5E, then 0x01.
    QCOMPARE(changedSince(before), (std::vector<std::int32_t>{box11, box16, box16 + 1}));
    QCOMPARE(m_fixture->image.bytesAt(RomPosition(box16), 2),
             (std::vector<Byte>{(0x100 + 250) & 0xFF, (0x100 + 250) >> 8}));
    QVERIFY(!m_window->windowTitle().endsWith(QStringLiteral(" *")));
    QCOMPARE(list->topLevelItem(4)->text(frmPresentBoxes::HoldsColumn), QStringLiteral("$250"));
    m_desktop->desktop->undo(); // one step
    QVERIFY(m_fixture->image.bytes() == before);
    QVERIFY(!m_desktop->desktop->imageHistory()->undoable());
    QCOMPARE(list->topLevelItem(4)->text(frmPresentBoxes::HoldsColumn),
             QStringLiteral("Bread roll"));
}

void tst_World::aMarkerDraggedAndTypedIsApplied()
{
    auto* map = qobject_cast<frmEncounterMap*>(open("map"));
    QVERIFY(map);
    QVERIFY(control<QCheckBox>("chkShowNpcs")->isChecked());
    EncounterMapView* view = map->view();
    QCOMPARE(view->markers().size(), std::size_t{6});
    const std::vector<Byte> before = m_fixture->image.bytes();
    // Hover names who stands there.
    const int box = markerOf(map, 11);
    QCOMPARE(map->markerText(box), QStringLiteral("NPC 11, Item box: Bread roll; area 1"));
    // A click selects; a drag moves within the area (clamped at its edge).
    const QPoint at = view->viewPoint(456, 100);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(map->selectedMarker(), box);
    QCOMPARE(control<QLineEdit>("txtNpcX")->text(), QStringLiteral("200"));
    QCOMPARE(control<QLineEdit>("txtNpcY")->text(), QStringLiteral("100"));
    QVERIFY(control<QLabel>("lblNpc")->text().contains(QStringLiteral("area 1, 456 x 100")));
    drag(view, at, view->viewPoint(600, 40)); // past the area's right edge (511)
    // Looked up anew, since box was the index before the drag.
    const auto& moved = view->markers()[static_cast<std::size_t>(markerOf(map, 11))];
    // 600 lies in area 2, so x stops at 255, the largest a placement's single byte holds, and the
    // marker stays in area 1.
    QCOMPARE(moved.x, 256 + 255);
    QVERIFY(std::abs(moved.y - 40) < 32); // within a view pixel of where it was dropped
    QVERIFY(map->isModified());
    QVERIFY(m_fixture->image.bytes() == before);
    // Typed: the person in area 0 to 5, 6.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->viewPoint(16, 32));
    QCOMPARE(map->selectedMarker(), markerOf(map, 10));
    auto* x = control<QLineEdit>("txtNpcX");
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("5"));
    auto* y = control<QLineEdit>("txtNpcY");
    y->selectAll();
    QTest::keyClicks(y, QStringLiteral("6"));
    QTest::mouseClick(control<QPushButton>("cmdApply"), Qt::LeftButton);
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char('\n'))));
    // Exactly the bytes of the two placements that changed: y and x of each.
    const std::vector<std::int32_t> changed = changedSince(before);
    const std::int32_t list0 = WorldFixture::at(m_fixture->list0).value();
    const std::int32_t list1 = WorldFixture::at(m_fixture->list1).value();
    // A placement is four bytes after the list's two leading ones: the NPC number in two, then y,
    // then x. So the first placement's y is at + 4 and its x at + 5.
    QCOMPARE(changed.front(), list0 + 4);
    QCOMPARE(changed.at(1), list0 + 5);
    // Where y lands depends on the view's scale, so the positions alone are checked here; x is
    // exact below, as the drag was clamped to 255.
    for (std::size_t k = 2; k < changed.size(); ++k)
        QVERIFY(changed[k] == list1 + 4 || changed[k] == list1 + 5);
    QCOMPARE(m_fixture->image.bytesAt(RomPosition(list0 + 4), 2), (std::vector<Byte>{6, 5}));
    QCOMPARE(m_fixture->image.at(RomPosition(list1 + 5)), Byte{255});
    QVERIFY(!map->isModified());
    m_desktop->desktop->undo(); // one step
    QVERIFY(m_fixture->image.bytes() == before);
    QVERIFY(!m_desktop->desktop->imageHistory()->undoable());
}

void tst_World::addAndRemoveWithinWhatAListOwns()
{
    auto* map = qobject_cast<frmEncounterMap*>(open("map"));
    EncounterMapView* view = map->view();
    const std::vector<Byte> before = m_fixture->image.bytes();
    // The click on an empty spot sets where the next person goes; Add then takes the number from
    // txtNpcNumber.
    const auto addAt = [&](int x, int y) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->viewPoint(x, y));
        QTest::mouseClick(control<QPushButton>("cmdAddNpc"), Qt::LeftButton);
    };
    auto* number = control<QLineEdit>("txtNpcNumber");
    QTest::keyClicks(number, QStringLiteral("12"));
    // Area 1 owns 10 bytes: one more placement fits, a second is refused.
    addAt(300, 160);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    // Two leading bytes and four a placement: (10 - 2) / 4 = 2, and one is there already.
    // shownList() includes edits not yet applied.
    QCOMPARE(map->shownList(1).size(), std::size_t{2});
    QCOMPARE(map->shownList(1).back().npc, std::uint16_t{12});
    addAt(400, 200);
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QVERIFY(m_desktop->prompts.errors.front().contains(QStringLiteral("holds at most 2")));
    // Area 2 has no list.
    addAt(600, 100);
    QCOMPARE(m_desktop->prompts.errors.size(), 2);
    QVERIFY(m_desktop->prompts.errors.back().contains(QStringLiteral("Area 2 has no list")));
    QCOMPARE(map->shownList(2).size(), std::size_t{0});
    // Area 0's person removed.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->viewPoint(16, 32));
    QTest::mouseClick(control<QPushButton>("cmdRemoveNpc"), Qt::LeftButton);
    QCOMPARE(markerOf(map, 10), -1);
    // The two refusals above are still listed and would make the apply look failed.
    m_desktop->prompts.errors.clear();
    QTest::mouseClick(control<QPushButton>("cmdApply"), Qt::LeftButton);
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(QLatin1Char('\n'))));
    std::vector<Byte> game = m_fixture->image.bytes();
    // readPlacements() takes the game without the 512 bytes that stand before it in the file.
    game.erase(game.begin(), game.begin() + 512);
    const std::vector<world::AreaList> lists = world::readPlacements(game);
    QVERIFY(lists[0].placements.empty());
    QCOMPARE(lists[1].placements.size(), std::size_t{2});
    // One view pixel can cover several map pixels, so 300, 160 may come back slightly different;
    // the expected place is converted there and back just as the click was. Stored x counts from
    // the area's left edge, 256.
    const QPoint added = view->mapPixel(view->viewPoint(300, 160));
    QCOMPARE(lists[1].placements[1], (world::Placement{12, static_cast<Byte>(added.y()),
                                                       static_cast<Byte>(added.x() - 256)}));
    for (const std::int32_t at : changedSince(before)) {
        // File position 513 is game offset 0: 512 bytes stand before the game, and positions count
        // from 1.
        const std::int64_t offset = at - 513;
        QVERIFY(offset >= m_fixture->list0 && offset < m_fixture->list1 + 10);
    }
    m_desktop->desktop->undo();
    QVERIFY(m_fixture->image.bytes() == before);
}

void tst_World::anItemInABoxIsFoundAndUsed()
{
    QWidget* items = m_desktop->openEditor(QStringLiteral("root|items"));
    QVERIFY(items);
    m_window = items;
    control<QComboBox>("cbItem")->setCurrentIndex(4); // item 5
    QCOMPARE(control<QLabel>("lblWhereToFind")->text(),
             QStringLiteral("Where to find it: in 2 present boxes"));
    control<QPushButton>("cmdUsedBy")->click();
    auto* list = control<QTreeWidget>("lstUsedBy");
    QStringList rows;
    // Flattens the two levels, each group followed by its children, so one comparison checks both
    // the order and the texts.
    for (int k = 0; k < list->topLevelItemCount(); ++k) {
        rows.append(list->topLevelItem(k)->text(0));
        for (int c = 0; c < list->topLevelItem(k)->childCount(); ++c)
            rows.append(list->topLevelItem(k)->child(c)->text(0));
    }
    QCOMPARE(rows, (QStringList{QStringLiteral("People and Objects (2)"),
                                QStringLiteral("Present box: NPC 11, area 1, 456 x 100"),
                                QStringLiteral("Present box: NPC 16, placed nowhere")}));
    // The Unused only filter counts boxes: item 5 is used, item 6 is not.
    control<QCheckBox>("chkUnused")->setChecked(true);
    // The filter hides rows in the drop-down and leaves their indexes alone, so row 4 is still
    // item 5; whether a row is hidden has to be asked of the view.
    auto* view = qobject_cast<QListView*>(control<QComboBox>("cbItem")->view());
    QVERIFY(view);
    QVERIFY(view->isRowHidden(4)); // item 5
    QVERIFY(!view->isRowHidden(5));
    // Another box of it, written in Present Boxes: the line follows.
    control<QCheckBox>("chkUnused")->setChecked(false);
    // Picked again so that the label is about item 5 whatever the filter did to the choice.
    control<QComboBox>("cbItem")->setCurrentIndex(4);
    // m_window moves to Present Boxes here; the items window stays open, and the last check
    // searches it through its own pointer.
    open("present_boxes");
    auto* boxes = control<QTreeWidget>("lstBoxes");
    boxes->setCurrentItem(boxes->topLevelItem(1)); // NPC 12: money, to item 5
    control<QComboBox>("cbContents")->setCurrentIndex(5);
    QTest::mouseClick(control<QPushButton>("cmdApply"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(items, QStringLiteral("lblWhereToFind"))->text(),
             QStringLiteral("Where to find it: in 3 present boxes"));
}

void tst_World::goToShowsTheBoxOnTheMap()
{
    open("present_boxes");
    auto* boxes = control<QTreeWidget>("lstBoxes");
    boxes->setCurrentItem(boxes->topLevelItem(2)); // NPC 14
    boxes->setFocus();
    // Ctrl+Return on the current row goes to the map. The test itself never opens that window, so
    // a null map below means the key did nothing.
    QTest::keyClick(boxes, Qt::Key_Return, Qt::ControlModifier);
    auto* map = qobject_cast<frmEncounterMap*>(
        m_desktop->desktop->editorWindow(QStringLiteral("root|world|map")));
    QVERIFY(map);
    QVERIFY(map->view()->showsMarkers());
    QCOMPARE(map->selectedMarker(), markerOf(map, 14));
    // A box placed nowhere is said so.
    m_window = m_desktop->desktop->editorWindow(QStringLiteral("root|world|present_boxes"));
    boxes->setCurrentItem(boxes->topLevelItem(4)); // NPC 16
    QTest::mouseClick(control<QPushButton>("cmdGoTo"), Qt::LeftButton);
    // NPC 16 has no marker to select, and that is told as information, not as an error.
    QCOMPARE(m_desktop->prompts.informations.size(), 1);
    QVERIFY(m_desktop->prompts.informations.front().contains(QStringLiteral("placed nowhere")));
}

QTEST_MAIN(tst_World)
#include "tst_world.moc"
