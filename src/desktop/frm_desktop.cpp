#include "desktop/frm_desktop.h"

#include "core/files/input_file.h"
#include "core/files/output_file.h"

#include "editors/encounters/frm_encounter_map.h"

#include "core/history/image_history.h"
#include "core/history/step_words.h"
#include "core/image/checksum.h"
#include "core/image/image_facts.h"
#include "core/transfer/table_files.h"
#include "desktop/emulator.h"
#include "desktop/frm_main.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/art.h"
#include "widgets/editor_support.h"
#include "widgets/game_text.h"
#include "widgets/record_editor.h"
#include "widgets/used_by_panel.h"
#include "windows/changes/frm_changes.h"
#include "windows/history/frm_history.h"
#include "windows/image_info/frm_image_info.h"
#include "windows/settings/frm_settings.h"
#include "windows/table/frm_table.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>
#include <filesystem>

namespace tervik {

namespace {
constexpr int kCascadeStep = 24;
} // namespace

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
    layout->addWidget(m_mdiArea, 1);
    setCentralWidget(client);

    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("mnuFile"));
    m_openAction = fileMenu->addAction(tr("Open ROM"));
    m_openAction->setObjectName(QStringLiteral("mnuOpen"));
    m_openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_recentMenu = fileMenu->addMenu(tr("Recent Images"));
    m_recentMenu->setObjectName(QStringLiteral("mnuRecent"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &frmDesktop::rebuildRecentMenu);
    m_closeAction = fileMenu->addAction(tr("Close ROM"));
    m_closeAction->setObjectName(QStringLiteral("mnuClose"));
    // Ctrl+C closes the image; a focused text box keeps Ctrl+C for copying.
    m_closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_closeAction->setEnabled(false); // until an image is open

    m_compareAction = fileMenu->addAction(tr("Compare With..."));
    m_compareAction->setObjectName(QStringLiteral("mnuCompare"));
    m_compareAction->setEnabled(false);
    m_exportAction = fileMenu->addAction(tr("Export Tables..."));
    m_exportAction->setObjectName(QStringLiteral("mnuExport"));
    m_importAction = fileMenu->addAction(tr("Import Tables..."));
    m_importAction->setObjectName(QStringLiteral("mnuImport"));
    connect(m_exportAction, &QAction::triggered, this, &frmDesktop::exportTables);
    connect(m_importAction, &QAction::triggered, this, &frmDesktop::importTables);
    m_createPatchAction = fileMenu->addAction(tr("Create Patch..."));
    m_createPatchAction->setObjectName(QStringLiteral("mnuCreatePatch"));
    m_applyPatchAction = fileMenu->addAction(tr("Apply Patch..."));
    m_applyPatchAction->setObjectName(QStringLiteral("mnuApplyPatch"));
    connect(m_createPatchAction, &QAction::triggered, this, &frmDesktop::createPatch);
    connect(m_applyPatchAction, &QAction::triggered, this, &frmDesktop::applyPatch);
    m_savePictureAction = fileMenu->addAction(tr("Save Picture..."));
    m_savePictureAction->setObjectName(QStringLiteral("mnuSavePicture"));
    m_savePictureAction->setToolTip(tr("The Encounter Map on show as a PNG picture"));
    m_savePictureAction->setEnabled(false);
    connect(m_savePictureAction, &QAction::triggered, this, &frmDesktop::savePicture);
    // Only while the Encounter Map is the window on show.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        m_savePictureAction->setEnabled(sub && qobject_cast<frmEncounterMap*>(sub->widget()));
    });
    fileMenu->addSeparator();
    m_infoAction = fileMenu->addAction(tr("Image Information..."));
    m_infoAction->setObjectName(QStringLiteral("mnuInfo"));
    connect(m_infoAction, &QAction::triggered, this, &frmDesktop::showImageInfo);
    m_playAction = fileMenu->addAction(tr("Play in Emulator"));
    m_playAction->setObjectName(QStringLiteral("mnuPlay"));
    m_playAction->setShortcut(QKeySequence(Qt::Key_F5));
    connect(m_playAction, &QAction::triggered, this, &frmDesktop::playInEmulator);
    QAction* settings = fileMenu->addAction(tr("Settings..."));
    settings->setObjectName(QStringLiteral("mnuSettings"));
    connect(settings, &QAction::triggered, this, &frmDesktop::showSettings);
    fileMenu->addSeparator();
    QAction* quit = fileMenu->addAction(tr("Quit"));
    quit->setObjectName(QStringLiteral("mnuQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    // The same way out as the window's close box: unapplied edits are asked about.
    connect(quit, &QAction::triggered, this, &QWidget::close);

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

    m_windowMenu = menuBar()->addMenu(tr("&Window"));
    m_windowMenu->setObjectName(QStringLiteral("mnuWindow"));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &frmDesktop::rebuildWindowMenu);
    rebuildWindowMenu();
    setAcceptDrops(true);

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

frmDesktop::~frmDesktop()
{
    closeImage();
}

void frmDesktop::closeEvent(QCloseEvent* event)
{
    // A quit while a question is open (in the question's own event loop) would close the image
    // under the code that asked: the question is closed, which answers it as Cancel, and the
    // quit goes on once that code has returned.
    if (m_prompts.isAsking() || QApplication::activeModalWidget()) {
        event->ignore();
        if (QWidget* question = QApplication::activeModalWidget())
            question->close();
        if (!m_quitWaiting) {
            m_quitWaiting = true;
            QTimer::singleShot(0, this, &frmDesktop::quitWhenAnswered);
        }
        return;
    }
    // Quitting asks about unapplied edits as closing the image does.
    if (!settleAllEdits()) {
        event->ignore();
        return;
    }
    closeImage();
    QSettings settings;
    settings.setValue(QStringLiteral("desktop/maximized"), isMaximized());
    settings.setValue(QStringLiteral("desktop/geometry"), normalGeometry());
    event->accept();
}

void frmDesktop::quitWhenAnswered()
{
    if (m_prompts.isAsking() || QApplication::activeModalWidget()) {
        if (QWidget* question = QApplication::activeModalWidget())
            question->close();
        QTimer::singleShot(10, this, &frmDesktop::quitWhenAnswered);
        return;
    }
    m_quitWaiting = false;
    close();
}

void frmDesktop::savePicture()
{
    QMdiSubWindow* sub = m_mdiArea->activeSubWindow();
    auto* map = sub ? qobject_cast<frmEncounterMap*>(sub->widget()) : nullptr;
    if (!map || !m_rom)
        return;
    const QString path = m_prompts.choosePictureFile(this);
    if (path.isEmpty())
        return;
    std::string why;
    const std::vector<Byte> png = map->pictureFile(why);
    // The save dialog asked before replacing a file; the image is never written over.
    if (why.empty())
        why = files::writeNewFile(QFile::encodeName(path).toStdString(), png,
                                  files::OutputRules{true, {m_rom->path()}});
    if (!why.empty()) {
        m_prompts.showError(this, tr("Could not write %1: %2. Nothing was written.")
                                      .arg(path, QString::fromLocal8Bit(why)));
        return;
    }
    statusBar()->showMessage(tr("Wrote %1: the Encounter Map at %2 pixels a cell")
                                 .arg(QFileInfo(path).fileName())
                                 .arg(map->view()->zoom()));
}

bool frmDesktop::settleAllEdits()
{
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors)) {
        if (!sub || !m_mdiArea->subWindowList().contains(sub.data()))
            continue;
        auto* editor = dynamic_cast<RecordEditor*>(sub->widget());
        if (!editor || !editor->isModified())
            continue;
        m_mdiArea->setActiveSubWindow(sub);
        if (!settleEdits(*editor, m_prompts, sub->widget()))
            return false;
    }
    return true;
}

