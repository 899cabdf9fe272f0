/*
 * Runs the main window: it holds the open image, its history and its event object, and hosts the
 * tree, editor, changes and history windows in an MDI area. openRom sets these up and closeImage
 * takes them down, windows first, because they were handed references to the image. Undo, redo and
 * revert go through m_history and end in afterStep, which updates the menu, status bar and history
 * window and tells editors what to reload. Unapplied edits are settled before closeImage runs,
 * since it drops them. Child windows are kept in QPointers because the user can close them at any
 * time.
 */
#include "shell/frm_desktop.h"

#include "core/history/image_history.h"
#include "core/history/step_words.h"
#include "core/transfer/table_files.h"
#include "shell/editor_support.h"
#include "shell/frm_changes.h"
#include "shell/frm_history.h"
#include "shell/frm_main.h"
#include "shell/game_text.h"
#include "shell/image_events.h"
#include "shell/record_editor.h"
#include "shell/shell_art.h"
#include "shell/user_prompts.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tervik {

namespace {
constexpr int kCascadeStep = 24;
} // namespace

// Builds the menus, the status label and an empty MDI area; no image is open yet. The editor table
// is fetched once into m_editorSpecs. updateEditMenu must come last, because it touches the undo,
// redo, history, export and import actions and the history label, which all have to exist by then.
frmDesktop::frmDesktop(UserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), m_prompts(prompts), m_mdiArea(new QMdiArea(this)),
      m_editorSpecs(editorSpecs())
{
    setObjectName(QStringLiteral("frmDesktop"));
    setWindowTitle(tr("Tervik .3 Desktop"));
    setWindowIcon(programIcon());
    resize(1024, 768);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new QFrame(client);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    m_mdiArea->setObjectName(QStringLiteral("mdiDesktop"));
    // The stretch of 1 gives the MDI area all the height that the line above it leaves.
    layout->addWidget(m_mdiArea, 1);
    setCentralWidget(client);

    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("mnuFile"));
    m_openAction = fileMenu->addAction(tr("Open ROM"));
    m_openAction->setObjectName(QStringLiteral("mnuOpen"));
    m_openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_closeAction = fileMenu->addAction(tr("Close ROM"));
    m_closeAction->setObjectName(QStringLiteral("mnuClose"));
    // Ctrl+C closes the image; a focused text box keeps Ctrl+C for copying.
    m_closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));

    m_compareAction = fileMenu->addAction(tr("Compare With..."));
    m_compareAction->setObjectName(QStringLiteral("mnuCompare"));
    // Compare is switched by hand here, in openRom and in closeImage; updateEditMenu does not
    // cover it.
    m_compareAction->setEnabled(false);
    m_exportAction = fileMenu->addAction(tr("Export Tables..."));
    m_exportAction->setObjectName(QStringLiteral("mnuExport"));
    m_importAction = fileMenu->addAction(tr("Import Tables..."));
    m_importAction->setObjectName(QStringLiteral("mnuImport"));
    connect(m_exportAction, &QAction::triggered, this, &frmDesktop::exportTables);
    connect(m_importAction, &QAction::triggered, this, &frmDesktop::importTables);

    QMenu* editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->setObjectName(QStringLiteral("mnuEdit"));
    // A focused text box keeps Ctrl+Z and Ctrl+Y for its own typing, as it keeps Ctrl+C.
    m_undoAction = editMenu->addAction(tr("Undo Apply"));
    m_undoAction->setObjectName(QStringLiteral("mnuUndo"));
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redoAction = editMenu->addAction(tr("Redo Apply"));
    m_redoAction->setObjectName(QStringLiteral("mnuRedo"));
    m_redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    editMenu->addSeparator();
    m_historyAction = editMenu->addAction(tr("History..."));
    m_historyAction->setObjectName(QStringLiteral("mnuHistory"));
    m_historyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));

    m_historyState = new QLabel(this);
    m_historyState->setObjectName(QStringLiteral("lblHistoryState"));
    statusBar()->setObjectName(QStringLiteral("sbDesktop"));
    statusBar()->addPermanentWidget(m_historyState);

    connect(m_openAction, &QAction::triggered, this, &frmDesktop::onOpenRom);
    connect(m_compareAction, &QAction::triggered, this, &frmDesktop::onCompare);
    connect(m_closeAction, &QAction::triggered, this, &frmDesktop::closeRom);
    connect(m_undoAction, &QAction::triggered, this, &frmDesktop::undo);
    connect(m_redoAction, &QAction::triggered, this, &frmDesktop::redo);
    connect(m_historyAction, &QAction::triggered, this, &frmDesktop::showHistory);
    updateEditMenu();
}

