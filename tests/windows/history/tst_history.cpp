/*
 * Drives the enemies editor and the desktop's menu to check that what an apply writes becomes a
 * step that can be undone, redone, listed and reverted. init() opens an image with 230 named
 * enemies and its editor; the tests type into controls, apply, and read the image back to see
 * which bytes changed. Questions are answered by the fake prompts, so an answer must be set before
 * the action that asks. setText(), apply() and control() work on m_window, which a test repoints
 * to use another editor. Later tests cover files changed by others and interrupted steps.
 */
#include "core/history/image_history.h"
#include "window_test.h"
#include "windows/history/frm_history.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace tervik;
using namespace tervik::testing;

namespace {
// Positions count from 1, so a byte is at index value() - 1 of bytes(): hp at position 1415177 is
// index 1415176. The record starts at 1415144, with hp 33 bytes in and money 41.
constexpr RomPosition kEnemy1Hp{1415144 + 33};
constexpr RomPosition kEnemy1Money{1415144 + 41};
} // namespace

class tst_History : public EditorTestBase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void undoAndRedoFromTheMenuAndTheShortcuts();
    void ctrlZInATextBoxUndoesTypingOnly();
    void theStatusBarSaysWhatWasWritten();
    void theHistoryListsEveryStepAndRevertsToBeforeOne();
    void theOpenHistoryAddsARowAStepAndDescribesRowsWhenShown();
    void undoReloadsTheEditorsThatShowTheRecord();
    void unappliedEditsAreMarked();
    void closingAnEditorAsksAboutEdits_data();
    void closingAnEditorAsksAboutEdits();
    void closeRomAndQuitAskToo();
    void aFieldChangedByAnotherProgramIsAskedAbout_data();
    void aFieldChangedByAnotherProgramIsAskedAbout();
    void aReplacedFileIsNeverWritten_data();
    void aReplacedFileIsNeverWritten();
    void aHistoryThatCannotBeWrittenIsOff();
    void anInterruptedStepIsFinishedOrRolledBackAtOpen_data();
    void anInterruptedStepIsFinishedOrRolledBackAtOpen();

private:
    QAction* action(const char* name) const;
    QString statusText() const;
};

void tst_History::init()
{
    // The names go in before the image is opened, since menu, status bar and history rows quote
    // them, as in "Enemies 1 Enemy1".
    openEditorOn(QStringLiteral("root|enemies"), [](TestImage& image) {
        for (int e = 0; e < 230; ++e)
            image.putName(RomPosition(1415144 + 94 * e + 1), "Enemy" + std::to_string(e + 1));
    });
}

void tst_History::cleanup()
{
    closeEditor();
}

QAction* tst_History::action(const char* name) const
{
    return m_desktop->desktop->findChild<QAction*>(QLatin1String(name));
}

QString tst_History::statusText() const
{
    return m_desktop->desktop->statusBar()->currentMessage();
}