RomStatus frmDesktop::commit(RomFile& rom, const WriteSet& set)
{
    if (!m_history->isOn() && !m_historyOffTold) {
        m_historyOffTold = true;
        m_prompts.showError(this, tr("History off: %1. This write and those after it cannot be "
                                     "undone.")
                                      .arg(QString::fromLocal8Bit(m_history->offReason())));
    }
    const RomStatus status = m_history->commit(rom, set);
    if (status.ok()) {
        const bool import = set.what == "import" || set.what == "patch";
        // An import reloads every window that shows its records; an apply only the table
        // windows, since the form that applied shows what it wrote.
        afterStep(set.what == "patch" ? "Patched" : import ? "Imported" : "Applied", import);
        if (!import) {
            emit m_events->recordsWritten(QString::fromStdString(set.table),
                                          QList<int>(set.records.begin(), set.records.end()));
        }
    }
    return status;
}

void frmDesktop::afterStep(const char* done, bool reloadEditors)
{
    updateEditMenu();
    const history::Entry* entry = m_history ? m_history->lastWritten() : nullptr;
    if (!entry) {
        statusBar()->showMessage(tr("Nothing to write: the image holds these values already."));
        return;
    }
    // The index follows the step's bytes.
    std::vector<links::LinkIndex::Run> runs;
    for (const history::Span& s : entry->spans)
        runs.push_back({s.position, static_cast<std::int32_t>(s.after.size())});
    m_events->links().update(links::LinkIndex::readerOf(*m_rom), runs);
    emit m_events->linksChanged();
    const history::StepWords words =
        history::describeStep(*entry, *m_rom, history::currentNames(*m_rom));
    const auto count = static_cast<int>(words.fieldChanges.size());
    const QString subject = QString::fromStdString(words.subject());
    QString message = count == 1
                          ? tr("%1: %2, 1 field").arg(tr(done), subject)
                          : tr("%1: %2, %3 fields").arg(tr(done), subject, QString::number(count));
    // How far it reaches: the places that use the records it changed.
    if (links::LinkIndex::isTarget(entry->table)) {
        std::size_t uses = 0;
        for (const int number : entry->records)
            uses += m_events->links().countOf(entry->table, number);
        if (uses > 0)
            message += uses == 1 ? tr("; used in 1 place") : tr("; used in %1 places").arg(uses);
    }
    statusBar()->showMessage(message);
    if (auto* window = qobject_cast<frmHistory*>(historyWindow()))
        window->refresh();
    if (reloadEditors) {
        QList<int> numbers(entry->records.begin(), entry->records.end());
        if (!entry->table.empty()) {
            emit m_events->recordsChanged(QString::fromStdString(entry->table), numbers);
        } else {
            // A revert over several tables: every table reloads what it shows.
            for (const tables::TableDescription* table : tables::allTables()) {
                QList<int> all;
                for (int n = table->firstNumber; n <= table->lastNumber(); ++n)
                    all.append(n);
                emit m_events->recordsChanged(QString::fromStdString(table->key), all);
            }
            // ... and the windows of the encounter data, which reload whatever they show.
            emit m_events->recordsChanged(QString(), {});
        }
    }
}

