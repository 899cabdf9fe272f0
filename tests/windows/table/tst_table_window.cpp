/*
 * Drives the table window the way a user would and checks the result in the image's bytes. Each
 * test gets a fresh TestImage and a desktop that has opened it, opens a table by key, edits cells
 * through the view's proxy model and clicks cmdApply. Edits stay in the window until that click,
 * so a copy of the bytes taken just before it is what the outcome is compared with. Expected
 * positions are worked out by hand as table offset + 513 + record size * record number + field
 * offset, except where a table description supplies them. Prompts are answered and recorded by the
 * fixture, so tests set the answer before the step that asks.
 */
#include "core/transfer/table_files.h"
#include "window_test.h"
#include "windows/table/frm_table.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include <QTreeWidget>
#include <optional>

#include <filesystem>

using namespace tervik;
using namespace tervik::testing;

namespace {
// Battle Actions, record 4 ("Attack"): game offset 1407848 + 12 * 4.
constexpr std::int32_t kAttack = 1407848 + 513 + 12 * 4;
} // namespace

// Qt Test runs every private slot as a test function, except init and cleanup, which it recognises
// by name and calls around each one. Helpers therefore belong in the plain private section below;
// a helper declared as a slot without arguments would be run as a test.
class tst_TableWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensFromTheTreeWithEveryRecord();
    void anApplyWithoutEditsWritesNothing();
    void eachKindOfEditWritesExactlyItsBytesAsOneStep();
    void namesAndUnlabelledValues();
    void editorsFollowTheFieldsKind();
    void refusedCellsWriteNothingAndNameRecordAndField();
    void aBlockPastesFromASpreadsheet();
    void sortingAndFilteringLeaveTheBytesAlone();
    void tableViewOpensTheFormsTable();
    void aTablePastTheEndOfTheFileDoesNotOpen();
    void everyColumnIsNamedInWords();
    void everyFieldOfEveryTableWritesOnlyItsBytes();
    void anEditedCellShowsWhatAnUneditedOneWould();
    void aTypeChangedShowsTheNewReadingAndAsksFirst();

private:
    frmTable* openTable(const QString& key);
    QModelIndex cell(frmTable* window, int row, const char* field) const;
    // Looks the action up by object name, not by its caption. The result is null when no action
    // has that name, and the callers use it unchecked.
    QAction* action(const char* name) const
    {
        return m_desktop->desktop->findChild<QAction*>(QLatin1String(name));
    }

    // Declared before m_desktop, so that even without cleanup() the desktop, which has this image
    // open, would be destroyed first.
    std::unique_ptr<TestImage> m_image;
    std::unique_ptr<DesktopFixture> m_desktop;
};

void tst_TableWindow::init()
{
    // The image has to exist before the desktop can open it by path. Opening goes through the
    // menu, so the tests start from the state a user would reach.
    m_image = std::make_unique<TestImage>();
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(*m_image));
}

void tst_TableWindow::cleanup()
{
    // The reverse order of init(): the desktop goes while the image it opened is still there.
    m_desktop.reset();
    m_image.reset();
}

// Opens a table from the tree and returns its window, or null when no such window is open or it is
// of another type. Tests that expect the table to be refused rely on that null.
frmTable* tst_TableWindow::openTable(const QString& key)
{
    // The table's node lies two levels below the root, so the tree is expanded before the node is
    // clicked.
    m_desktop->tree()->expandAll();
    m_desktop->clickNode(QStringLiteral("root|more|") + key);
    // The same node is clicked a second time. The test for a table past the end of the file
    // expects a single error from both clicks together.
    m_desktop->clickNode(QStringLiteral("root|more|") + key);
    return qobject_cast<frmTable*>(
        m_desktop->desktop->editorWindow(QStringLiteral("table|") + key));
}