void tst_History::undoAndRedoFromTheMenuAndTheShortcuts()
{
    QVERIFY(!action("mnuUndo")->isEnabled());
    QCOMPARE(action("mnuUndo")->text(), QStringLiteral("Undo Apply"));
    const std::vector<Byte> original = m_image->bytes();
    setText("txtHP", QStringLiteral("120"));
    apply();
    QCOMPARE(m_image->at(kEnemy1Hp), Byte{120});
    const std::vector<Byte> applied = m_image->bytes();
    // Going from 0 to 120 changes the low byte alone, so exactly one position may differ in the
    // whole file.
    QCOMPARE(m_image->changedPositions(original, applied),
             (std::vector<std::int32_t>{kEnemy1Hp.value()}));
    QVERIFY(action("mnuUndo")->isEnabled());
    QCOMPARE(action("mnuUndo")->text(), QStringLiteral("Undo Apply: Enemies 1 Enemy1"));

    action("mnuUndo")->trigger();
    QVERIFY(m_image->bytes() == original); // every byte, not only the HP
    QCOMPARE(action("mnuRedo")->text(), QStringLiteral("Redo Apply: Enemies 1 Enemy1"));
    QVERIFY(!action("mnuUndo")->isEnabled());

    // The shortcuts, with the focus on a pick-only list.
    control<QComboBox>("cbEnemy")->setFocus();
    // The image is in the undone state here, so Ctrl+Y comes first; Ctrl+Shift+Z is the second way
    // to redo. A combo box that cannot be edited has no undo of its own, so the keys reach the
    // menu.
    QTest::keyClick(control<QComboBox>("cbEnemy"), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(m_image->bytes() == applied);
    QTest::keyClick(control<QComboBox>("cbEnemy"), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(m_image->bytes() == original);
    QTest::keyClick(control<QComboBox>("cbEnemy"), Qt::Key_Z,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_image->bytes() == applied);
    QCOMPARE(action("mnuRedo")->shortcuts().size(), 2);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
}

void tst_History::ctrlZInATextBoxUndoesTypingOnly()
{
    setText("txtHP", QStringLiteral("120"));
    apply();
    auto* money = control<QLineEdit>("txtMoney");
    money->setFocus();
    QTest::keyClicks(money, QStringLiteral("9"));
    QCOMPARE(money->text(), QStringLiteral("09"));
    // A text box claims Ctrl+Z before the menu's shortcut can take it.
    QTest::keyClick(money, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(money->text(), QStringLiteral("0")); // the box's own undo
    QCOMPARE(m_image->at(kEnemy1Hp), Byte{120});  // the apply stays
}

void tst_History::theStatusBarSaysWhatWasWritten()
{
    setText("txtHP", QStringLiteral("120"));
    setText("txtMoney", QStringLiteral("7"));
    // Both fields go into one step, so a single undo or redo counts 2 fields again.
    apply();
    QCOMPARE(statusText(), QStringLiteral("Applied: Enemies 1 Enemy1, 2 fields"));
    action("mnuUndo")->trigger();
    QCOMPARE(statusText(), QStringLiteral("Undone: Enemies 1 Enemy1, 2 fields"));
    action("mnuRedo")->trigger();
    QCOMPARE(statusText(), QStringLiteral("Redone: Enemies 1 Enemy1, 2 fields"));
    auto* state = m_desktop->desktop->findChild<QLabel*>(QStringLiteral("lblHistoryState"));
    QCOMPARE(state->text(), QStringLiteral("History on"));
}

void tst_History::theHistoryListsEveryStepAndRevertsToBeforeOne()
{
    // Three applies make three steps: 0 to 5, 5 to 6 and 6 to 7. Rows are newest first, so step 2
    // is row 1.
    for (const char* hp : {"5", "6", "7"}) {
        setText("txtHP", QLatin1String(hp));
        apply();
    }
    action("mnuHistory")->trigger();
    auto* window = qobject_cast<frmHistory*>(m_desktop->desktop->historyWindow());
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("History"));
    auto* list = child<QTreeView>(window, QStringLiteral("lstHistory"));
    QAbstractItemModel* rows = list->model();
    const auto cell = [rows](int row, int column) {
        return rows->index(row, column).data().toString();
    };
    QCOMPARE(rows->rowCount(), 3);
    QCOMPARE(cell(0, 1), QStringLiteral("Apply")); // newest first
    QCOMPARE(cell(0, 2), QStringLiteral("Enemies"));
    QCOMPARE(cell(0, 3), QStringLiteral("1 Enemy1"));
    QCOMPARE(cell(0, 4), QStringLiteral("hp 6 -> 7"));
    QCOMPARE(cell(2, 4), QStringLiteral("hp 0 -> 5"));

    list->setCurrentIndex(rows->index(1, 0)); // the second apply: it and the later one go
    // Asked first, naming what it writes; No writes nothing.
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdRevert")), Qt::LeftButton);
    // The question states the net effect: steps 3 and 2 together take hp from 7 to 5, without
    // naming the 6 between.
    QVERIFY(m_desktop->prompts.questions.last().startsWith(
        QStringLiteral("Revert to before step 2? It writes Enemies 1 Enemy1")));
    QVERIFY2(m_desktop->prompts.questions.last().contains(QStringLiteral("hp 7 -> 5")),
             qPrintable(m_desktop->prompts.questions.last()));
    QCOMPARE(m_image->at(kEnemy1Hp), Byte{7});
    m_desktop->prompts.answerYes = true;
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdRevert")), Qt::LeftButton);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    QCOMPARE(m_image->at(kEnemy1Hp), Byte{5});
    // A revert adds a row and removes none: three applies plus the revert. The third apply moves
    // to row 1, and its 7 is no longer what the image holds.
    QCOMPARE(rows->rowCount(), 4);
    QCOMPARE(cell(0, 1), QStringLiteral("Revert"));
    QVERIFY(cell(1, 1).contains(QStringLiteral("no longer in the image")));
    QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("5")); // the editor reloaded
    action("mnuUndo")->trigger();                                       // the revert is one step
    // One undo returns to 7, the value before the revert, although the revert took back two steps.
    QCOMPARE(m_image->at(kEnemy1Hp), Byte{7});
}

// With the window open, each step puts one row first and says again, for the rows whose bytes
// it wrote, whether the image still holds them: after applies, undos, redos and a revert the
// rows are what a window opened afresh shows. A row is described only when it is shown.
void tst_History::theOpenHistoryAddsARowAStepAndDescribesRowsWhenShown()
{
    // The oldest steps rename item 1 and change its cost, in the item editor.
    QWidget* enemies = m_window;
    // The helpers act on m_window, so it points at the item editor for two applies and then goes
    // back. These two become the oldest steps, and the cost's row is therefore the last but one.
    m_window = m_desktop->openEditor(QStringLiteral("root|items"));
    QVERIFY(m_window);
    setText("txtName", QStringLiteral("Old name"));
    apply();
    setText("txtCost", QStringLiteral("12"));
    apply();
    m_window = enemies;
    // Even k sets the offense and odd k the hp, each to k + 1, so each turn changes one field and
    // makes a step. The last is k = 149 with hp 150, the old value in the later "hp 150 -> 777".
    // With the two item steps that makes 152, more than one batch of rows.
    for (int k = 0; k < 150; ++k) {
        setText(k % 2 ? "txtHP" : "txtOffense", QString::number(k + 1));
        apply();
    }
    action("mnuHistory")->trigger();
    auto* window = qobject_cast<frmHistory*>(m_desktop->desktop->historyWindow());
    QVERIFY(window);
    // Lets the view paint, which is what asks the model for the visible rows.
    QApplication::processEvents();
    HistoryModel* model = window->model();
    QVERIFY(model->rowCount() >= 100); // a batch read, or more
    // Some rows, but fewer than 60 of the 100 or more loaded: descriptions are made on demand and
    // not while reading.
    QVERIFY2(model->describedRows() > 0 && model->describedRows() < 60,
             qPrintable(QString::number(model->describedRows())));
    // Asks for every cell of the loaded rows, so no loaded row stays undescribed once it has run.
    // The renames below must therefore come before its first use.
    const auto rowsOf = [](const QAbstractItemModel& m) {
        QStringList rows;
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m.columnCount(); ++c)
                cells.append(m.index(r, c).data().toString());
            rows.append(cells.join(QLatin1Char('|')));
        }
        return rows;
    };
    const auto sameAsAfresh = [&] {
        // A new history window may have read fewer rows than the open one, so only as many of the
        // newest rows are compared as it holds.
        frmHistory afresh(*m_desktop->desktop->romFile(), *m_desktop->desktop->imageHistory());
        QCOMPARE(rowsOf(*model).mid(0, afresh.model()->rowCount()), rowsOf(*afresh.model()));
    };
    // Renames while most rows are not described yet: described later, they still name the
    // enemy and the item as they were then.
    setText("txtName", QStringLiteral("Renamed"));
    apply();
    QCOMPARE(model->index(0, HistoryModel::RecordColumn).data().toString(),
             QStringLiteral("1 Renamed"));
    m_window = m_desktop->desktop->editorWindow(QStringLiteral("root|items"));
    setText("txtName", QStringLiteral("New name"));
    apply();
    m_window = enemies;
    sameAsAfresh();
    const int before = model->rowCount();
    setText("txtHP", QStringLiteral("777"));
    apply();
    QCOMPARE(model->rowCount(), before + 1);
    QCOMPARE(model->index(0, HistoryModel::ChangesColumn).data().toString(),
             QStringLiteral("hp 150 -> 777"));
    sameAsAfresh();
    // The first undo takes back hp 777, the second the item's new name. Both add a row on top,
    // which moves the apply of 777 to row 2.
    action("mnuUndo")->trigger();
    action("mnuUndo")->trigger();
    QVERIFY(model->index(2, HistoryModel::WhatColumn)
                .data()
                .toString()
                .contains(QStringLiteral("no longer in the image")));
    sameAsAfresh();
    action("mnuRedo")->trigger();
    sameAsAfresh();
    // A revert of the newest ten steps, from the window.
    auto* list = child<QTreeView>(window, QStringLiteral("lstHistory"));
    // Two undo rows and one redo row lie on top, so the ten newest applies are rows 3 to 12, and
    // reverting to before row 12 reaches back over all of them.
    list->setCurrentIndex(model->index(12, 0));
    m_desktop->prompts.answerYes = true;
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdRevert")), Qt::LeftButton);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    QCOMPARE(model->index(0, HistoryModel::WhatColumn).data().toString(), QStringLiteral("Revert"));
    sameAsAfresh();
    // Scrolled to the end, the older rows are read and described as they come into view.
    list->scrollToBottom();
    QApplication::processEvents();
    // Rows are read in batches; the loop loads the rest down to the oldest step.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    sameAsAfresh();
    // The cost's step names the item by the name it had then.
    QCOMPARE(model->index(model->rowCount() - 2, HistoryModel::RecordColumn).data().toString(),
             QStringLiteral("1 Old name"));
}