void frmDesktop::updateEditMenu()
{
    // "Undo Apply: Enemies 1 Insane Cultist", or the plain caption when there is nothing to do.
    const auto caption = [this](const QString& verb, const history::Entry* step) {
        if (!step)
            return tr("%1 Apply").arg(verb);
        const history::StepWords words = history::describeStep(*step, *m_rom, tables::NameLists());
        return tr("%1 %2: %3")
            .arg(verb, QString::fromStdString(words.what), QString::fromStdString(words.subject()));
    };
    const history::Entry* undoable = m_history && m_rom ? m_history->undoable() : nullptr;
    const history::Entry* redoable = m_history && m_rom ? m_history->redoable() : nullptr;
    m_undoAction->setEnabled(undoable != nullptr);
    m_redoAction->setEnabled(redoable != nullptr);
    m_undoAction->setText(caption(tr("Undo"), undoable));
    m_redoAction->setText(caption(tr("Redo"), redoable));
    m_historyAction->setEnabled(m_history != nullptr);
    m_exportAction->setEnabled(m_rom != nullptr);
    m_importAction->setEnabled(m_rom != nullptr);
    m_createPatchAction->setEnabled(m_rom != nullptr);
    m_applyPatchAction->setEnabled(m_rom != nullptr);
    m_infoAction->setEnabled(m_rom != nullptr);
    m_playAction->setEnabled(m_rom != nullptr);
    if (!m_rom)
        m_historyState->clear();
    else if (m_history && !m_history->isOn())
        m_historyState->setText(
            tr("History off: %1").arg(QString::fromLocal8Bit(m_history->offReason())));
    else
        m_historyState->setText(tr("History on"));
}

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

void frmDesktop::revertTo(quint64 id)
{
    if (!m_history)
        return;
    // Asked first, naming what it would write: the records whose bytes change.
    const history::ImageHistory::RevertPlan plan = m_history->planRevert(*m_rom, id);
    if (plan.status.ok()) {
        if (plan.step.spans.empty()) {
            statusBar()->showMessage(
                tr("Nothing to revert: the image holds what it held before that step."));
            return;
        }
        const history::StepWords words =
            history::describeStep(plan.step, *m_rom, history::currentNames(*m_rom));
        if (!m_prompts.confirm(
                this, tr("Revert to before step %1? It writes %2, as one step that Undo takes "
                         "back:\n\n%3")
                          .arg(id)
                          .arg(QString::fromStdString(words.subject()),
                               QString::fromStdString(words.summary(20)))))
            return;
    }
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

QWidget* frmDesktop::historyWindow() const
{
    return m_historyWindow && m_mdiArea->subWindowList().contains(m_historyWindow.data())
               ? m_historyWindow->widget()
               : nullptr;
}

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
    auto* window = new frmHistory(*m_rom, *m_history);
    connect(window, &frmHistory::revertRequested, this, &frmDesktop::revertTo);
    m_historyWindow = host(window, frmHistory::kWindowSize, WindowBorder::Sizable, QPoint(60, 60));
}

frmMain* frmDesktop::treeWindow() const
{
    return m_tree ? qobject_cast<frmMain*>(m_tree->widget()) : nullptr;
}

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

bool frmDesktop::openRom(const QString& path)
{
    return openRomFile(QFile::encodeName(path).toStdString());
}

bool frmDesktop::openRomFile(const std::string& filePath)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(filePath));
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
    if (!looksLikeTheGame(*opened.file, name)) {
        return false;
    }
    if (!closeRom())
        return false; // Cancel on the unapplied-edits question: the open image stays
    m_rom = std::move(opened.file);
    m_events = std::make_unique<ImageEvents>();
    // Opened from the editors, which are being closed: queued, so the asking editor goes first.
    connect(m_events.get(), &ImageEvents::openRequested, this, &frmDesktop::openRom,
            Qt::QueuedConnection);
    connect(m_events.get(), &ImageEvents::tableViewRequested, this, &frmDesktop::openTable);
    connect(m_events.get(), &ImageEvents::whereRequested, this, [this](int enemy) {
        const QString key = QStringLiteral("root|encounters|encounter_map");
        openEditor(key);
        if (auto* map = qobject_cast<frmEncounterMap*>(editorWindow(key)))
            map->showWhere(enemy);
    });
    connect(m_events.get(), &ImageEvents::replacedFileChosen, this, &frmDesktop::openReplacingFile,
            Qt::QueuedConnection);
    connect(m_events.get(), &ImageEvents::recordRequested, this, &frmDesktop::openRecord);
    const char* recovered = nullptr;
    if (!startHistory(name, recovered))
        return false;
    m_events->links().build(links::LinkIndex::readerOf(*m_rom));

    showTree();
    m_compareAction->setEnabled(true);
    m_closeAction->setEnabled(true);
    updateEditMenu();
    addRecent(filePath);
    m_prompts.setStartFolder(QFileInfo(path).absolutePath());
    // The Open ROM dialog starts there after a restart too.
    QSettings().setValue(QStringLiteral("desktop/lastFolder"), QFileInfo(path).absolutePath());
    if (recovered)
        afterStep(recovered, true);
    return true;
}