// Finds the column by field key, so tests do not depend on column order. The row is a row of the
// source model, not the one on screen: after sorting, the same arguments still give the same
// record. It is also not the record number where numbering starts at 1, as in the items table.
QModelIndex tst_TableWindow::cell(frmTable* window, int row, const char* field) const
{
    TableModel* model = window->tableModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        // Columns that show no field, such as the record number, give a null field and are passed
        // over.
        if (const tables::Field* f = model->fieldOf(c); f && f->key == field) {
            auto* proxy = qobject_cast<QSortFilterProxyModel*>(window->view()->model());
            // The view works with the proxy's indexes, so the source index is mapped. The result
            // is invalid if the filter currently hides the row.
            return proxy->mapFromSource(model->index(row, c));
        }
    }
    // An unknown key gives an invalid index, so a misspelt field shows up as a failing comparison
    // later on, not here.
    return QModelIndex();
}

void tst_TableWindow::opensFromTheTreeWithEveryRecord()
{
    frmTable* window = openTable(QStringLiteral("battle_entries"));
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Battle Groups"));
    QCOMPARE(window->tableModel()->rowCount(), 484);
    QCOMPARE(window->tableModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Number"));
    // Columns 0 and 1 hold the record's number and name; the fields start at column 2.
    QCOMPARE(window->tableModel()->fieldOf(2)->key, "pointer"); // the fields in offset order
    QVERIFY(child<QLineEdit>(window, QStringLiteral("txtFilter")));
    QVERIFY(child<QPushButton>(window, QStringLiteral("cmdRevert")));
}

void tst_TableWindow::anApplyWithoutEditsWritesNothing()
{
    frmTable* window = openTable(QStringLiteral("psi_abilities"));
    const std::vector<Byte> before = m_image->bytes();
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    QVERIFY(m_image->bytes() == before);
    // An apply that changes nothing must not leave an empty step for undo either.
    QVERIFY(!action("mnuUndo")->isEnabled());
}

void tst_TableWindow::eachKindOfEditWritesExactlyItsBytesAsOneStep()
{
    frmTable* window = openTable(QStringLiteral("battle_actions"));
    QAbstractItemModel* model = window->view()->model();
    const std::vector<Byte> before = m_image->bytes();
    // The edits are typed in the forms a list cell takes: a number with its label (4: All) here,
    // and a label alone (Own side) for record 5. Two records are touched, so that the single undo
    // below has to cover more than one.
    model->setData(cell(window, 4, "pp_cost"), QStringLiteral("17"), Qt::EditRole);    // number
    model->setData(cell(window, 4, "target"), QStringLiteral("4: All"), Qt::EditRole); // list
    model->setData(cell(window, 4, "text"), QStringLiteral("c1000078"), Qt::EditRole); // address
    model->setData(cell(window, 5, "direction"), QStringLiteral("Own side"), Qt::EditRole);
    QCOMPARE(window->windowTitle(), QStringLiteral("Battle Actions *"));
    // The row header carries the same mark as the caption, here on record 4.
    QCOMPARE(window->tableModel()->headerData(4, Qt::Vertical, Qt::DisplayRole).toString(),
             QStringLiteral("4 *"));
    QVERIFY(model->data(cell(window, 4, "pp_cost"), Qt::FontRole).value<QFont>().bold());
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(u'\n')));
    // The address c1000078 is stored low byte first as 78 00 00 C1. Its two middle bytes were zero
    // already, so of offsets 4 to 7 only 4 and 7 change. Offset 1 is the target, 3 the PP cost,
    // and 12 is the first byte of record 5, its direction.
    const std::vector<std::int32_t> expected = {kAttack + 1, kAttack + 3, kAttack + 4, kAttack + 7,
                                                kAttack + 12};
    QCOMPARE(m_image->changedPositions(before, m_image->bytes()), expected);
    QCOMPARE(m_image->at(RomPosition(kAttack + 3)), Byte{17});
    QCOMPARE(window->windowTitle(), QStringLiteral("Battle Actions"));
    // One undo takes it all back.
    action("mnuUndo")->trigger();
    // The window must follow the undo as well: the cell is read again below and has to show the
    // old 0, not the 17 that was applied.
    QVERIFY(m_image->bytes() == before);
    QCOMPARE(model->data(cell(window, 4, "pp_cost"), Qt::DisplayRole).toString(),
             QStringLiteral("0"));
}