void tst_History::undoReloadsTheEditorsThatShowTheRecord()
{
    setText("txtName", QStringLiteral("Lil' UFO"));
    apply();
    setText("txtHP", QStringLiteral("33")); // not applied: the undo replaces it
    action("mnuUndo")->trigger();
    // The whole record is reloaded, so the typed 33 goes too, although the step changed only the
    // name.
    QCOMPARE(control<QLineEdit>("txtName")->text(), QStringLiteral("Enemy1"));
    QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("0"));
    // This second list of enemies shows names as well and must follow the undo.
    QCOMPARE(control<QComboBox>("cbActEnemy")->itemText(0), QStringLiteral("001: Enemy1"));
    // The reloaded form matches the image; a 33 left behind in it would be written here.
    apply(); // nothing old is written back
    QCOMPARE(m_image->at(kEnemy1Hp), Byte{0});
}

void tst_History::unappliedEditsAreMarked()
{
    auto* label = child<QLabel>(m_window, QStringLiteral("lblArr_6"));
    QCOMPARE(label->text(), QStringLiteral("HP:"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Enemies"));
    setText("txtHP", QStringLiteral("120"));
    // The mark depends on the value and not on typing: 120 against the image's 0 sets it, and
    // typing 0 clears it again.
    QCOMPARE(label->text(), QStringLiteral("HP: *"));
    QVERIFY(label->font().bold());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Enemies *"));
    setText("txtHP", QStringLiteral("0")); // back to what the image holds
    QCOMPARE(label->text(), QStringLiteral("HP:"));
    setText("txtHP", QStringLiteral("120"));
    apply();
    QCOMPARE(label->text(), QStringLiteral("HP:"));
    QVERIFY(!label->font().bold());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Enemies"));
    setText("txtHP", QStringLiteral("121"));
    // Row 3 is another enemy; loading it fills the form from the image, so no edit is left to
    // mark.
    control<QComboBox>("cbEnemy")->setCurrentIndex(3); // reloaded: the edit is dropped
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Enemies"));
}

void tst_History::closingAnEditorAsksAboutEdits_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("hp"); // in the image afterwards
    // The int casts carry the enum through a test data column; the test casts it back.
    QTest::newRow("Apply") << int(UserPrompts::EditChoice::Apply) << true << 120;
    QTest::newRow("Discard") << int(UserPrompts::EditChoice::Discard) << true << 0;
    QTest::newRow("Cancel") << int(UserPrompts::EditChoice::Cancel) << false << 0;
}

void tst_History::closingAnEditorAsksAboutEdits()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, hp);
    setText("txtHP", QStringLiteral("120"));
    m_desktop->prompts.editAnswers.enqueue(static_cast<UserPrompts::EditChoice>(answer));
    // A QPointer turns null when its widget is destroyed, so the test can see whether the editor
    // is gone without touching it.
    QPointer<QWidget> window = m_window;
    // The editor sits in a subwindow, and that parent is what gets closed.
    m_window->parentWidget()->close();
    QCOMPARE(m_desktop->prompts.editQuestions.size(), 1);
    QVERIFY(m_desktop->prompts.editQuestions.first().startsWith(QStringLiteral("Enemies has")));
    QCOMPARE(m_image->at(kEnemy1Hp), Byte(hp));
    if (closed) {
        QTRY_VERIFY(window.isNull());
    } else {
        QVERIFY(window);
        QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("120")); // kept
    }
    // Without edits, nothing is asked.
    if (!closed) {
        // After Cancel the window is still open. Typing 0 restores the image's value, so the
        // second close finds no edit and the count of questions stays 1.
        setText("txtHP", QStringLiteral("0"));
        m_window->parentWidget()->close();
        QCOMPARE(m_desktop->prompts.editQuestions.size(), 1);
    }
}