bool frmDesktop::looksLikeTheGame(const RomFile& file, const QString& name)
{
    // A file without the title, or of no size the game's images have, is asked about: Apply
    // Changes writes at fixed positions.
    QString why;
    if (file.layout() == ImageLayout::Unrecognised)
        why = tr("%1 does not look like an EarthBound image.").arg(name);
    else if (!file.isSizeRecognised())
        why = tr("%1 is %2 bytes long, which is no size of an EarthBound image (3, 4 or 6 MiB, "
                 "with or without a 512-byte copier header).")
                  .arg(name)
                  .arg(file.size());
    if (why.isEmpty())
        return true;
    return m_prompts.confirm(this, why + tr(" Apply Changes would overwrite its bytes at fixed "
                                            "positions. Open it anyway?"));
}

bool frmDesktop::startHistory(const QString& name, const char*& recovered)
{
    if (m_rom)
        m_rom->setJournal(nullptr);
    std::vector<std::string> notices;
    m_history = history::ImageHistory::open(*m_rom, notices);
    // The program writes on without a history, having said so; the command line refuses.
    m_history->setWritesWithoutHistory(true);
    m_historyOffTold = false;
    m_rom->setJournal(this);
    for (const std::string& notice : notices)
        m_prompts.showError(this, QString::fromLocal8Bit(notice));
    if (!m_history->isOn()) {
        m_prompts.showError(this, tr("History off: %1. Applies are written without it and "
                                     "cannot be undone.")
                                      .arg(QString::fromLocal8Bit(m_history->offReason())));
    }
    recovered = nullptr;
    while (const history::Recovery* recovery = m_history->pendingRecovery()) {
        const auto choice = m_prompts.askRecovery(
            this, tr("%1\n\nFinish writes the new values into the records not yet written; Roll "
                     "Back puts the old values back into those already written. Either is a step "
                     "of its own that can be undone. Cancel closes the image and writes nothing.")
                      .arg(QString::fromLocal8Bit(recovery->summary())));
        if (choice == UserPrompts::RecoveryChoice::Cancel) {
            closeImage();
            return false;
        }
        const bool finish = choice == UserPrompts::RecoveryChoice::Finish;
        if (const RomStatus status =
                finish ? m_history->finish(*m_rom) : m_history->rollBack(*m_rom);
            !status.ok()) {
            m_prompts.showError(this, tr("Could not write %1: %2. The image was closed.")
                                          .arg(name, QString::fromLocal8Bit(status.reason())));
            closeImage();
            return false;
        }
        recovered = finish ? "Finished" : "Rolled back";
    }
    return true;
}

void frmDesktop::openReplacingFile(bool keepEdits)
{
    if (!m_rom)
        return;
    const std::string filePath = m_rom->path();
    const QString path = QFile::decodeName(QByteArray::fromStdString(filePath));
    if (!keepEdits) {
        closeImage(); // the edits go with the windows, unasked: the user said Discard
        openRomFile(filePath);
        return;
    }
    // The file now at the path takes the old one's place under every window, which keep what
    // they show and their edits; an apply then asks about each field the new file holds
    // otherwise than the form was loaded from.
    RomFile::Opened opened = RomFile::open(filePath);
    if (!opened.file) {
        m_prompts.showError(this, QString::fromLocal8Bit(opened.error));
        return;
    }
    const QString name = QFileInfo(path).fileName();
    if (!looksLikeTheGame(*opened.file, name)) {
        return;
    }
    delete m_historyWindow.data();
    m_rom->setJournal(nullptr);
    m_history.reset();
    m_rom->takeOver(*opened.file); // the old file is closed with opened
    const char* recovered = nullptr;
    if (!startHistory(name, recovered))
        return;
    m_events->links().build(links::LinkIndex::readerOf(*m_rom));
    emit m_events->linksChanged();
    updateEditMenu();
    statusBar()->showMessage(
        recovered ? QString()
                  : tr("Opened the file now at %1; the windows keep their edits.").arg(path));
    if (recovered)
        afterStep(recovered, true);
}

bool frmDesktop::closeRom()
{
    if (!m_rom)
        return true;
    if (!settleAllEdits())
        return false;
    closeImage();
    return true;
}

void frmDesktop::closeImage()
{
    if (!m_rom)
        return;
    // Windows go before the file they read from; unapplied edits are dropped.
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors)) {
        rememberPosition(sub.data());
        delete sub.data();
    }
    m_editors.clear();
    delete m_changes.data();
    delete m_historyWindow.data();
    delete m_infoWindow.data();
    rememberPosition(m_tree.data());
    delete m_tree.data();
    m_compareAction->setEnabled(false);
    m_closeAction->setEnabled(false);
    m_savePictureAction->setEnabled(false);
    m_rom->setJournal(nullptr);
    m_history.reset();
    m_events.reset();
    m_rom.reset();
    updateEditMenu();
}