void tst_TableWindow::namesAndUnlabelledValues()
{
    // Telephone record 1's label (a name field) and a battle action with a type of no label.
    m_image->put(RomPosition(1407848 + 513 + 12 * 6 + 2), {77});
    frmTable* window = openTable(QStringLiteral("telephone"));
    QAbstractItemModel* model = window->view()->model();
    const std::vector<Byte> before = m_image->bytes();
    model->setData(cell(window, 1, "label"), QStringLiteral("Mom's"), Qt::EditRole);
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    // The field is 25 bytes long: the five codes of the text are followed by 20 zeros, which is
    // why the expected bytes are padded before the comparison.
    std::vector<Byte> expected = TestImage::gameCodes("Mom's");
    expected.resize(25, 0);
    // Records are 31 bytes long, so record 1 starts 31 bytes after the table does, and the label
    // is its first field.
    const std::int32_t record = 1407631 + 513 + 31;
    QVERIFY(m_image->bytesAt(RomPosition(record), 25) == expected);
    // Column 1 is the record name. It is taken from the label here, so it has to change along with
    // it.
    QCOMPARE(model->data(model->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("Mom's"));
    for (const std::int32_t p : m_image->changedPositions(before, m_image->bytes()))
        QVERIFY(p >= record && p < record + 25);

    frmTable* actions = openTable(QStringLiteral("battle_actions"));
    // The 77 put into offset 2 of record 6 has no label, so the cell shows the bare number instead
    // of an empty text.
    QCOMPARE(actions->view()->model()->data(cell(actions, 6, "type"), Qt::DisplayRole).toString(),
             QStringLiteral("(value 77)"));
}

void tst_TableWindow::editorsFollowTheFieldsKind()
{
    frmTable* window = openTable(QStringLiteral("psi_abilities"));
    QTableView* view = window->view();
    // A list field: a drop-down of its labels.
    view->setCurrentIndex(cell(window, 2, "level"));
    // The editor exists only once editing has started, so it can be looked up by its object name
    // only after this call.
    view->edit(view->currentIndex());
    auto* combo = view->findChild<QComboBox*>(QStringLiteral("cbCell"));
    QVERIFY(combo);
    // The entry is found by the value stored with it, not by its place in the list, which need not
    // be the same.
    combo->setCurrentIndex(combo->findData(3));
    // These signals are what a delegate sends when the user finishes editing: the first makes the
    // view write the editor's value into the model, the second closes the editor. Without the
    // first the choice would be lost.
    emit view->itemDelegate()->commitData(combo);
    emit view->itemDelegate()->closeEditor(combo);
    // Bits: a check box per bit.
    view->setCurrentIndex(cell(window, 2, "category"));
    view->edit(view->currentIndex());
    QWidget* bits = view->findChild<QWidget*>(QStringLiteral("bitsCell"));
    QVERIFY(bits);
    const QList<QCheckBox*> boxes = bits->findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), 4);
    // Box 1 stands for bit 1, so ticking it alone gives 1 << 1 = 2, the value expected at offset 2
    // below.
    boxes.at(1)->setChecked(true); // Recover
    emit view->itemDelegate()->commitData(bits);
    emit view->itemDelegate()->closeEditor(bits);
    // Taken after both edits but before the apply. It still holds the old bytes, because
    // committing an editor changes only the window.
    const std::vector<Byte> before = m_image->bytes();
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    // Records are 15 bytes long. In record 2 the level is at offset 1 and the category at offset
    // 2, and no other byte may change.
    const std::int32_t record = 1411664 + 513 + 15 * 2;
    QCOMPARE(m_image->at(RomPosition(record + 1)), Byte{3});
    QCOMPARE(m_image->at(RomPosition(record + 2)), Byte{2});
    QCOMPARE(m_image->changedPositions(before, m_image->bytes()).size(), 2u);
}