void tst_History::closeRomAndQuitAskToo()
{
    setText("txtHP", QStringLiteral("120"));
    // Each way out asks again while the edit is unapplied: close, quit, open another image, and
    // close once more make the 4 questions counted at the end.
    m_desktop->prompts.editAnswers.enqueue(UserPrompts::EditChoice::Cancel);
    action("mnuClose")->trigger();
    QVERIFY(m_desktop->desktop->isImageOpen());
    QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("120"));

    m_desktop->prompts.editAnswers.enqueue(UserPrompts::EditChoice::Cancel);
    QVERIFY(!m_desktop->desktop->close()); // quitting is cancelled as well
    QVERIFY(m_desktop->desktop->isImageOpen());

    // Open ROM with an answer of Cancel keeps the image.
    TestImage other;
    m_desktop->prompts.editAnswers.enqueue(UserPrompts::EditChoice::Cancel);
    m_desktop->openThroughMenu(qPath(other));
    QCOMPARE(QString::fromStdString(m_desktop->desktop->romFile()->path()), qPath(*m_image));

    m_desktop->prompts.editAnswers.enqueue(UserPrompts::EditChoice::Apply);
    // The answer Apply writes the 120 before the image closes, so it is in the file although no
    // button was clicked.
    action("mnuClose")->trigger();
    QVERIFY(!m_desktop->desktop->isImageOpen());
    QCOMPARE(m_image->at(kEnemy1Hp), Byte{120});
    QCOMPARE(m_desktop->prompts.editQuestions.size(), 4);
    // The editor went with the image, so the pointer is cleared before cleanup() runs.
    m_window = nullptr;
}