void frmDesktop::openEditor(const QString& key)
{
    if (!m_rom)
        return;
    if (key.startsWith(QLatin1String("root|more|"))) {
        openTable(key.mid(static_cast<qsizetype>(std::strlen("root|more|"))));
        return;
    }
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
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors))
        openCount += sub && m_mdiArea->subWindowList().contains(sub.data()) ? 1 : 0;
    const int left = m_tree && m_mdiArea->subWindowList().contains(m_tree.data())
                         ? m_tree->frameGeometry().right() + 4
                         : 0;
    QPoint position(left + kCascadeStep * openCount, kCascadeStep * openCount);
    // Where the user left it last, when that is still inside the desktop.
    const QVariant saved = QSettings().value(QStringLiteral("windows/") + window->objectName());
    if (saved.canConvert<QPoint>() &&
        m_mdiArea->viewport()->rect().adjusted(0, 0, -24, -24).contains(saved.toPoint()))
        position = saved.toPoint();
    QMdiSubWindow* sub = host(window, spec->size, spec->border, position);
    sub->installEventFilter(this);
    m_editors.insert(key, sub);
}

bool frmDesktop::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close)
        rememberPosition(qobject_cast<QMdiSubWindow*>(watched));
    return QMainWindow::eventFilter(watched, event);
}

void frmDesktop::rememberPosition(QMdiSubWindow* sub)
{
    if (!sub || !sub->widget())
        return;
    if (sub == m_tree.data()) {
        // The tree window keeps its place at the top left, and its size.
        QSettings().setValue(QStringLiteral("windows/frmMain/size"), sub->size());
        return;
    }
    QSettings().setValue(QStringLiteral("windows/") + sub->widget()->objectName(), sub->pos());
}

void frmDesktop::showAtStart()
{
    const QSettings settings;
    if (const QString folder = settings.value(QStringLiteral("desktop/lastFolder")).toString();
        !folder.isEmpty() && QFileInfo(folder).isDir())
        m_prompts.setStartFolder(folder);
    const QRect saved = settings.value(QStringLiteral("desktop/geometry")).toRect();
    // A position off every screen (a screen unplugged since) is ignored.
    if (saved.isValid() && QGuiApplication::screenAt(saved.center())) {
        setGeometry(saved);
        if (settings.value(QStringLiteral("desktop/maximized"), true).toBool())
            showMaximized();
        else
            show();
        return;
    }
    // The whole screen also where no window manager maximises windows.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

QList<QByteArray> frmDesktop::recentImages() const
{
    QList<QByteArray> list;
    for (const QVariant& v : QSettings().value(QStringLiteral("recentImages")).toList())
        list.append(v.toByteArray());
    return list;
}

void frmDesktop::addRecent(const std::string& path)
{
    // Kept as the bytes of the name, so that any name the file system holds comes back.
    const QByteArray absolute = QFile::encodeName(
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath());
    const QByteArray entry = path.front() == '/' ? QByteArray::fromStdString(path) : absolute;
    QList<QByteArray> list = recentImages();
    list.removeAll(entry);
    list.prepend(entry);
    while (list.size() > kRecentCount)
        list.removeLast();
    QVariantList values;
    for (const QByteArray& e : list)
        values.append(e);
    QSettings().setValue(QStringLiteral("recentImages"), values);
    rebuildRecentMenu();
}

void frmDesktop::rebuildRecentMenu()
{
    m_recentMenu->clear();
    const QList<QByteArray> list = recentImages();
    int n = 1;
    for (const QByteArray& entry : list) {
        const QString name = QFile::decodeName(entry);
        std::error_code ignored;
        // Asked with the name's own bytes: decoding loses those that are not UTF-8.
        const bool exists = std::filesystem::exists(entry.toStdString(), ignored);
        QAction* action = m_recentMenu->addAction(exists ? QStringLiteral("&%1 %2").arg(n).arg(name)
                                                         : tr("%1 %2 (missing)").arg(n).arg(name));
        action->setObjectName(QStringLiteral("mnuRecent_%1").arg(n - 1));
        action->setEnabled(exists); // a file that is gone is shown, greyed out
        connect(action, &QAction::triggered, this,
                [this, entry] { openRomFile(entry.toStdString()); });
        ++n;
    }
    if (!list.isEmpty())
        m_recentMenu->addSeparator();
    QAction* clear = m_recentMenu->addAction(tr("Clear Menu"));
    clear->setObjectName(QStringLiteral("mnuClearRecent"));
    clear->setEnabled(!list.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        QSettings().remove(QStringLiteral("recentImages"));
        rebuildRecentMenu();
    });
}