void tst_TableWindow::refusedCellsWriteNothingAndNameRecordAndField()
{
    frmTable* window = openTable(QStringLiteral("exp_table"));
    QAbstractItemModel* model = window->view()->model();
    // The largest value of the four-byte field is 4294967295. The model takes the text anyway; it
    // is refused only at the apply.
    model->setData(cell(window, 112, "exp"), QStringLiteral("5000000000"), Qt::EditRole);
    // A valid edit next to the refused one. It must not be written either: an apply writes all the
    // edits or none.
    model->setData(cell(window, 3, "exp"), QStringLiteral("12"), Qt::EditRole);
    const std::vector<Byte> before = m_image->bytes();
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    QVERIFY(m_image->bytes() == before);
    // One refused cell gives one message, and the view moves to that cell so that the user can
    // correct it.
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QVERIFY2(m_desktop->prompts.errors.first().contains(QStringLiteral(
                 "Experience 112, exp: \"5000000000\" is not a whole number from 0 to 4294967295")),
             qPrintable(m_desktop->prompts.errors.first()));
    QCOMPARE(window->view()->currentIndex(), cell(window, 112, "exp"));
    // Revert drops the edits.
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdRevert")), Qt::LeftButton);
    QVERIFY(!window->isModified());
}

void tst_TableWindow::aBlockPastesFromASpreadsheet()
{
    frmTable* window = openTable(QStringLiteral("stats_growth"));
    QTableView* view = window->view();
    view->setCurrentIndex(cell(window, 1, "offense"));
    // The form in which spreadsheets put cells on the clipboard: tabs between columns and a line
    // break after every row, the last one included.
    QGuiApplication::clipboard()->setText(QStringLiteral("5\t6\t7\r\n8\t9\t10\r\n"));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(window->isModified());
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    // Records are 7 bytes long and the three pasted columns are their first three bytes. The
    // current cell is the top left corner of the block, so the second line goes to record 2, 7
    // bytes further on.
    const std::int32_t paula = 1436251 + 513 + 7 * 1;
    QCOMPARE(m_image->bytesAt(RomPosition(paula), 3), (std::vector<Byte>{5, 6, 7}));
    QCOMPARE(m_image->bytesAt(RomPosition(paula + 7), 3), (std::vector<Byte>{8, 9, 10}));
    // Copy gives the block back as tab-separated text; Ctrl+C here does not close the image.
    view->selectionModel()->select(
        QItemSelection(cell(window, 1, "offense"), cell(window, 2, "speed")),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(m_desktop->desktop->isImageOpen());
    // Copied rows end in a plain line feed, the last one too, whereas the pasted text had a
    // carriage return as well.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("5\t6\t7\n8\t9\t10\n"));
}

void tst_TableWindow::sortingAndFilteringLeaveTheBytesAlone()
{
    // Four bytes, low byte first. The values 9 and 100 are chosen because they sort differently as
    // text, where 9 would come first in descending order.
    m_image->put(RomPosition(1412937 + 513 + 4 * 7), {9, 0, 0, 0});   // record 7
    m_image->put(RomPosition(1412937 + 513 + 4 * 3), {100, 0, 0, 0}); // record 3
    frmTable* window = openTable(QStringLiteral("exp_table"));
    const std::vector<Byte> before = m_image->bytes();
    QTableView* view = window->view();
    const int column = cell(window, 0, "exp").column();
    view->sortByColumn(column, Qt::DescendingOrder);
    // Numbers as numbers: 100 before 9.
    QCOMPARE(view->model()->index(0, 0).data().toInt(), 3);
    QCOMPARE(view->model()->index(1, 0).data().toInt(), 7);
    // The filter matches part of the text, which is why level 5 also brings in 50 to 59.
    child<QLineEdit>(window, QStringLiteral("txtFilter"))->setText(QStringLiteral("Jeff level 5"));
    QCOMPARE(view->model()->rowCount(), 1 + 10); // "Jeff level 5" and 50 to 59
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    // The rows on screen are now in another order and mostly hidden. An apply that took screen
    // rows for record numbers would write to the wrong places.
    QVERIFY(m_image->bytes() == before);
}

void tst_TableWindow::tableViewOpensTheFormsTable()
{
    QWidget* items = m_desktop->openEditor(QStringLiteral("root|items"));
    QTest::mouseClick(child<QPushButton>(items, QStringLiteral("cmdTableView")), Qt::LeftButton);
    auto* window =
        qobject_cast<frmTable*>(m_desktop->desktop->editorWindow(QStringLiteral("table|items")));
    QVERIFY(window);
    QCOMPARE(window->tableModel()->rowCount(), 253);
    // Row 0 is item 1 in this table, so cell(window, 0, ...) below means the first item, the one
    // the form is showing.
    QCOMPARE(window->tableModel()->numberOf(0), 1);
    // An apply in the form shows in the grid at once.
    child<QLineEdit>(items, QStringLiteral("txtCost"))->setText(QStringLiteral("321"));
    QTest::mouseClick(child<QPushButton>(items, QStringLiteral("cmdApply")), Qt::LeftButton);
    QCOMPARE(window->view()->model()->data(cell(window, 0, "cost"), Qt::DisplayRole).toString(),
             QStringLiteral("321"));
}

void tst_TableWindow::aTablePastTheEndOfTheFileDoesNotOpen()
{
    // init() has already opened a full image, which is closed first so that the short one takes
    // its place.
    m_desktop->desktop->closeRom();
    TestImage shortImage(TestImage::Kind::CopierHeader, 1437000); // holds the enemies, not all
    // No size of the game's images: asked about first.
    m_desktop->prompts.answerYes = true;
    m_desktop->openThroughMenu(qPath(shortImage));
    QCOMPARE(m_desktop->prompts.questions.size(), 1);
    QVERIFY2(m_desktop->prompts.questions[0].contains(
                 QStringLiteral("which is no size of an EarthBound image")),
             qPrintable(m_desktop->prompts.questions[0]));
    QVERIFY(m_desktop->desktop->isImageOpen());
    // The refusal has to leave no window behind, besides giving the error checked below.
    QVERIFY(!openTable(QStringLiteral("initial_stats")));
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QVERIFY2(m_desktop->prompts.errors.first().contains(
                 QStringLiteral("Starting Stats lies past the end")),
             qPrintable(m_desktop->prompts.errors.first()));
    QVERIFY(openTable(QStringLiteral("battle_actions"))); // one inside the file opens
}

// Every table: a column per field headed by its label, the key and the meaning in its tooltip;
// a record-name column that says what a "name" field says is shown once.
void tst_TableWindow::everyColumnIsNamedInWords()
{
    for (const tables::TableDescription* table : tables::allTables()) {
        // Opened directly by key, so the check covers every table in the list without going
        // through the tree.
        m_desktop->desktop->openTable(QString::fromStdString(table->key));
        auto* window = qobject_cast<frmTable*>(m_desktop->desktop->editorWindow(
            QStringLiteral("table|") + QString::fromStdString(table->key)));
        QVERIFY2(window, table->key.c_str());
        TableModel* model = window->tableModel();
        int fields = 0;
        for (int c = 0; c < model->columnCount(); ++c) {
            const tables::Field* f = model->fieldOf(c);
            if (!f)
                continue;
            ++fields;
            const QString header = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            // A field without a label is headed by its key, so no column is left without a
            // heading.
            QCOMPARE(header, QString::fromStdString(f->label.empty() ? f->key : f->label));
            const QString tip = model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
            QVERIFY2(tip.startsWith(QString::fromStdString(f->key)), qPrintable(tip));
            if (!f->meaning.empty())
                QVERIFY(tip.contains(QString::fromStdString(f->meaning)));
        }
        // Every field a record can have: a variant's too (an item box's contents).
        QCOMPARE(fields, static_cast<int>(table->allFields().size()));
        // Column 1 is hidden exactly when it would repeat a field. The check at the end of the
        // loop names two tables for which this must be so, in case nameRepeatsAField() itself were
        // always false.
        QCOMPARE(window->view()->isColumnHidden(1), model->nameRepeatsAField());
        // An apply without edits writes nothing.
        const std::vector<Byte> before = m_image->bytes();
        QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
        QVERIFY(m_image->bytes() == before);
        if (table->key == "enemies" || table->key == "items")
            QVERIFY2(window->view()->isColumnHidden(1), table->key.c_str());
    }
}

// Every field of every table: an edit marks its row and the caption; the apply writes that
// field's bytes and nothing else, also when another program changed another record behind the
// window (which the apply does not write back from the window's copy).
void tst_TableWindow::everyFieldOfEveryTableWritesOnlyItsBytes()
{
    int fields = 0;
    for (const tables::TableDescription* table : tables::allTables()) {
        const QString key = QString::fromStdString(table->key);
        m_desktop->desktop->openTable(key);
        auto* window = qobject_cast<frmTable*>(
            m_desktop->desktop->editorWindow(QStringLiteral("table|") + key));
        QVERIFY2(window, table->key.c_str());
        TableModel* model = window->tableModel();
        // Row and record number are kept apart: the model is addressed by row, the image by
        // number. In the items table row 1 is record 2.
        const int row = 1; // the second record
        const int number = model->numberOf(row);
        for (int c = 0; c < model->columnCount(); ++c) {
            const tables::Field* f = model->fieldOf(c);
            if (!f)
                continue;
            // A value the field takes that differs from the zeros there.
            QString value = QStringLiteral("1");
            // The value has to suit the kind of field. An address takes two hex digits per byte,
            // so a width of 3 gives 000001.
            if (f->kind == tables::FieldKind::Name)
                value = QStringLiteral("Zed");
            else if (f->kind == tables::FieldKind::Address)
                value = QString(2 * f->width - 1, QLatin1Char('0')) + QLatin1Char('1');
            else if (f->kind == tables::FieldKind::List) {
                // The labels can depend on the record, so they are asked for with its current
                // bytes. The search starts at 1 because 0 is what is there already, and skips
                // values without a label; if none is left, 1 is used.
                const LabelTable& rows = f->rows(model->record(row), model->names());
                std::size_t r = 1;
                while (r < rows.size() && rows[r].empty())
                    ++r;
                value = QString::number(r < rows.size() ? r : 1);
            }
            // A value other than the one there (an earlier field may have left it there).
            if (value == QString::fromStdString(f->text(model->record(row))))
                value = QStringLiteral("2");
            // A variant's field: the record is made one that has it, in the same apply.
            std::optional<std::pair<int, QString>> chooser;
            // Needed only while the record is of another variant. Once the deciding field has been
            // written, later fields of the same variant find the record as they need it.
            if (table->variantDecides(*f) && !table->describes(*f, model->record(row))) {
                for (const tables::Variant& v : table->variants) {
                    for (const tables::Field& vf : v.fields) {
                        // Compared by address, not by key, because two variants may each have a
                        // field of the same key. This works because the model hands out pointers
                        // into the table description itself.
                        if (&vf != f)
                            continue;
                        for (int k = 0; k < model->columnCount(); ++k)
                            if (model->fieldOf(k) && model->fieldOf(k)->key == v.when)
                                chooser = std::pair{k, QString::number(v.value)};
                    }
                }
                QVERIFY2(chooser, (table->key + " " + f->key).c_str());
            }
            // Another program changes the record after it behind the window.
            const RomPosition behind = table->recordPosition(number + 1) + f->offset;
            m_image->put(behind, {0x5A});
            // Copied after the change made behind the window, so that the expected bytes include
            // it.
            std::vector<Byte> expected = m_image->bytes();
            // The deciding field goes first: until the record is of the right variant, the cell
            // edited next does not apply to it.
            if (chooser)
                model->setData(model->index(row, chooser->first), chooser->second, Qt::EditRole);
            model->setData(model->index(row, c), value, Qt::EditRole);
            QVERIFY2(model->headerData(row, Qt::Vertical, Qt::DisplayRole)
                         .toString()
                         .endsWith(QLatin1String(" *")),
                     (table->key + " " + f->key).c_str());
            QVERIFY(window->windowTitle().endsWith(QLatin1String(" *")));
            {
                // Builds the expected record without the window's apply, storing the deciding
                // field and then the field itself. An empty result from storeCell means that the
                // value was accepted.
                std::vector<Byte> record = model->record(row);
                if (chooser)
                    QVERIFY(transfer::storeCell(*model->fieldOf(chooser->first),
                                                chooser->second.toStdString(), record,
                                                model->names())
                                .empty());
                QVERIFY(
                    transfer::storeCell(*f, value.toStdString(), record, model->names()).empty());
                const RomPosition first = table->recordPosition(number);
                // Positions count from 1 and the vector from 0, hence the - 1: position 1408409,
                // where the Attack record starts, is element 1408408.
                std::copy(record.begin(), record.end(), expected.begin() + (first.value() - 1));
            }
            QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")),
                              Qt::LeftButton);
            QVERIFY2(m_desktop->prompts.errors.isEmpty(),
                     qPrintable(m_desktop->prompts.errors.join(u'\n')));
            // The whole image is compared, so a stray write anywhere is caught, not only one near
            // the field.
            QVERIFY2(m_image->bytes() == expected, (table->key + " " + f->key).c_str());
            QVERIFY(!window->windowTitle().endsWith(QLatin1String(" *")));
            ++fields;
        }
        // Every edit has been applied by now, so the window closes with nothing pending before the
        // next table opens.
        window->parentWidget()->close();
    }
    // Guards against the loops passing because they found little or nothing to test.
    QVERIFY(fields > 150);
}