void tst_History::aFieldChangedByAnotherProgramIsAskedAbout_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("hp");    // in the image afterwards
    QTest::addColumn<int>("money"); // typed: written unless Cancel
    // The form holds hp 0 from loading and the file holds 90. "Write Mine" puts the 0 back, "Use
    // the File's" keeps 90 and still writes the money, and "Cancel" writes neither.
    QTest::newRow("Write Mine") << int(UserPrompts::OverwriteChoice::WriteMine) << 0 << 7;
    QTest::newRow("Use the File's") << int(UserPrompts::OverwriteChoice::UseFiles) << 90 << 7;
    QTest::newRow("Cancel") << int(UserPrompts::OverwriteChoice::Cancel) << 90 << 0;
}

void tst_History::aFieldChangedByAnotherProgramIsAskedAbout()
{
    QFETCH(int, answer);
    QFETCH(int, hp);
    QFETCH(int, money);
    m_image->put(kEnemy1Hp, {90}); // another program, after the form was loaded
    setText("txtMoney", QStringLiteral("7"));
    std::vector<Byte> expected = m_image->bytes();
    // Starts from the file with hp 90 and sets the two bytes that the answer decides, so the
    // comparison also covers the rest of the file.
    expected[static_cast<std::size_t>(kEnemy1Hp.value() - 1)] = Byte(hp);
    expected[static_cast<std::size_t>(kEnemy1Money.value() - 1)] = Byte(money);
    m_desktop->prompts.overwriteAnswer = static_cast<UserPrompts::OverwriteChoice>(answer);
    apply();
    QCOMPARE(m_desktop->prompts.overwriteQuestions.size(), 1);
    // What the file holds and what the form holds: nobody typed the HP.
    QVERIFY2(m_desktop->prompts.overwriteQuestions.first().contains(
                 QStringLiteral("HP: the file now holds 90; the form holds 0.")),
             qPrintable(m_desktop->prompts.overwriteQuestions.first()));
    QVERIFY(m_image->bytes() == expected);
    if (answer == int(UserPrompts::OverwriteChoice::UseFiles))
        QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("90")); // shown as it stands
}

