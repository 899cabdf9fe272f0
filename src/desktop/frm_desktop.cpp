/*
 * Builds the main window and ties its parts together. The constructor creates the session, the
 * window places and the editor windows, bundles them in one context, and gives that context to a
 * controller per feature along with the menu actions it handles. Most of the remaining methods
 * pass a call straight on to a controller, the session or the editors. The frame's own work is in
 * quitting: a close waits until no question is open, then settles edits, closes the session and
 * saves the frame's place.
 */
#include "desktop/frm_desktop.h"

#include "desktop/combine_controller.h"
#include "desktop/comparison_controller.h"
#include "desktop/desktop_session.h"
#include "desktop/editor_windows.h"
#include "desktop/emulator_controller.h"
#include "desktop/history_controller.h"
#include "desktop/image_facts_controller.h"
#include "desktop/image_life.h"
#include "desktop/patch_controller.h"
#include "desktop/picture_controller.h"
#include "desktop/table_files_controller.h"
#include "desktop/window_places.h"
#include "prompts/user_prompts.h"
#include "widgets/art.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tervik {

// The members are initialised in the order the header declares them, and that order matters: the
// places need the desktop area, the editors need the session and the places, and the context binds
// references to all of them. Moving a declaration in the header could hand an uninitialised
// pointer to a later member.
frmDesktop::frmDesktop(UserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), m_prompts(prompts), m_mdiArea(new QMdiArea(this)),
      m_session(new DesktopSession(prompts, this, this)),
      m_places(new WindowPlaces(*m_mdiArea, this)),
      m_editors(new EditorWindows(*m_session, prompts, *m_places, this, this)),
      m_context(std::make_unique<DesktopContext>(
          DesktopContext{*m_session, prompts, *this, *m_places, *m_editors}))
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
    // The stretch of 1 gives the desktop area all the height that the line above it does not take.
    layout->addWidget(m_mdiArea, 1);
    setCentralWidget(client);

    // Creates an action in a menu and names the object; shortcuts, tooltips and connections are
    // added afterwards on the returned pointer.
    const auto action = [](QMenu* menu, const QString& text, const char* name) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("mnuFile"));
    QAction* open = action(fileMenu, tr("Open ROM"), "mnuOpen");
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QMenu* recent = fileMenu->addMenu(tr("Recent Images"));
    recent->setObjectName(QStringLiteral("mnuRecent"));
    QAction* close = action(fileMenu, tr("Close ROM"), "mnuClose");
    // Ctrl+C closes the image; a focused text box keeps Ctrl+C for copying.
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction* compare = action(fileMenu, tr("Compare With..."), "mnuCompare");
    QAction* exportTables = action(fileMenu, tr("Export Tables..."), "mnuExport");
    QAction* importTables = action(fileMenu, tr("Import Tables..."), "mnuImport");
    QAction* createPatch = action(fileMenu, tr("Create Patch..."), "mnuCreatePatch");
    QAction* applyPatch = action(fileMenu, tr("Apply Patch..."), "mnuApplyPatch");
    QAction* combine = action(fileMenu, tr("Combine With Another Hack..."), "mnuCombine");
    combine->setToolTip(tr("Merge another hack (an image or a patch) into this one, field by "
                           "field, from the clean image of the settings"));
    QAction* savePicture = action(fileMenu, tr("Save Picture..."), "mnuSavePicture");
    savePicture->setToolTip(tr("The Encounter Map on show as a PNG picture"));
    fileMenu->addSeparator();
    QAction* info = action(fileMenu, tr("Image Information..."), "mnuInfo");
    QAction* play = action(fileMenu, tr("Play in Emulator"), "mnuPlay");
    play->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* settings = action(fileMenu, tr("Settings..."), "mnuSettings");
    fileMenu->addSeparator();
    QAction* quit = action(fileMenu, tr("Quit"), "mnuQuit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // On macOS this role lets Qt move the entry to the application menu, where users expect it.
    quit->setMenuRole(QAction::QuitRole);
    // The same way out as the window's close box: unapplied edits are asked about.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->setObjectName(QStringLiteral("mnuEdit"));
    // A focused text box keeps Ctrl+Z and Ctrl+Y for its own typing, as it keeps Ctrl+C.
    QAction* undo = action(editMenu, tr("Undo Apply"), "mnuUndo");
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = action(editMenu, tr("Redo Apply"), "mnuRedo");
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    editMenu->addSeparator();
    QAction* history = action(editMenu, tr("History..."), "mnuHistory");
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));

    QMenu* windowMenu = menuBar()->addMenu(tr("&Window"));
    windowMenu->setObjectName(QStringLiteral("mnuWindow"));
    m_places->attachWindowMenu(windowMenu);
    // Without this Qt delivers no drag or drop events to the frame, and dragEnterEvent and
    // dropEvent would not run.
    setAcceptDrops(true);

    auto* historyState = new QLabel(this);
    historyState->setObjectName(QStringLiteral("lblHistoryState"));
    statusBar()->setObjectName(QStringLiteral("sbDesktop"));
    // A permanent widget keeps its place at the right of the bar, so the passing texts of
    // showMessage do not cover the history state.
    statusBar()->addPermanentWidget(historyState);
    connect(m_session, &DesktopSession::statusMessage, statusBar(),
            [this](const QString& text) { statusBar()->showMessage(text); });
    // Any change of the session's state reads isOpen() afresh, so the same handler serves both
    // opening and closing. With m_places as the context object the connection ends when that
    // object does.
    connect(m_session, &DesktopSession::stateChanged, m_places,
            [this] { m_places->setTablesOffered(m_session->isOpen()); });

    // Each feature's controller takes its actions.
    m_life = new ImageLife(*m_context, open, close, recent, this);
    // The controllers come last because they need the finished context and the actions made above.
    // Each is a child of the frame, so Qt deletes it and the member pointers own nothing.
    m_history = new HistoryController(*m_context, undo, redo, history, historyState, this);
    m_tableFiles = new TableFilesController(*m_context, exportTables, importTables, this);
    m_patches = new PatchController(*m_context, createPatch, applyPatch, this);
    m_combine = new CombineController(*m_context, combine, this);
    m_facts = new ImageFactsController(*m_context, info, this);
    m_comparison = new ComparisonController(*m_context, compare, this);
    m_emulator = new EmulatorController(*m_context, play, settings, this);
    m_picture = new PictureController(*m_context, *m_mdiArea, savePicture, this);
}