// Covers a window destroyed with its image still open. After closeEvent has closed the image this
// does nothing, and no question about edits is asked here.
frmDesktop::~frmDesktop()
{
    closeImage();
}

void frmDesktop::closeEvent(QCloseEvent* event)
{
    // Quitting asks about unapplied edits as closing the image does.
    if (!settleAllEdits()) {
        event->ignore();
        return;
    }
    closeImage();
    event->accept();
}

// Asks about the modified editors one after another and stops at the first that may not go.
// Answers already given stand: when one editor is applied and the next gets Cancel, the first
// one's changes are not taken back.
bool frmDesktop::settleAllEdits()
{
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors)) {
        if (!sub || !m_mdiArea->subWindowList().contains(sub.data()))
            continue;
        // A window that is not a RecordEditor has no edits to settle and is passed over.
        auto* editor = dynamic_cast<RecordEditor*>(sub->widget());
        if (!editor || !editor->isModified())
            continue;
        // Brought to the front so that the user sees the form the question is about.
        m_mdiArea->setActiveSubWindow(sub);
        if (!settleEdits(*editor, m_prompts, sub->widget()))
            return false;
    }
    return true;
}

// Writes through the history, so that the step can be undone, and leaves it to the caller to
// report a failure. m_history is used without a check: openRom registers this window as the
// image's journal only once the history exists, and closeImage withdraws it before the history
// goes.
RomStatus frmDesktop::commit(RomFile& rom, const WriteSet& set)
{
    const RomStatus status = m_history->commit(rom, set);
    // The "import" label picks the verb and also makes the editors reload; for other sets no
    // recordsChanged is emitted here.
    if (status.ok())
        afterStep(set.what == "import" ? "Imported" : "Applied", set.what == "import");
    return status;
}

// Brings the window up to date after a step that succeeded. The verb in done arrives untranslated
// and goes through tr() below. With no entry from lastWritten() the method says that nothing was
// written and returns before the history window or an editor is refreshed.
void frmDesktop::afterStep(const char* done, bool reloadEditors)
{
    updateEditMenu();
    const history::Entry* entry = m_history ? m_history->lastWritten() : nullptr;
    if (!entry) {
        statusBar()->showMessage(tr("Nothing to write: the image holds these values already."));
        return;
    }
    const history::StepWords words =
        history::describeStep(*entry, *m_rom, history::currentNames(*m_rom));
    const auto count = static_cast<int>(words.fieldChanges.size());
    // Three changed fields after an apply read "Applied: <subject>, 3 fields"; a single one takes
    // the singular wording.
    statusBar()->showMessage((count == 1 ? tr("%1: %2, 1 field") : tr("%1: %2, %3 fields"))
                                 .arg(tr(done), QString::fromStdString(words.subject()))
                                 .arg(count));
    if (auto* window = qobject_cast<frmHistory*>(historyWindow()))
        window->refresh();
    if (reloadEditors) {
        // A step within one table names only its own records: entry records 3 and 5 send the list
        // 3, 5.
        QList<int> numbers(entry->records.begin(), entry->records.end());
        if (!entry->table.empty()) {
            emit m_events->recordsChanged(QString::fromStdString(entry->table), numbers);
        } else {
            // A revert over several tables: every table reloads what it shows.
            for (const tables::TableDescription* table : tables::allTables()) {
                QList<int> all;
                // lastNumber() is included: a table running from 0 to 2 sends 0, 1 and 2.
                for (int n = table->firstNumber; n <= table->lastNumber(); ++n)
                    all.append(n);
                emit m_events->recordsChanged(QString::fromStdString(table->key), all);
            }
        }
    }
}