void tst_History::aReplacedFileIsNeverWritten_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Open It") << int(UserPrompts::ReplacedChoice::OpenIt);
    QTest::newRow("Discard") << int(UserPrompts::ReplacedChoice::Discard);
    QTest::newRow("Cancel") << int(UserPrompts::ReplacedChoice::Cancel);
}

void tst_History::aReplacedFileIsNeverWritten()
{
    QFETCH(int, answer);
    const auto choice = static_cast<UserPrompts::ReplacedChoice>(answer);
    // A patcher writes a new file over the image's name.
    const std::string path = m_image->path();
    std::vector<Byte> contents = m_image->bytes();
    // The new file differs in the money: 0x42, or 66, against the 0 in the form. The "Open It"
    // case runs into this field later.
    contents[static_cast<std::size_t>(kEnemy1Money.value() - 1)] = 0x42;
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the rename.
        std::ofstream(path + ".new", std::ios::binary)
            .write(reinterpret_cast<const char*>(contents.data()),
                   static_cast<std::streamsize>(contents.size()));
    }
    // The rename gives the name to another file while the desktop still works on the former one,
    // and the apply must notice this.
    std::filesystem::rename(path + ".new", path);
    setText("txtHP", QStringLiteral("120"));
    m_desktop->prompts.replacedAnswer = choice;
    // Kept to tell an image opened anew, with another RomFile, from one carried on with the same
    // object.
    RomFile* before = m_desktop->desktop->romFile();
    apply();
    // One question, and only one: no loop through the close question.
    QCOMPARE(m_desktop->prompts.replacedQuestions.size(), 1);
    QVERIFY2(m_desktop->prompts.replacedQuestions.first().contains(QStringLiteral("was replaced")),
             qPrintable(m_desktop->prompts.replacedQuestions.first()));
    QTest::qWait(0); // the queued answer
    QApplication::processEvents();
    QVERIFY(m_desktop->prompts.editQuestions.isEmpty());
    QVERIFY(m_image->bytes() == contents); // the new file is untouched
    switch (choice) {
    case UserPrompts::ReplacedChoice::OpenIt: {
        // The same windows on the new file, the edit kept and marked; an apply then asks about
        // the field the new file holds otherwise.
        QCOMPARE(m_desktop->desktop->romFile(), before);
        QVERIFY(m_desktop->desktop->romFile()->isFileAt(path));
        QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("120"));
        QVERIFY(m_window->windowTitle().endsWith(QLatin1String(" *")));
        // The apply meets the 66 that the form does not hold. Keeping the file's value leaves 0x42
        // in place while the typed 120 is written.
        m_desktop->prompts.overwriteAnswer = UserPrompts::OverwriteChoice::UseFiles;
        apply();
        QCOMPARE(m_desktop->prompts.overwriteQuestions.size(), 1);
        std::vector<Byte> expected = contents;
        expected[static_cast<std::size_t>(kEnemy1Hp.value() - 1)] = 120;
        QVERIFY(m_image->bytes() == expected);
        QVERIFY(m_desktop->prompts.errors.isEmpty());
        break;
    }
    case UserPrompts::ReplacedChoice::Discard:
        // The image is opened again from the event loop, so this retries until a different RomFile
        // is there.
        QTRY_VERIFY(m_desktop->desktop->isImageOpen() && m_desktop->desktop->romFile() != before);
        QVERIFY(m_desktop->desktop->romFile()->isFileAt(path));
        QVERIFY(!m_desktop->desktop->editorWindow(QStringLiteral("root|enemies")));
        m_window = nullptr;
        break;
    case UserPrompts::ReplacedChoice::Cancel:
        QCOMPARE(m_desktop->desktop->romFile(), before);
        // The desktop stays with the former file, which no longer carries the name.
        QVERIFY(!m_desktop->desktop->romFile()->isFileAt(path));
        QCOMPARE(control<QLineEdit>("txtHP")->text(), QStringLiteral("120"));
        break;
    }
}