// The session is closed in the body, while m_context and the child controllers still exist; the
// context goes when the members are destroyed, and the children after that. After an ordinary quit
// closeEvent has already closed the session, so close() must stand a second call.
frmDesktop::~frmDesktop()
{
    m_session->close();
}

// Ends in one of three ways: put off while a question is open, refused when the user cancels the
// settling of edits, or accepted after the session is closed. Only the first tries again by
// itself.
void frmDesktop::closeEvent(QCloseEvent* event)
{
    // A quit while a question is open (in the question's own event loop) would close the image
    // under the code that asked: the question is closed, which answers it as Cancel, and the
    // quit goes on once that code has returned.
    if (m_prompts.isAsking() || QApplication::activeModalWidget()) {
        event->ignore();
        if (QWidget* question = QApplication::activeModalWidget())
            question->close();
        // Several quits may arrive while one question is open; the flag lets the first start the
        // timer and keeps the others from starting more.
        if (!m_quitWaiting) {
            m_quitWaiting = true;
            QTimer::singleShot(0, this, &frmDesktop::quitWhenAnswered);
        }
        return;
    }
    // Quitting asks about unapplied edits as closing the image does.
    if (!m_editors->settleAllEdits()) {
        event->ignore();
        return;
    }
    // This comes after the edits are settled, since a cancel must leave the image open. The
    // frame's place is saved before the event is accepted, while the window is still on screen.
    m_session->close();
    WindowPlaces::rememberFrame(*this);
    event->accept();
}