// Works out the state and text of the actions from m_rom and m_history alone, so it can run with
// or without an image. It has to run again whenever either changes or a step is written, undone or
// redone. closeImage calls it after resetting both, which disables the actions handled here and
// clears the label.
void frmDesktop::updateEditMenu()
{
    // Dereferences m_rom, so it is called only for an undoable or redoable entry, and those are
    // looked up only when an image is open.
    const auto subjectOf = [this](const history::Entry& e) {
        return QString::fromStdString(
            history::describeStep(e, *m_rom, tables::NameLists()).subject());
    };
    const history::Entry* undoable = m_history && m_rom ? m_history->undoable() : nullptr;
    const history::Entry* redoable = m_history && m_rom ? m_history->redoable() : nullptr;
    m_undoAction->setEnabled(undoable != nullptr);
    m_redoAction->setEnabled(redoable != nullptr);
    m_undoAction->setText(
        undoable ? tr("Undo %1: %2")
                       .arg(QString::fromStdString(
                                history::describeStep(*undoable, *m_rom, tables::NameLists()).what),
                            subjectOf(*undoable))
                 : tr("Undo Apply"));
    m_redoAction->setText(
        redoable ? tr("Redo %1: %2")
                       .arg(QString::fromStdString(
                                history::describeStep(*redoable, *m_rom, tables::NameLists()).what),
                            subjectOf(*redoable))
                 : tr("Redo Apply"));
    m_historyAction->setEnabled(m_history != nullptr);
    m_exportAction->setEnabled(m_rom != nullptr);
    m_importAction->setEnabled(m_rom != nullptr);
    if (!m_rom)
        m_historyState->clear();
    else if (m_history && !m_history->isOn())
        m_historyState->setText(
            tr("History off: %1").arg(QString::fromLocal8Bit(m_history->offReason())));
    else
        m_historyState->setText(tr("History on"));
}

// Takes back the step the menu names. A replaced file goes to reportWriteFailure, which can offer
// to open what is now at the path; another refusal is shown with its reason. On success the
// editors reload, since the image no longer holds what they loaded.
void frmDesktop::undo()
{
    if (!m_history || !m_history->undoable())
        return;
    const RomStatus status = m_history->undo(*m_rom);
    if (!status.ok()) {
        if (status.isReplaced())
            reportWriteFailure(m_prompts, this, *m_rom, status, *m_events);
        else
            m_prompts.showError(
                this, tr("Undo refused: %1.").arg(QString::fromLocal8Bit(status.reason())));
        return;
    }
    afterStep("Undone", true);
}

// Mirrors undo. A failure returns before afterStep, so the menu and the editors stay as they were.
void frmDesktop::redo()
{
    if (!m_history || !m_history->redoable())
        return;
    const RomStatus status = m_history->redo(*m_rom);
    if (!status.ok()) {
        if (status.isReplaced())
            reportWriteFailure(m_prompts, this, *m_rom, status, *m_events);
        else
            m_prompts.showError(
                this, tr("Redo refused: %1.").arg(QString::fromLocal8Bit(status.reason())));
        return;
    }
    afterStep("Redone", true);
}

// Receives the id sent by the history window's revertRequested. m_rom needs no check of its own,
// because it is set whenever m_history is. A revert can span several tables, the case afterStep
// handles by reloading all of them.
void frmDesktop::revertTo(quint64 id)
{
    if (!m_history)
        return;
    const RomStatus status = m_history->revertTo(*m_rom, id);
    if (!status.ok()) {
        if (status.isReplaced())
            reportWriteFailure(m_prompts, this, *m_rom, status, *m_events);
        else
            m_prompts.showError(
                this, tr("Revert refused: %1.").arg(QString::fromLocal8Bit(status.reason())));
        return;
    }
    afterStep("Reverted", true);
}