void tst_History::aHistoryThatCannotBeWrittenIsOff()
{
    // The image made by init() has a working history, so editor, image and desktop are all set up
    // anew.
    closeEditor();
    m_image = std::make_unique<TestImage>();
    // A directory under the history's name keeps a file from being opened there.
    std::filesystem::create_directory(history::ImageHistory::historyPath(m_image->path()));
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(*m_image));
    m_window = m_desktop->openEditor(QStringLiteral("root|enemies"));
    auto* state = m_desktop->desktop->findChild<QLabel*>(QStringLiteral("lblHistoryState"));
    QVERIFY2(state->text().startsWith(QStringLiteral("History off: ")), qPrintable(state->text()));
    // Said once when the image opens and again on the first apply, not on every apply.
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QVERIFY2(m_desktop->prompts.errors[0].contains(QStringLiteral("cannot be undone")),
             qPrintable(m_desktop->prompts.errors[0]));
    setText("txtHP", QStringLiteral("120"));
    apply();
    QCOMPARE(m_image->at(kEnemy1Hp), Byte{120}); // still written
    // The first apply adds the second message; the next apply adds none.
    QCOMPARE(m_desktop->prompts.errors.size(), 2);
    QVERIFY(m_desktop->prompts.errors[1].contains(QStringLiteral("tervik-history")));
    setText("txtHP", QStringLiteral("121"));
    apply();
    QCOMPARE(m_image->at(kEnemy1Hp), Byte{121});
    QCOMPARE(m_desktop->prompts.errors.size(), 2);
    QVERIFY(!action("mnuUndo")->isEnabled());
    // This image was given no names, so the record is shown by number alone.
    QCOMPARE(statusText(), QStringLiteral("Applied: Enemies 1, 1 field"));
    m_desktop->prompts.errors.clear();
}

void tst_History::anInterruptedStepIsFinishedOrRolledBackAtOpen_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Finish") << int(UserPrompts::RecoveryChoice::Finish);
    QTest::newRow("Roll Back") << int(UserPrompts::RecoveryChoice::RollBack);
    QTest::newRow("Cancel") << int(UserPrompts::RecoveryChoice::Cancel);
}

