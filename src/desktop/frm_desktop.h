#pragma once

#include "core/image/rom_file.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QLabel;
class QMdiArea;
class QMdiSubWindow;

namespace tervik {

class ImageEvents;
class UserPrompts;
class frmMain;
namespace history {
class ImageHistory;
}

// The border of a hosted window.
enum class WindowBorder
{
    Sizable,     // can be resized, minimised and maximised
    FixedSingle, // fixed size; can be minimised, not maximised
    FixedDialog, // fixed size; a close box only
};

// Twips, the unit window sizes are given in, at 15 to a pixel.
[[nodiscard]] constexpr int fromTwips(int twips)
{
    return twips / 15;
}

// How the desktop makes one table's editor window.
struct EditorSpec
{
    std::function<QWidget*(RomFile&, UserPrompts&, ImageEvents&)> create;
    QSize size; // the window's size in pixels, frame included
    WindowBorder border = WindowBorder::Sizable;
};

// The main window: owns the one open image, hosts the tree window and every editor window as
// subwindows of its desktop area, and opens and closes images from its File menu.
class frmDesktop : public QMainWindow, private WriteJournal
{
    Q_OBJECT

public:
    explicit frmDesktop(UserPrompts& prompts, QWidget* parent = nullptr);
    ~frmDesktop() override;

    // Opens an image as "Open ROM" does once a file is chosen: checks the new file first (open,
    // identify, ask, size), and only when it will open closes the image open before and shows
    // the tree. False when the file was refused; then the image open before stays open, its
    // windows and their edits as they were.
    bool openRom(const QString& path);
    // The same with the file's name as the file system holds it, byte for byte.
    bool openRomFile(const std::string& path);
    // Shows the window where it stood when the program last ended, or maximised.
    void showAtStart();
    // The images opened last, most recent first, as the file system names them.
    [[nodiscard]] QList<QByteArray> recentImages() const;
    static constexpr int kRecentCount = 8;
    // "Play in Emulator": starts the emulator set in Settings with the image; false when it
    // could not be started (the user has been told why).
    bool playInEmulator();
    void showSettings();
    void showImageInfo();
    [[nodiscard]] QWidget* imageInfoWindow() const;
    // "Close ROM": asks about unapplied edits (Cancel keeps everything), then unloads the tree
    // and every editor window and closes the file. False when cancelled.
    bool closeRom();
    // Undo, redo and revert through the menu and the History window.
    void undo();
    void redo();
    void revertTo(quint64 id);
    [[nodiscard]] history::ImageHistory* imageHistory() const { return m_history.get(); }
    // The open image's events and links; null while no image is open.
    [[nodiscard]] ImageEvents* imageEvents() const { return m_events.get(); }
    [[nodiscard]] QWidget* historyWindow() const;
    void showHistory();

    [[nodiscard]] bool isImageOpen() const { return m_rom != nullptr; }
    [[nodiscard]] RomFile* romFile() const { return m_rom.get(); }
    [[nodiscard]] QMdiArea* mdiArea() const { return m_mdiArea; }
    [[nodiscard]] frmMain* treeWindow() const;
    // The editor window open for a tree key, or null.
    [[nodiscard]] QWidget* editorWindow(const QString& key) const;

    // Opens the editor of a tree key, or brings it to the front when it is open already.
    void openEditor(const QString& key);
    // Opens the table window of a table (its key), or brings it to the front.
    void openTable(const QString& table);
    // Opens a table's editor on one record, with the focus on one field.
    void openRecord(const QString& table, int number, const QString& field);
    // "Compare With...": asks for a reference image and shows the Changes window.
    void compareWith(const QString& referencePath);
    [[nodiscard]] QWidget* changesWindow() const;
    // "Export Tables..." and "Import Tables...".
    void exportTables();
    void importTables();
    // File > Create Patch...: the patch from the clean image of the settings to the open image.
    void createPatch();
    // File > Apply Patch...: a patch checked, its changes shown, then written as one step.
    void applyPatch();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every write of the editors comes here on its way to the history.
    RomStatus commit(RomFile& rom, const WriteSet& set) override;
    // After a step was written: menus, status bar, History window, and the windows that show
    // the records it changed.
    void afterStep(const char* done, bool reloadEditors);
    void updateEditMenu();
    // Asks each editor with unapplied edits; false when one of the answers was Cancel.
    bool settleAllEdits();
    // File > Save Picture...: the Encounter Map on show as the PNG tervik-cli map writes.
    void savePicture();
    // Closes the window once no question is open any more.
    void quitWhenAnswered();
    void closeImage();
    // Whether to open a file: yes for the game's images, else the user is asked.
    [[nodiscard]] bool looksLikeTheGame(const RomFile& file, const QString& name);
    // Opens the image's history and settles a step cut short; false when the image was closed.
    bool startHistory(const QString& name, const char*& recovered);
    // The file at the image's path was replaced, and the user chose to open that one.
    void openReplacingFile(bool keepEdits);
    void addRecent(const std::string& path);
    void rebuildRecentMenu();
    void rebuildWindowMenu();
    void showTables();
    void showTree();
    void fixChecksum();
    void rememberPosition(QMdiSubWindow* sub);
    void onOpenRom();
    void onCompare();
    QMdiSubWindow* host(QWidget* window, QSize size, WindowBorder border, QPoint position);

    UserPrompts& m_prompts;
    QMdiArea* m_mdiArea;
    QAction* m_openAction;
    QAction* m_closeAction;
    QAction* m_compareAction;
    QAction* m_exportAction;
    QAction* m_importAction;
    QAction* m_createPatchAction;
    QAction* m_applyPatchAction;
    QAction* m_savePictureAction = nullptr;
    QAction* m_infoAction;
    QAction* m_playAction;
    QMenu* m_recentMenu;
    QMenu* m_windowMenu;
    QAction* m_undoAction;
    QAction* m_redoAction;
    QAction* m_historyAction;
    QLabel* m_historyState;
    std::unique_ptr<RomFile> m_rom;
    std::unique_ptr<ImageEvents> m_events;
    std::unique_ptr<history::ImageHistory> m_history;
    bool m_historyOffTold = false; // the first apply without a history has said so
    bool m_quitWaiting = false;    // a quit came while a question was open
    QPointer<QMdiSubWindow> m_tree;
    QPointer<QMdiSubWindow> m_changes;
    QPointer<QMdiSubWindow> m_historyWindow;
    QPointer<QMdiSubWindow> m_infoWindow;
    QPointer<QMdiSubWindow> m_settingsWindow;
    QMap<QString, EditorSpec> m_editorSpecs;
    QMap<QString, QPointer<QMdiSubWindow>> m_editors;
};

// The editors the tree can open, by node key; filled in by the editors themselves.
[[nodiscard]] QMap<QString, EditorSpec> editorSpecs();

} // namespace tervik