// Null both for a deleted window and for one that has left the desktop but still awaits deletion,
// so showHistory makes a new one instead of raising a window about to vanish.
QWidget* frmDesktop::historyWindow() const
{
    return m_historyWindow && m_mdiArea->subWindowList().contains(m_historyWindow.data())
               ? m_historyWindow->widget()
               : nullptr;
}

// Keeps to one history window: an open one is refreshed, restored if minimized and activated.
void frmDesktop::showHistory()
{
    if (!m_rom || !m_history)
        return;
    if (auto* open = qobject_cast<frmHistory*>(historyWindow())) {
        open->refresh();
        m_historyWindow->showNormal();
        m_mdiArea->setActiveSubWindow(m_historyWindow);
        return;
    }
    // Made without a parent; host() hands it to the MDI area. It gets references to the image and
    // the history, so closeImage deletes it before either.
    auto* window = new frmHistory(*m_rom, *m_history);
    connect(window, &frmHistory::revertRequested, this, &frmDesktop::revertTo);
    m_historyWindow = host(window, frmHistory::kWindowSize, WindowBorder::Sizable, QPoint(60, 60));
}

frmMain* frmDesktop::treeWindow() const
{
    return m_tree ? qobject_cast<frmMain*>(m_tree->widget()) : nullptr;
}

// An unknown key yields a null QPointer and so a null result.
QWidget* frmDesktop::editorWindow(const QString& key) const
{
    const QPointer<QMdiSubWindow> sub = m_editors.value(key);
    return sub ? sub->widget() : nullptr;
}

void frmDesktop::onOpenRom()
{
    const QString path = m_prompts.chooseImageFile(this);
    if (path.isEmpty())
        return;
    openRom(path);
}

// Opens the new file and asks its questions before the current image is closed, so a failed open,
// a No or a Cancel leaves the current one in place. Opening the current image's own file is the
// exception: there the old one is already gone if the open then fails. True means the image and
// its tree window are up.
bool frmDesktop::openRom(const QString& path)
{
    const std::string filePath = QFile::encodeName(path).toStdString();
    // The open image holds locks that would refuse a second open of its own file: reopening it
    // closes it first.
    if (m_rom && m_rom->isFileAt(filePath) && !closeRom())
        return false;

    RomFile::Opened opened = RomFile::open(filePath);
    if (!opened.file) {
        m_prompts.showError(this, QString::fromLocal8Bit(opened.error));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    // An unrecognised layout is refused only if the user declines; returning here drops the newly
    // opened file.
    if (opened.file->layout() == ImageLayout::Unrecognised &&
        !m_prompts.confirm(this, tr("%1 does not look like an EarthBound image. Apply Changes "
                                    "would overwrite its bytes at fixed positions. Open it "
                                    "anyway?")
                                     .arg(name))) {
        return false;
    }
    if (!closeRom())
        return false; // Cancel on the unapplied-edits question: the open image stays
    // closeRom has left m_rom, m_history and m_events empty, so the new image starts with its own
    // set.
    m_rom = std::move(opened.file);
    m_events = std::make_unique<ImageEvents>();
    // Opened from the editors, which are being closed: queued, so the asking editor goes first.
    connect(m_events.get(), &ImageEvents::openRequested, this, &frmDesktop::openRom,
            Qt::QueuedConnection);
    // Notices from opening the history are shown to the user but do not stop the image from
    // opening.
    std::vector<std::string> notices;
    m_history = history::ImageHistory::open(*m_rom, notices);
    // Set only now because commit() relies on m_history.
    m_rom->setJournal(this);
    for (const std::string& notice : notices)
        m_prompts.showError(this, QString::fromLocal8Bit(notice));

    auto* tree = new frmMain;
    tree->setImageDescription(m_rom->layout() == ImageLayout::NoCopierHeader
                                  ? tr("%1 (no copier header)").arg(name)
                                  : name);
    connect(tree, &frmMain::editorRequested, this, &frmDesktop::openEditor);
    // The invalid QSize tells host to fit the window to its contents.
    m_tree = host(tree, QSize(), WindowBorder::FixedSingle, QPoint(0, 0));
    m_compareAction->setEnabled(true);
    updateEditMenu();
    return true;
}

// The way to close that asks first: false means an editor held it back and the image is still
// open. With no image it returns true, so openRom can call it without checking.
bool frmDesktop::closeRom()
{
    if (!m_rom)
        return true;
    if (!settleAllEdits())
        return false;
    closeImage();
    return true;
}

// Takes the image down without asking; closeRom and closeEvent call settleAllEdits first. With no
// image it does nothing, so a second call is harmless.
void frmDesktop::closeImage()
{
    if (!m_rom)
        return;
    // Windows go before the file they read from; unapplied edits are dropped.
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors))
        delete sub.data();
    m_editors.clear();
    // Windows the user closed earlier have left these pointers null, and deleting null does
    // nothing.
    delete m_changes.data();
    delete m_historyWindow.data();
    delete m_tree.data();
    m_compareAction->setEnabled(false);
    // The journal goes before the history, so the image cannot reach commit() once m_history is
    // empty.
    m_rom->setJournal(nullptr);
    m_history.reset();
    m_events.reset();
    m_rom.reset();
    updateEditMenu();
}