void frmDesktop::rebuildWindowMenu()
{
    m_windowMenu->clear();
    QAction* tables = m_windowMenu->addAction(tr("Tables"));
    tables->setObjectName(QStringLiteral("mnuTables"));
    tables->setEnabled(m_rom != nullptr);
    connect(tables, &QAction::triggered, this, &frmDesktop::showTables);
    m_windowMenu->addSeparator();
    QAction* cascade = m_windowMenu->addAction(tr("Cascade"));
    cascade->setObjectName(QStringLiteral("mnuCascade"));
    connect(cascade, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
    QAction* tile = m_windowMenu->addAction(tr("Tile"));
    tile->setObjectName(QStringLiteral("mnuTile"));
    connect(tile, &QAction::triggered, m_mdiArea, &QMdiArea::tileSubWindows);
    QAction* next = m_windowMenu->addAction(tr("Next"));
    next->setObjectName(QStringLiteral("mnuNext"));
    next->setShortcuts(QKeySequence::NextChild);
    connect(next, &QAction::triggered, m_mdiArea, &QMdiArea::activateNextSubWindow);
    QAction* previous = m_windowMenu->addAction(tr("Previous"));
    previous->setObjectName(QStringLiteral("mnuPrevious"));
    previous->setShortcuts(QKeySequence::PreviousChild);
    connect(previous, &QAction::triggered, m_mdiArea, &QMdiArea::activatePreviousSubWindow);
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    if (!windows.isEmpty())
        m_windowMenu->addSeparator();
    auto* group = new QActionGroup(m_windowMenu);
    int n = 1;
    for (QMdiSubWindow* sub : windows) {
        QAction* action = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(
            sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle()));
        action->setCheckable(true);
        action->setChecked(sub == m_mdiArea->activeSubWindow());
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this, [this, sub] {
            sub->showNormal();
            m_mdiArea->setActiveSubWindow(sub);
        });
    }
}

void frmDesktop::showTables()
{
    if (!m_rom)
        return;
    if (m_tree && m_mdiArea->subWindowList().contains(m_tree.data())) {
        m_tree->showNormal();
        m_mdiArea->setActiveSubWindow(m_tree);
        return;
    }
    showTree(); // closed with its close box: made again for the image that is open
}

void frmDesktop::showTree()
{
    auto* tree = new frmMain;
    const QString name =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(m_rom->path()))).fileName();
    tree->setImageDescription(m_rom->layout() == ImageLayout::NoCopierHeader
                                  ? tr("%1 (no copier header)").arg(name)
                                  : name);
    connect(tree, &frmMain::editorRequested, this, &frmDesktop::openEditor);
    const QSize size =
        QSettings().value(QStringLiteral("windows/frmMain/size"), frmMain::kWindowSize).toSize();
    m_tree = host(tree, size.isValid() ? size : frmMain::kWindowSize, WindowBorder::Sizable,
                  QPoint(0, 0));
    m_tree->installEventFilter(this);
}

void frmDesktop::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void frmDesktop::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    // By the same path as Open ROM: checked first, the open image closed only when it opens.
    openRomFile(QFile::encodeName(urls.first().toLocalFile()).toStdString());
}

QWidget* frmDesktop::imageInfoWindow() const
{
    return m_infoWindow && m_mdiArea->subWindowList().contains(m_infoWindow.data())
               ? m_infoWindow->widget()
               : nullptr;
}

void frmDesktop::showImageInfo()
{
    if (!m_rom)
        return;
    if (auto* open = qobject_cast<frmImageInfo*>(imageInfoWindow())) {
        open->refresh();
        m_mdiArea->setActiveSubWindow(m_infoWindow);
        return;
    }
    auto* window = new frmImageInfo(*m_rom);
    connect(window, &frmImageInfo::fixRequested, this, &frmDesktop::fixChecksum);
    m_infoWindow = host(window, frmImageInfo::kWindowSize, WindowBorder::Sizable, QPoint(80, 80));
}

void frmDesktop::fixChecksum()
{
    if (!m_rom)
        return;
    std::vector<Byte> game;
    if (const RomStatus read = m_rom->readGameImage(game); !read.ok()) {
        m_prompts.showError(this, readFailureMessage(*m_rom, read));
        return;
    }
    // The header that counts; an expanded image's stale copy is left alone.
    const ImageFacts facts = imageFacts(*m_rom, game);
    const WriteSet set = checksumFix(facts);
    if (set.writes.empty()) {
        statusBar()->showMessage(tr("The checksum is right already; nothing was written."));
        return;
    }
    if (const RomStatus status = m_rom->commit(set); !status.ok())
        reportWriteFailure(m_prompts, this, *m_rom, status, *m_events);
    else if (facts.stale && !(*facts.stale == facts.counting))
        statusBar()->showMessage(tr("Fixed the checksum of the header at game-image offset "
                                    "0x%1, the one that counts; the copy at 0x%2 was left alone.")
                                     .arg(facts.counting.offset, 6, 16, QLatin1Char('0'))
                                     .arg(facts.stale->offset, 6, 16, QLatin1Char('0')));
    if (auto* window = qobject_cast<frmImageInfo*>(imageInfoWindow()))
        window->refresh();
}

void frmDesktop::showSettings()
{
    if (m_settingsWindow && m_mdiArea->subWindowList().contains(m_settingsWindow.data())) {
        m_mdiArea->setActiveSubWindow(m_settingsWindow);
        return;
    }
    m_settingsWindow =
        host(new frmSettings, frmSettings::kWindowSize, WindowBorder::Sizable, QPoint(100, 100));
}

bool frmDesktop::playInEmulator()
{
    if (!m_rom)
        return false;
    const QString command = frmSettings::emulatorCommand();
    if (command.trimmed().isEmpty()) {
        m_prompts.showError(this, tr("Set an emulator in Settings: File > Settings..., for "
                                     "instance \"mednafen %f\"."));
        return false;
    }
    // The emulator reads the file: what is not applied yet is asked about first.
    if (!settleAllEdits())
        return false;
    QString program;
    QString error;
    if (!startEmulator(command, m_rom->path(), program, error)) {
        m_prompts.showError(this, tr("Could not start %1: %2.").arg(program, error));
        return false;
    }
    const QString image = QFile::decodeName(QByteArray::fromStdString(m_rom->path()));
    statusBar()->showMessage(tr("Started %1 with %2").arg(program, QFileInfo(image).fileName()));
    return true;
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
        delete window;
        return;
    }
    connect(window, &frmChanges::recordRequested, this, &frmDesktop::openRecord);
    m_changes = host(window, frmChanges::kWindowSize, WindowBorder::Sizable, QPoint(40, 40));
}