void tst_TableWindow::anEditedCellShowsWhatAnUneditedOneWould()
{
    frmTable* window = openTable(QStringLiteral("psi_abilities"));
    QAbstractItemModel* model = window->view()->model();
    const QModelIndex level = cell(window, 2, "level");
    const QString before = model->data(level, Qt::DisplayRole).toString();
    // The value as the editor would get it, kept before the edit so that exactly this can be put
    // back. The displayed text may carry a label as well.
    const QVariant stored = model->data(level, Qt::EditRole);
    model->setData(level, QStringLiteral("3"), Qt::EditRole);
    const QString shown = model->data(level, Qt::DisplayRole).toString();
    // Either form is right, depending on whether value 3 has a label. A bare 3 would mean that
    // edited cells are shown differently from stored ones.
    QVERIFY2(shown.startsWith(QStringLiteral("3: ")) || shown == QStringLiteral("(value 3)"),
             qPrintable(shown));
    QVERIFY(model->data(level, Qt::FontRole).value<QFont>().bold());
    // Put back: the same text as before, not bold.
    model->setData(level, stored, Qt::EditRole);
    // An edit counts as one only while it differs from the stored value, so typing the old value
    // again removes the mark.
    QCOMPARE(model->data(level, Qt::DisplayRole).toString(), before);
    // Item flags: the captions of the bits set.
    m_desktop->desktop->openTable(QStringLiteral("items"));
    auto* items =
        qobject_cast<frmTable*>(m_desktop->desktop->editorWindow(QStringLiteral("table|items")));
    QVERIFY(items);
    // 5 is 1 + 4, so bits 0 and 2 are set and their captions are listed after the number.
    items->view()->model()->setData(cell(items, 0, "flags"), QStringLiteral("5"), Qt::EditRole);
    QCOMPARE(items->view()->model()->data(cell(items, 0, "flags"), Qt::DisplayRole).toString(),
             QStringLiteral("5 (Ness, Jeff)"));
}