// The program stopped after 40 of the 100 records of a table-window apply reached the image.
void tst_History::anInterruptedStepIsFinishedOrRolledBackAtOpen()
{
    QFETCH(int, answer);
    const auto choice = static_cast<UserPrompts::RecoveryChoice>(answer);
    closeEditor();
    m_image = std::make_unique<TestImage>();
    WriteSet step;
    step.table = "enemies";
    std::vector<Byte> after = m_image->bytes();
    // Enemy n gets hp n, so each record changes and a step cut short after 40 differs from both
    // whole states. The expected bytes are set alongside by index, which is one less than the
    // position.
    for (int e = 0; e < 100; ++e) {
        step.records.push_back(e + 1);
        step.writes.push_back(PendingWrite{RomPosition(1415144 + 94 * e + 33), {Byte(e + 1)}});
        after[static_cast<std::size_t>(1415144 + 94 * e + 33 - 1)] = Byte(e + 1);
    }
    const std::vector<Byte> before = m_image->bytes();
    // The stop ends the whole process, so the commit runs in a child. The child opens the image by
    // itself, with the history as its journal, and is set to stop after the 40th span written, one
    // span being one record here.
    const pid_t writer = ::fork();
    if (writer == 0) {
        auto rom = std::move(RomFile::open(m_image->path()).file);
        std::vector<std::string> notices;
        auto steps = history::ImageHistory::open(*rom, notices);
        rom->setJournal(steps.get());
        history::setStopPoint(history::StopPoint::AfterSpanWrite, 40);
        (void)rom->commit(step);
        ::_exit(0);
    }
    // Waiting also makes sure the child is done before the file is read. The child reaches
    // _exit(0) only if the stop did not happen, so the exit code tells the two apart.
    int status = 0;
    QCOMPARE(::waitpid(writer, &status, 0), writer);
    QCOMPARE(WEXITSTATUS(status), history::kStopExitCode);
    const std::vector<Byte> torn = m_image->bytes();

    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->prompts.recoveryAnswer = choice;
    m_desktop->openThroughMenu(qPath(*m_image));
    QCOMPARE(m_desktop->prompts.recoveryQuestions.size(), 1);
    QVERIFY2(m_desktop->prompts.recoveryQuestions[0].contains(
                 QStringLiteral("was interrupted: 40 of 100 records were written")),
             qPrintable(m_desktop->prompts.recoveryQuestions[0]));
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    if (choice == UserPrompts::RecoveryChoice::Cancel) {
        QVERIFY(!m_desktop->desktop->isImageOpen());
        QVERIFY(m_image->bytes() == torn);
        return;
    }
    const bool finish = choice == UserPrompts::RecoveryChoice::Finish;
    QVERIFY(m_desktop->desktop->isImageOpen());
    QVERIFY(m_image->bytes() == (finish ? after : before));
    QVERIFY2(statusText().startsWith(finish ? QStringLiteral("Finished: Enemies")
                                            : QStringLiteral("Rolled back: Enemies")),
             qPrintable(statusText()));
    QVERIFY2(action("mnuUndo")->text().startsWith(finish
                                                      ? QStringLiteral("Undo Finish: Enemies")
                                                      : QStringLiteral("Undo Roll back: Enemies")),
             qPrintable(action("mnuUndo")->text()));
    // Listed with its state; the finish or roll back and the step itself undo in turn.
    action("mnuHistory")->trigger();
    auto* window = qobject_cast<frmHistory*>(m_desktop->desktop->historyWindow());
    QVERIFY(window);
    QAbstractItemModel* rows = child<QTreeView>(window, QStringLiteral("lstHistory"))->model();
    // Row 0 is the finish or roll back, row 1 the interrupted apply it dealt with.
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->index(1, 1).data().toString(),
             QStringLiteral("Apply (interrupted: 40 of 100 records written)"));
    // Both answers undo by the same path: the first undo returns to the 40 written records, the
    // second to none. After a roll back the image thus passes through the half-written state
    // again.
    action("mnuUndo")->trigger();
    QVERIFY(m_image->bytes() == torn);
    action("mnuUndo")->trigger();
    QVERIFY(m_image->bytes() == before);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    // Opened again: nothing is asked.
    m_desktop.reset();
    // The assignment alone would destroy the old desktop only after the new one is built, which is
    // why it was reset first.
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(*m_image));
    QVERIFY(m_desktop->prompts.recoveryQuestions.isEmpty());
    QVERIFY(m_desktop->prompts.errors.isEmpty());
}

QTEST_MAIN(tst_History)
#include "tst_history.moc"
