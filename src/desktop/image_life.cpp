/*
 * Opens, replaces and closes the image, and keeps the tree window and the list of recent images in
 * step with that. Menu, recent list and drops all lead to openRomFile, which checks the new file,
 * closes the old image, hands the new one to the session, settles its history and only then shows
 * the tree. closeRom asks about edits before closing, while closeImage does not ask. The session
 * holds the image; the window pointer kept here becomes null when the tree is deleted.
 */
#include "desktop/image_life.h"

#include "core/history/image_history.h"
#include "desktop/desktop_session.h"
#include "desktop/editor_windows.h"
#include "desktop/frm_main.h"
#include "desktop/window_places.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "session/settings_store.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>

#include <filesystem>

namespace tervik {

ImageLife::ImageLife(DesktopContext& context, QAction* open, QAction* close, QMenu* recent,
                     QObject* parent)
    : QObject(parent), m_context(context), m_closeAction(close), m_recentMenu(recent)
{
    // Rebuilt each time the menu is about to show, so files deleted or restored since the last
    // time are marked correctly.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &ImageLife::rebuildRecentMenu);
    connect(open, &QAction::triggered, this, &ImageLife::onOpenRom);
    connect(close, &QAction::triggered, this, &ImageLife::closeRom);
    m_closeAction->setEnabled(false); // until an image is open
    connect(&m_context.session, &DesktopSession::stateChanged, this,
            [this] { m_closeAction->setEnabled(m_context.session.isOpen()); });
    // The position has to be read while the window still exists, so it is remembered before the
    // delete.
    connect(&m_context.session, &DesktopSession::closing, this, [this] {
        m_context.places.rememberPosition(m_tree.data());
        delete m_tree.data();
    });
    connect(&m_context.places, &WindowPlaces::tablesRequested, this, &ImageLife::showTables);
}

void ImageLife::onOpenRom()
{
    const QString path = m_context.prompts.chooseImageFile(&m_context.frame);
    if (path.isEmpty())
        return;
    openRom(path);
}

// Turns the name into the file system's bytes, the form that openRomFile and the recent list work
// with.
bool ImageLife::openRom(const QString& path)
{
    return openRomFile(QFile::encodeName(path).toStdString());
}

// The order matters: the new file is opened and identified before closeRom is asked to give up the
// old image, so a refusal leaves another open image untouched. When the same file is reopened it
// is closed at the start, and the later closeRom then finds nothing open and returns true at once.
bool ImageLife::openRomFile(const std::string& filePath)
{
    DesktopSession& session = m_context.session;
    const QString path = QFile::decodeName(QByteArray::fromStdString(filePath));
    // The open image holds locks that would refuse a second open of its own file: reopening it
    // closes it first.
    if (session.rom() && session.rom()->isFileAt(filePath) && !closeRom())
        return false;

    RomFile::Opened opened = RomFile::open(filePath);
    if (!opened.file) {
        m_context.prompts.showError(&m_context.frame, QString::fromLocal8Bit(opened.error));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    if (!looksLikeTheGame(*opened.file, name)) {
        return false;
    }
    if (!closeRom())
        return false; // Cancel on the unapplied-edits question: the open image stays
    // Ownership of the file passes to the session here; opened.file is not to be used below. The
    // two connections are made after this, on the events object the session then has.
    session.setImage(std::move(opened.file));
    // Opened from the editors, which are being closed: queued, so the asking editor goes first.
    connect(session.events(), &ImageEvents::openRequested, this, &ImageLife::openRom,
            Qt::QueuedConnection);
    connect(session.events(), &ImageEvents::replacedFileChosen, this, &ImageLife::openReplacingFile,
            Qt::QueuedConnection);
    // Stays null unless startHistory finished or rolled back a step; then it points to the word
    // that afterStep is given at the end.
    const char* recovered = nullptr;
    // An interrupted step is settled before the links are built and the tree is shown, so neither
    // is made ahead of those writes. On false the image is closed already, and nothing is left to
    // undo here.
    if (!startHistory(name, recovered))
        return false;
    session.buildLinks();

    showTree();
    session.tellChanged();
    // Reached only once the image is fully open, so refused or cancelled files do not enter the
    // recent list or change the start folder.
    addRecent(filePath);
    m_context.prompts.setStartFolder(QFileInfo(path).absolutePath());
    // The Open ROM dialog starts there after a restart too.
    settings::store().setValue(QStringLiteral("desktop/lastFolder"),
                               QFileInfo(path).absolutePath());
    if (recovered)
        session.afterStep(recovered, true);
    return true;
}

bool ImageLife::looksLikeTheGame(const RomFile& file, const QString& name)
{
    // A file without the title, or of no size the game's images have, is asked about: Apply
    // Changes writes at fixed positions.
    QString why;
    // The layout is tested first, so a file that fails both tests is described by its missing
    // likeness and not by its size. With a copier header, 3 MiB comes to 3145728 + 512 = 3146240
    // bytes.
    if (file.layout() == ImageLayout::Unrecognised)
        why = tr("%1 does not look like an EarthBound image.").arg(name);
    else if (!file.isSizeRecognised())
        why = tr("%1 is %2 bytes long, which is no size of an EarthBound image (3, 4 or 6 MiB, "
                 "with or without a 512-byte copier header).")
                  .arg(name)
                  .arg(file.size());
    if (why.isEmpty())
        return true;
    return m_context.prompts.confirm(&m_context.frame,
                                     why + tr(" Apply Changes would overwrite its bytes at fixed "
                                              "positions. Open it anyway?"));
}

// Needs the image to be in the session already. On true no recovery is pending, and recovered is
// null or names what was done; on false the image has been closed, so the caller must not touch it
// again.
bool ImageLife::startHistory(const QString& name, const char*& recovered)
{
    DesktopSession& session = m_context.session;
    UserPrompts& prompts = m_context.prompts;
    for (const std::string& notice : session.startHistory())
        prompts.showError(&m_context.frame, QString::fromLocal8Bit(notice));
    history::ImageHistory& steps = *session.history();
    // A history that is off is told but does not stop the opening.
    if (!steps.isOn()) {
        prompts.showError(&m_context.frame,
                          tr("History off: %1. Applies are written without it and cannot be "
                             "undone.")
                              .arg(QString::fromLocal8Bit(steps.offReason())));
    }
    recovered = nullptr;
    // Asked again after each recovery until none is pending. With several, recovered keeps the
    // word of the last one.
    while (const history::Recovery* recovery = steps.pendingRecovery()) {
        const auto choice = prompts.askRecovery(
            &m_context.frame,
            tr("%1\n\nFinish writes the new values into the records not yet written; Roll "
               "Back puts the old values back into those already written. Either is a step "
               "of its own that can be undone. Cancel closes the image and writes nothing.")
                .arg(QString::fromLocal8Bit(recovery->summary())));
        if (choice == UserPrompts::RecoveryChoice::Cancel) {
            closeImage();
            return false;
        }
        const bool finish = choice == UserPrompts::RecoveryChoice::Finish;
        // If the write fails the step is still unsettled, so the image is closed rather than left
        // open for editing in that state.
        if (const RomStatus status =
                finish ? steps.finish(*session.rom()) : steps.rollBack(*session.rom());
            !status.ok()) {
            prompts.showError(&m_context.frame,
                              tr("Could not write %1: %2. The image was closed.")
                                  .arg(name, QString::fromLocal8Bit(status.reason())));
            closeImage();
            return false;
        }
        recovered = finish ? "Finished" : "Rolled back";
    }
    return true;
}

// Two ways: discarding closes everything and opens the path afresh, while keeping the edits swaps
// the file under the open windows. Arrives through a queued connection, so the image may be closed
// by then, hence the first test.
void ImageLife::openReplacingFile(bool keepEdits)
{
    DesktopSession& session = m_context.session;
    if (!session.rom())
        return;
    // Copied into a string of its own, because closeImage below ends the RomFile that the path
    // came from.
    const std::string filePath = session.rom()->path();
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
        m_context.prompts.showError(&m_context.frame, QString::fromLocal8Bit(opened.error));
        return;
    }
    const QString name = QFileInfo(path).fileName();
    if (!looksLikeTheGame(*opened.file, name)) {
        return;
    }
    // Opening and identifying come before this, so a file that fails either leaves the old image
    // in place.
    session.replaceFile(*opened.file);
    const char* recovered = nullptr;
    if (!startHistory(name, recovered))
        return;
    session.buildLinks();
    // The editor windows stayed open across the swap and must be told that the links were rebuilt.
    emit session.events()->linksChanged();
    session.tellChanged();
    m_context.frame.statusBar()->showMessage(
        recovered ? QString()
                  : tr("Opened the file now at %1; the windows keep their edits.").arg(path));
    if (recovered)
        session.afterStep(recovered, true);
}

// True means that no image is open any more, also when none was open before, so callers need not
// test first. False means the edits question was cancelled and nothing was closed.
bool ImageLife::closeRom()
{
    if (!m_context.session.isOpen())
        return true;
    if (!m_context.editors.settleAllEdits())
        return false;
    closeImage();
    return true;
}

// The tree is not deleted here; the closing handler set up in the constructor does that.
void ImageLife::closeImage()
{
    m_context.session.close();
}

void ImageLife::restoreStartFolder()
{
    // A stored folder that no longer exists, or is no folder, is passed over and the dialog keeps
    // its own start.
    if (const QString folder =
            settings::store().value(QStringLiteral("desktop/lastFolder")).toString();
        !folder.isEmpty() && QFileInfo(folder).isDir())
        m_context.prompts.setStartFolder(folder);
}

// Gives the entries in stored order; with nothing stored the list is empty.
QList<QByteArray> ImageLife::recentImages()
{
    QList<QByteArray> list;
    for (const QVariant& v : settings::store().value(QStringLiteral("recentImages")).toList())
        list.append(v.toByteArray());
    return list;
}

void ImageLife::addRecent(const std::string& path)
{
    // Kept as the bytes of the name, so that any name the file system holds comes back.
    const QByteArray absolute = QFile::encodeName(
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath());
    // An absolute path is kept byte for byte. A relative one is stored as its absolute form, since
    // it would mean another file after a change of working folder.
    const QByteArray entry = path.front() == '/' ? QByteArray::fromStdString(path) : absolute;
    QList<QByteArray> list = recentImages();
    // Removing before prepending moves a known file to the front instead of listing it twice. With
    // eight other entries a new file makes nine, and the loop below drops the oldest.
    list.removeAll(entry);
    list.prepend(entry);
    while (list.size() > kRecentCount)
        list.removeLast();
    QVariantList values;
    for (const QByteArray& e : list)
        values.append(e);
    settings::store().setValue(QStringLiteral("recentImages"), values);
    rebuildRecentMenu();
}

void ImageLife::rebuildRecentMenu()
{
    m_recentMenu->clear();
    const QList<QByteArray> list = recentImages();
    int n = 1;
    for (const QByteArray& entry : list) {
        const QString name = QFile::decodeName(entry);
        // With an error code given, exists does not throw; a path that cannot be examined counts
        // as missing.
        std::error_code ignored;
        // Asked with the name's own bytes: decoding loses those that are not UTF-8.
        const bool exists = std::filesystem::exists(entry.toStdString(), ignored);
        // Labels count from 1 and object names from 0: the first entry is "&1 name" with
        // mnuRecent_0. The ampersand makes the digit its shortcut, which a missing file does not
        // get.
        QAction* action = m_recentMenu->addAction(exists ? QStringLiteral("&%1 %2").arg(n).arg(name)
                                                         : tr("%1 %2 (missing)").arg(n).arg(name));
        action->setObjectName(QStringLiteral("mnuRecent_%1").arg(n - 1));
        action->setEnabled(exists); // a file that is gone is shown, greyed out
        // The entry is captured by value, since the list ends with this method, and as raw bytes,
        // so the very file that was listed is opened.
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
        settings::store().remove(QStringLiteral("recentImages"));
        rebuildRecentMenu();
    });
}