// Shows the editor for a key, raising an open one rather than making a second. It returns nothing
// when it opens no window, so openRecord looks for the result through editorWindow.
void frmDesktop::openEditor(const QString& key)
{
    if (!m_rom)
        return;
    // A window closed with its close box leaves the desktop at once and is deleted a moment later.
    QMdiSubWindow* open = m_editors.value(key);
    if (open && m_mdiArea->subWindowList().contains(open)) {
        open->showNormal();
        m_mdiArea->setActiveSubWindow(open);
        return;
    }
    const auto spec = m_editorSpecs.constFind(key);
    if (spec == m_editorSpecs.constEnd())
        return; // a table whose editor does not exist opens nothing
    // A file shortened since it was opened no longer holds the tables the editor reads.
    if (const RomStatus length = m_rom->checkLength(); !length.ok()) {
        m_prompts.showError(
            this,
            tr("%1.\n\nThe editor was not opened.").arg(QString::fromLocal8Bit(length.reason())));
        return;
    }
    QWidget* window = spec->create(*m_rom, m_prompts, *m_events);
    // New editors stand beside the tree window rather than over it, each a step down and to the
    // right of the last so that every title bar stays in sight.
    int openCount = 0;
    // Counts the editors still on the desktop before the new one joins them; closed ones take no
    // step.
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors))
        openCount += sub && m_mdiArea->subWindowList().contains(sub.data()) ? 1 : 0;
    const int left = m_tree && m_mdiArea->subWindowList().contains(m_tree.data())
                         ? m_tree->frameGeometry().right() + 4
                         : 0;
    // With the tree's right edge at 199 and two editors open, left is 203 and the new window goes
    // to (251, 48).
    const QPoint position(left + kCascadeStep * openCount, kCascadeStep * openCount);
    // Also replaces the entry left by a window closed earlier under the same key.
    m_editors.insert(key, host(window, spec->size, spec->border, position));
}

QWidget* frmDesktop::changesWindow() const
{
    return m_changes && m_mdiArea->subWindowList().contains(m_changes.data()) ? m_changes->widget()
                                                                              : nullptr;
}

void frmDesktop::onCompare()
{
    if (!m_rom)
        return;
    const QString path = m_prompts.chooseReferenceFile(this);
    if (!path.isEmpty())
        compareWith(path);
}