// People and Objects: a type typed in shows bytes 13-16 under the new reading at once (another
// type's cells blank and not editable); the apply asks first, naming what those bytes will be
// read as, unless the new fields are set too.
void tst_TableWindow::aTypeChangedShowsTheNewReadingAndAsksFirst()
{
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    // The type is at offset 0 of the record and the bytes in question at offsets 13 to 16. They
    // are put there before the window opens, so that it reads them as stored values.
    const RomPosition record = npcs.recordPosition(1410);
    m_image->put(record, {1});                           // a person
    m_image->put(record + 13, {0xB2, 0xA1, 0xC7, 0x00}); // its item text address
    frmTable* window = openTable(QStringLiteral("npc_config"));
    QAbstractItemModel* model = window->view()->model();
    const int row = 1410;
    // Stored low byte first: B2 A1 C7 00 reads as 00C7A1B2.
    QCOMPARE(model->data(cell(window, row, "item_text"), Qt::DisplayRole).toString(),
             QStringLiteral("00C7A1B2"));
    QVERIFY(model->data(cell(window, row, "contents"), Qt::DisplayRole).toString().isEmpty());
    QVERIFY(!(model->flags(cell(window, row, "contents")) & Qt::ItemIsEditable));
    model->setData(cell(window, row, "type"), QStringLiteral("2"), Qt::EditRole);
    // At once: the bytes read as what the box holds (0xA1B2 is money) and two unused bytes.
    QVERIFY(model->data(cell(window, row, "item_text"), Qt::DisplayRole).toString().isEmpty());
    // The contents take only the first two bytes, B2 A1, which is 0xA1B2 = 41394. Amounts of money
    // start above 256, so the cell shows 41394 - 256 = $41138.
    QCOMPARE(model->data(cell(window, row, "contents"), Qt::DisplayRole).toString(),
             QStringLiteral("$%1").arg(0xA1B2 - 256));
    QVERIFY(model->flags(cell(window, row, "contents")) & Qt::ItemIsEditable);
    const std::vector<Byte> before = m_image->bytes();
    // Answering no must write nothing but keep the edit: the second click further down applies the
    // same type without its being typed again.
    m_desktop->prompts.answerYes = false;
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    QVERIFY(m_image->bytes() == before);
    QVERIFY2(!m_desktop->prompts.questions.isEmpty() &&
                 m_desktop->prompts.questions.last().startsWith(
                     QStringLiteral("People and Objects 1410 becomes Item box: bytes 13-16, today "
                                    "Item Text 00C7A1B2, will be read as Contents $")),
             qPrintable(m_desktop->prompts.questions.join(u'\n')));
    m_desktop->prompts.answerYes = true;
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    QCOMPARE(m_image->at(record), Byte{2});
    // Only the type was edited, so the four bytes stay as they were although they now mean
    // something else.
    QCOMPARE(m_image->bytesAt(record + 13, 4), (std::vector<Byte>{0xB2, 0xA1, 0xC7, 0x00}));
    // The new fields set as well: nothing to ask.
    const qsizetype asked = m_desktop->prompts.questions.size();
    // Type 3 has the item text again. Setting it in the same apply leaves no old bytes to be read
    // in a new way, so the number of questions must not grow.
    model->setData(cell(window, row, "type"), QStringLiteral("3"), Qt::EditRole);
    model->setData(cell(window, row, "item_text"), QStringLiteral("00000000"), Qt::EditRole);
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    QCOMPARE(m_desktop->prompts.questions.size(), asked);
    QCOMPARE(m_image->at(record), Byte{3});
    QCOMPARE(m_image->bytesAt(record + 13, 4), (std::vector<Byte>{0, 0, 0, 0}));
    // The other way: a box of item 5 becomes a person; asked, and its bytes kept as they stand.
    model->setData(cell(window, row, "type"), QStringLiteral("2"), Qt::EditRole);
    model->setData(cell(window, row, "contents"), QStringLiteral("5"), Qt::EditRole);
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    // 5 is below the range used for money, so it is stored as it stands. The two bytes after it
    // are still zero from the step before.
    QCOMPARE(m_image->bytesAt(record + 13, 2), (std::vector<Byte>{5, 0}));
    model->setData(cell(window, row, "type"), QStringLiteral("1"), Qt::EditRole);
    // The item text takes all four bytes, so 05 00 00 00 reads as 00000005.
    QCOMPARE(model->data(cell(window, row, "item_text"), Qt::DisplayRole).toString(),
             QStringLiteral("00000005"));
    // The answer is still yes from above, so this apply asks and then goes through.
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdApply")), Qt::LeftButton);
    QVERIFY2(m_desktop->prompts.questions.last().startsWith(
                 QStringLiteral("People and Objects 1410 becomes Person: bytes 13-16, today "
                                "Contents 5")),
             qPrintable(m_desktop->prompts.questions.last()));
    QCOMPARE(m_image->at(record), Byte{1});
    QCOMPARE(m_image->bytesAt(record + 13, 4), (std::vector<Byte>{5, 0, 0, 0}));
}

// Supplies main() with an application object, which the widgets need. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_TableWindow)
#include "tst_table_window.moc"