// Runs from a timer, which can fire inside the question's own event loop, before the code that
// asked has returned. It therefore checks again, closes whichever modal window is now on top, and
// comes back every 10 ms until nothing is left. Two stacked dialogs are thus closed one after the
// other.
void frmDesktop::quitWhenAnswered()
{
    if (m_prompts.isAsking() || QApplication::activeModalWidget()) {
        if (QWidget* question = QApplication::activeModalWidget())
            question->close();
        QTimer::singleShot(10, this, &frmDesktop::quitWhenAnswered);
        return;
    }
    // Cleared before close(), which calls closeEvent again: that call may ask about edits, and a
    // quit arriving during that question must be able to start a new wait.
    m_quitWaiting = false;
    close();
}

// A drag that is not accepted here gets no drop event, and the pointer shows that the files are
// refused.
void frmDesktop::dragEnterEvent(QDragEnterEvent* event)
{
    if (ImageLife::acceptsDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
}

void frmDesktop::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The same test as on entering, so both handlers agree on which files are taken; a refused
    // drop changes nothing.
    if (!ImageLife::acceptsDrop(urls))
        return;
    event->acceptProposedAction();
    m_life->openDropped(urls);
}

void frmDesktop::showAtStart()
{
    m_life->restoreStartFolder();
    WindowPlaces::restoreFrame(*this);
}

// What the frame offers passes on to the controller of the feature.
bool frmDesktop::openRom(const QString& path)
{
    // The controller pointers are null until the end of the constructor and these calls do not
    // check them, so nothing may call them while the frame is still being built.
    return m_life->openRom(path);
}
bool frmDesktop::openRomFile(const std::string& path)
{
    return m_life->openRomFile(path);
}
bool frmDesktop::closeRom()
{
    return m_life->closeRom();
}
QList<QByteArray> frmDesktop::recentImages() const
{
    // A static call: the list does not depend on an open image.
    return ImageLife::recentImages();
}
frmMain* frmDesktop::treeWindow() const
{
    return m_life->treeWindow();
}
bool frmDesktop::playInEmulator()
{
    return m_emulator->playInEmulator();
}
void frmDesktop::showSettings()
{
    m_emulator->showSettings();
}
void frmDesktop::showImageInfo()
{
    m_facts->showImageInfo();
}
QWidget* frmDesktop::imageInfoWindow() const
{
    return m_facts->imageInfoWindow();
}
void frmDesktop::undo()
{
    m_history->undo();
}
void frmDesktop::redo()
{
    m_history->redo();
}
void frmDesktop::revertTo(quint64 id)
{
    m_history->revertTo(id);
}
QWidget* frmDesktop::historyWindow() const
{
    return m_history->historyWindow();
}
void frmDesktop::showHistory()
{
    m_history->showHistory();
}
history::ImageHistory* frmDesktop::imageHistory() const
{
    // The history itself belongs with the session, while undo, redo and revertTo go through
    // m_history.
    return m_session->history();
}
ImageEvents* frmDesktop::imageEvents() const
{
    return m_session->events();
}
bool frmDesktop::isImageOpen() const
{
    return m_session->isOpen();
}
RomFile* frmDesktop::romFile() const
{
    // Null while no image is open, as playInEmulator relies on; callers have to check before use.
    return m_session->rom();
}
QWidget* frmDesktop::editorWindow(const QString& key) const
{
    return m_editors->editorWindow(key);
}
void frmDesktop::openEditor(const QString& key)
{
    m_editors->openEditor(key);
}
void frmDesktop::openTable(const QString& table)
{
    m_editors->openTable(table);
}
void frmDesktop::openRecord(const QString& table, int number, const QString& field)
{
    m_editors->openRecord(table, number, field);
}
void frmDesktop::compareWith(const QString& referencePath)
{
    m_comparison->compareWith(referencePath);
}
QWidget* frmDesktop::changesWindow() const
{
    return m_comparison->changesWindow();
}
void frmDesktop::exportTables()
{
    m_tableFiles->exportTables();
}
void frmDesktop::importTables()
{
    m_tableFiles->importTables();
}
void frmDesktop::createPatch()
{
    m_patches->createPatch();
}
void frmDesktop::applyPatch()
{
    m_patches->applyPatch();
}
void frmDesktop::combineWith(const QString& theirsPath)
{
    m_combine->combineWith(theirsPath);
}
QWidget* frmDesktop::combineWindow() const
{
    return m_combine->combineWindow();
}

} // namespace tervik