// Keeps to one changes window and gives it the new reference. If setReference fails, an open
// window is not brought forward and a new one is never shown.
void frmDesktop::compareWith(const QString& referencePath)
{
    if (!m_rom)
        return;
    if (auto* open = qobject_cast<frmChanges*>(changesWindow())) {
        if (open->setReference(referencePath)) {
            m_changes->showNormal();
            m_mdiArea->setActiveSubWindow(m_changes);
        }
        return;
    }
    auto* window = new frmChanges(*m_rom, m_prompts);
    if (!window->setReference(referencePath)) {
        // Not yet hosted and without a parent, so nothing else would delete it.
        delete window;
        return;
    }
    connect(window, &frmChanges::recordRequested, this, &frmDesktop::openRecord);
    m_changes = host(window, frmChanges::kWindowSize, WindowBorder::Sizable, QPoint(40, 40));
}

// Opens or raises the table's editor, then has it show the record. When openEditor declined, the
// cast gets null and nothing more happens.
void frmDesktop::openRecord(const QString& table, int number, const QString& field)
{
    const QString key = QStringLiteral("root|") + table;
    openEditor(key);
    if (auto* editor = dynamic_cast<RecordEditor*>(editorWindow(key)))
        editor->showRecord(number, field);
}

// Takes a snapshot, turns it into text and only then opens the target, so a failed read or a
// cancelled choice leaves an existing file untouched. The format follows the file's name.
void frmDesktop::exportTables()
{
    if (!m_rom)
        return;
    const QString path = m_prompts.chooseExportFile(this);
    if (path.isEmpty())
        return;
    const std::string filePath = QFile::encodeName(path).toStdString();
    // A name whose format is not known is written as CSV; importTables has no such fallback and
    // refuses it.
    const transfer::Format format =
        transfer::formatOfPath(filePath).value_or(transfer::Format::Csv);
    const auto image = compare::ImageSnapshot::read(*m_rom);
    if (!image.snapshot) {
        m_prompts.showError(this, QString::fromLocal8Bit(image.error));
        return;
    }
    std::string text;
    QString what = tr("all tables");
    if (format == transfer::Format::Csv) {
        QStringList titles;
        for (const tables::TableDescription* t : tables::allTables())
            titles.append(QString::fromStdString(t->title));
        const int chosen =
            m_prompts.chooseTable(this, tr("A CSV file holds one table. Which one?"), titles);
        // A negative index means that no table was chosen.
        if (chosen < 0)
            return;
        const tables::TableDescription& table = *tables::allTables().at(chosen);
        text = transfer::exportCsv(*image.snapshot, table);
        what = titles.at(chosen);
    } else {
        text = transfer::exportJson(*image.snapshot, tables::allTables());
    }
    QFile file(path);
    // A write may sit in QFile's buffer, so the size check alone would miss a full disk; the flush
    // brings such an error out before success is announced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.flush()) {
        m_prompts.showError(this, tr("Could not write %1: %2.").arg(path, file.errorString()));
        return;
    }
    statusBar()->showMessage(tr("Exported: %1 to %2").arg(what, QFileInfo(path).fileName()));
}