void frmDesktop::openTable(const QString& tableKey)
{
    if (!m_rom)
        return;
    const tables::TableDescription* table = tables::findTable(tableKey.toStdString());
    if (!table)
        return;
    const QString key = QStringLiteral("table|") + tableKey;
    QMdiSubWindow* open = m_editors.value(key);
    if (open && m_mdiArea->subWindowList().contains(open)) {
        open->showNormal();
        m_mdiArea->setActiveSubWindow(open);
        return;
    }
    // A table past the end of the file does not open.
    const std::int64_t needed =
        m_rom->fileOffset(table->recordPosition(table->lastNumber())) + table->recordSize;
    if (m_rom->size() < needed) {
        m_prompts.showError(this, QString::fromLocal8Bit(compare::pastTheEndSentence(
                                      *table, m_rom->path(), m_rom->layout(), m_rom->size())));
        return;
    }
    auto* window = new frmTable(*m_rom, m_prompts, *m_events, *table);
    QMdiSubWindow* sub =
        host(window, frmTable::kWindowSize, WindowBorder::Sizable, QPoint(120, 40));
    sub->installEventFilter(this);
    m_editors.insert(key, sub);
}

void frmDesktop::openRecord(const QString& table, int number, const QString& field)
{
    QString key = QStringLiteral("root|") + table;
    // The encounter data's windows.
    if (table == QLatin1String("battle_members") || table == QLatin1String("battle_entries"))
        key = QStringLiteral("root|encounters|battle_groups");
    else if (table == QLatin1String("encounter_groups") || table == QLatin1String("encounter_map"))
        key = QStringLiteral("root|encounters|") + table;
    if (!m_editorSpecs.contains(key)) {
        openTable(table);
        key = QStringLiteral("table|") + table;
    }
    openEditor(key);
    if (auto* editor = dynamic_cast<RecordEditor*>(editorWindow(key)))
        editor->showRecord(number, field);
}

namespace {
// Every table's title, in the order of the descriptions.
QStringList tableTitles()
{
    QStringList titles;
    for (const tables::TableDescription* t : tables::allTables())
        titles.append(QString::fromStdString(t->title));
    // Then the encounter data's sets.
    for (const std::string& set : transfer::encounterSets())
        titles.append(QString::fromStdString(encounters::setTitle(set)));
    return titles;
}
} // namespace

void frmDesktop::exportTables()
{
    if (!m_rom)
        return;
    const QString path = m_prompts.chooseExportFile(this);
    if (path.isEmpty())
        return;
    const std::string filePath = QFile::encodeName(path).toStdString();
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
        const QStringList titles = tableTitles();
        const int chosen =
            m_prompts.chooseTable(this, tr("A CSV file holds one table. Which one?"), titles);
        if (chosen < 0)
            return;
        const auto tableCount = static_cast<int>(tables::allTables().size());
        if (chosen >= tableCount) {
            if (!encounters::holdsEncounters(image.snapshot->game())) {
                m_prompts.showError(this, tr("The image ends before the encounter data."));
                return;
            }
            text = transfer::exportSetCsv(
                *image.snapshot,
                transfer::encounterSets().at(static_cast<std::size_t>(chosen - tableCount)));
        } else {
            const tables::TableDescription& table = *tables::allTables().at(chosen);
            if (!image.snapshot->holds(table)) {
                m_prompts.showError(this,
                                    QString::fromLocal8Bit(image.snapshot->pastTheEnd(table)));
                return;
            }
            text = transfer::exportCsv(*image.snapshot, table);
        }
        what = titles.at(chosen);
    } else {
        // Every table the file reaches; those it does not are left out, and said so.
        std::vector<const tables::TableDescription*> held;
        QStringList leftOut;
        for (const tables::TableDescription* table : tables::allTables()) {
            if (image.snapshot->holds(*table))
                held.push_back(table);
            else
                leftOut.append(QString::fromLocal8Bit(image.snapshot->pastTheEnd(*table)));
        }
        std::vector<std::string> sets = transfer::encounterSets();
        if (!encounters::holdsEncounters(image.snapshot->game())) {
            sets.clear();
            leftOut.append(tr("The encounter data, which the image ends before."));
        }
        if (!leftOut.isEmpty())
            m_prompts.showError(this, tr("Left out of the export:\n%1").arg(leftOut.join(u'\n')));
        text = transfer::exportJson(*image.snapshot, held, sets);
    }
    // The save dialog asked before replacing a file; the open image is never written over.
    const std::span<const Byte> bytes(reinterpret_cast<const Byte*>(text.data()), text.size());
    if (const std::string why =
            files::writeNewFile(filePath, bytes, files::OutputRules{true, {m_rom->path()}});
        !why.empty()) {
        m_prompts.showError(this, tr("Could not write %1: %2. Nothing was written.")
                                      .arg(path, QString::fromLocal8Bit(why)));
        return;
    }
    statusBar()->showMessage(tr("Exported: %1 to %2").arg(what, QFileInfo(path).fileName()));
}