// Exactly one local file: no file, two files or a web address all give false.
bool ImageLife::acceptsDrop(const QList<QUrl>& urls)
{
    return urls.size() == 1 && urls.first().isLocalFile();
}

void ImageLife::openDropped(const QList<QUrl>& urls)
{
    if (!acceptsDrop(urls))
        return;
    // By the same path as Open ROM: checked first, the open image closed only when it opens.
    openRomFile(QFile::encodeName(urls.first().toLocalFile()).toStdString());
}

frmMain* ImageLife::treeWindow() const
{
    return m_tree ? qobject_cast<frmMain*>(m_tree->widget()) : nullptr;
}

// A tree that is still shown is raised as it is, so its state is kept.
void ImageLife::showTables()
{
    if (!m_context.session.isOpen())
        return;
    if (m_context.places.isShown(m_tree.data())) {
        m_context.places.raise(m_tree);
        return;
    }
    showTree(); // closed with its close box: made again for the image that is open
}

// Needs an open image and no tree on show, since m_tree is simply pointed at the new window. Both
// callers see to that.
void ImageLife::showTree()
{
    const RomFile& rom = *m_context.session.rom();
    auto* tree = new frmMain;
    const QString name =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(rom.path()))).fileName();
    tree->setImageDescription(
        rom.layout() == ImageLayout::NoCopierHeader ? tr("%1 (no copier header)").arg(name) : name);
    connect(tree, &frmMain::editorRequested, &m_context.editors, &EditorWindows::openEditor);
    // The default covers a size never stored; the isValid test below covers a stored value that is
    // not a size.
    const QSize size = settings::store()
                           .value(QStringLiteral("windows/frmMain/size"), frmMain::kWindowSize)
                           .toSize();
    m_tree = m_context.places.host(tree, size.isValid() ? size : frmMain::kWindowSize,
                                   WindowBorder::Sizable, QPoint(0, 0));
    m_context.places.setTree(m_tree);
    m_context.places.rememberOnClose(m_tree);
}

} // namespace tervik