// Plans the whole import against a snapshot before anything is written: a single refused cell
// stops it all, and the user confirms the list of changes first. The write at the end is one step,
// so it is undone as one.
void frmDesktop::importTables()
{
    if (!m_rom)
        return;
    const QString path = m_prompts.chooseImportFile(this);
    if (path.isEmpty())
        return;
    const std::optional<transfer::Format> format =
        transfer::formatOfPath(QFile::encodeName(path).toStdString());
    QFile file(path);
    if (!format) {
        m_prompts.showError(this, tr("%1 is not a table file: its name ends neither in .csv nor "
                                     "in .json.")
                                      .arg(path));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_prompts.showError(this, tr("Could not read %1: %2.").arg(path, file.errorString()));
        return;
    }
    const QByteArray contents = file.readAll();
    const auto image = compare::ImageSnapshot::read(*m_rom);
    if (!image.snapshot) {
        m_prompts.showError(this, QString::fromLocal8Bit(image.error));
        return;
    }
    // A view into contents, not a copy: contents must stay alive and unchanged until the second
    // planImport below is done.
    const std::string_view text(contents.constData(), static_cast<std::size_t>(contents.size()));
    transfer::ImportPlan plan = transfer::planImport(*image.snapshot, text, *format);
    // Recognised by the opening words of the first refusal, so this text must stay in step with
    // the message planImport gives.
    if (!plan.ok() && *format == transfer::Format::Csv &&
        plan.refusals.front().rfind("The header matches", 0) == 0) {
        // A header that does not name one table: the user names it.
        QStringList titles;
        for (const tables::TableDescription* t : tables::allTables())
            titles.append(QString::fromStdString(t->title));
        const int chosen = m_prompts.chooseTable(
            this, tr("Which table does %1 hold?").arg(QFileInfo(path).fileName()), titles);
        if (chosen < 0)
            return;
        // Planned again from the start, now with the table's key given, so the first plan's
        // refusals are gone.
        plan = transfer::planImport(*image.snapshot, text, *format,
                                    tables::allTables().at(chosen)->key);
    }
    if (!plan.ok()) {
        QString message = tr("Nothing was imported. These cells cannot be stored as they are:\n");
        for (const std::string& refusal : plan.refusals)
            message += QStringLiteral("\n") + QString::fromStdString(refusal);
        // The list may hold fewer refusals than were counted: 25 counted and 20 listed add "...
        // and 5 more."
        if (plan.refusalCount > plan.refusals.size())
            message += tr("\n... and %1 more.").arg(plan.refusalCount - plan.refusals.size());
        m_prompts.showError(this, message);
        return;
    }
    // The file holds what the image holds already, so there is nothing to confirm or write.
    if (plan.step.writes.empty()) {
        statusBar()->showMessage(QString::fromStdString(transfer::importSummary(plan)));
        return;
    }
    QStringList lines;
    for (const compare::Change& change : plan.changes)
        lines.append(QString::fromStdString(compare::changeLine(change)));
    // Declining leaves the image as it was, since nothing has been written up to here.
    if (!m_prompts.confirmChanges(this,
                                  tr("Importing %1 changes %2")
                                      .arg(QFileInfo(path).fileName(),
                                           QString::fromStdString(transfer::importSummary(plan))),
                                  lines))
        return;
    // Only a failure is reported here; the "Imported" message belongs to afterStep.
    if (const RomStatus status = m_rom->commit(plan.step); !status.ok())
        reportWriteFailure(m_prompts, this, *m_rom, status, *m_events);
}

// Wraps a form in an MDI subwindow, which then owns it, and gives it frame buttons, size and
// place. Callers store the returned pointer in a QPointer, since the subwindow deletes itself when
// closed.
QMdiSubWindow* frmDesktop::host(QWidget* window, QSize size, WindowBorder border, QPoint position)
{
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
    // FixedDialog gets only a close button, FixedSingle adds minimize, and Sizable adds maximize
    // as well. Changing the flags hides a widget, so show() has to come later.
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border != WindowBorder::FixedDialog)
        flags |= Qt::WindowMinimizeButtonHint;
    if (border == WindowBorder::Sizable)
        flags |= Qt::WindowMaximizeButtonHint;
    sub->setWindowFlags(flags);
    sub->setWindowIcon(window->windowIcon());
    // The asked size grows to the minimum hint in each direction: 300x200 with a hint of 320x180
    // becomes 320x200.
    if (size.isValid())
        sub->resize(size.expandedTo(sub->minimumSizeHint()));
    else
        sub->adjustSize();
    // Fixes the size just reached, so it must follow the resize or adjustSize above.
    if (border != WindowBorder::Sizable)
        sub->setFixedSize(sub->size());
    sub->move(position);
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    return sub;
}

} // namespace tervik