void frmDesktop::importTables()
{
    if (!m_rom)
        return;
    const QString path = m_prompts.chooseImportFile(this);
    if (path.isEmpty())
        return;
    const std::optional<transfer::Format> format =
        transfer::formatOfPath(QFile::encodeName(path).toStdString());
    if (!format) {
        m_prompts.showError(this, tr("%1 is not a table file: its name ends neither in .csv nor "
                                     "in .json.")
                                      .arg(path));
        return;
    }
    const files::Input contents = files::readInputFile(QFile::encodeName(path).toStdString());
    if (!contents.ok) {
        m_prompts.showError(this, QString::fromLocal8Bit(contents.error));
        return;
    }
    const auto image = compare::ImageSnapshot::read(*m_rom);
    if (!image.snapshot) {
        m_prompts.showError(this, QString::fromLocal8Bit(image.error));
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(contents.bytes.data()),
                                contents.bytes.size());
    std::string tableKey; // named by the header, or chosen below
    transfer::ImportPlan plan = transfer::planImport(*image.snapshot, text, *format);
    if (!plan.ok() && *format == transfer::Format::Csv &&
        plan.refusals.front().rfind("The header fits", 0) == 0) {
        // A header that does not name one table: the user names it, among those it fits.
        std::vector<const tables::TableDescription*> choices;
        for (const std::string& key : plan.fittingTables)
            choices.push_back(tables::findTable(key));
        if (choices.empty())
            choices = tables::allTables();
        QStringList titles;
        for (const tables::TableDescription* t : choices)
            titles.append(QString::fromStdString(t->title));
        const int chosen = m_prompts.chooseTable(
            this, tr("Which table does %1 hold?").arg(QFileInfo(path).fileName()), titles);
        if (chosen < 0)
            return;
        tableKey = choices.at(static_cast<std::size_t>(chosen))->key;
        plan = transfer::planImport(*image.snapshot, text, *format, tableKey);
    }
    // Columns that are no fields, and nothing else refused: the preview offers to ignore them.
    QStringList ignored;
    if (!plan.ok() && !plan.unknownColumns.empty() &&
        plan.refusalCount == plan.unknownColumns.size()) {
        for (const std::string& column : plan.unknownColumns)
            ignored.append(QString::fromStdString(column));
        plan = transfer::planImport(*image.snapshot, text, *format, tableKey, true);
    }
    if (!plan.ok()) {
        QString message = tr("Nothing was imported. These cells cannot be stored as they are:\n");
        for (const std::string& refusal : plan.refusals)
            message += QStringLiteral("\n") + QString::fromStdString(refusal);
        if (plan.refusalCount > plan.refusals.size())
            message += tr("\n... and %1 more.").arg(plan.refusalCount - plan.refusals.size());
        m_prompts.showError(this, message);
        return;
    }
    if (plan.step.writes.empty()) {
        statusBar()->showMessage(QString::fromStdString(transfer::importSummary(plan)));
        return;
    }
    QStringList lines;
    for (const compare::Change& change : plan.changes)
        lines.append(QString::fromStdString(compare::changeLine(change)));
    for (const encounters::EncounterChange& change : plan.encounterChanges)
        lines.append(QString::fromStdString(change.line()));
    if (!m_prompts.confirmChanges(this,
                                  tr("Importing %1 changes %2.")
                                      .arg(QFileInfo(path).fileName(),
                                           QString::fromStdString(transfer::importChanges(plan))),
                                  lines, ignored))
        return;
    if (const RomStatus status = m_rom->commit(plan.step); !status.ok())
        reportWriteFailure(m_prompts, this, *m_rom, status, *m_events);
}

QMdiSubWindow* frmDesktop::host(QWidget* window, QSize size, WindowBorder border, QPoint position)
{
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border != WindowBorder::FixedDialog)
        flags |= Qt::WindowMinimizeButtonHint;
    if (border == WindowBorder::Sizable)
        flags |= Qt::WindowMaximizeButtonHint;
    sub->setWindowFlags(flags);
    sub->setWindowIcon(window->windowIcon());
    // The sizes editors are made for leave out the Used By panel: a window that opens with it
    // on is that much taller, as it grows when the panel is turned on.
    if (size.isValid()) {
        for (const UsedByPanel* panel : window->findChildren<UsedByPanel*>()) {
            if (!panel->isHidden())
                size.rheight() += UsedByPanel::kHeight;
        }
    }
    if (size.isValid())
        sub->resize(size.expandedTo(sub->minimumSizeHint()));
    else
        sub->adjustSize();
    if (border != WindowBorder::Sizable)
        sub->setFixedSize(sub->size());
    sub->move(position);
    sub->show();
    // A window never opens smaller than its controls ask for.
    const QSize shortBy = (window->minimumSizeHint() - window->size()).expandedTo(QSize(0, 0));
    if (!shortBy.isNull()) {
        const QSize grown = sub->size() + shortBy;
        if (border != WindowBorder::Sizable)
            sub->setFixedSize(grown);
        else
            sub->resize(grown);
    }
    m_mdiArea->setActiveSubWindow(sub);
    return sub;
}

} // namespace tervik
