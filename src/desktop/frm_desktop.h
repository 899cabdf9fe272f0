#pragma once

#include "core/image/rom_file.h"
#include "desktop/desktop_context.h"
#include "desktop/editor_catalog.h"
#include "desktop/image_life.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>

class QMdiArea;

namespace tervik {

class CombineController;
class ComparisonController;
class DesktopSession;
class EditorWindows;
class EmulatorController;
class HistoryController;
class ImageEvents;
class ImageFactsController;
class PatchController;
class PictureController;
class TableFilesController;
class UserPrompts;
class WindowPlaces;
class frmMain;
namespace history {
class ImageHistory;
}

// The main window, a frame: it makes the menus and the desktop area, and hands each menu's
// actions to the controller of that feature (the image's life, the history, table files,
// patches, image facts, comparison, the emulator, the picture, window places), which share the
// open image through one session. What it offers here only passes on to them.
class frmDesktop : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmDesktop(UserPrompts& prompts, QWidget* parent = nullptr);
    ~frmDesktop() override;

    // Opens an image as "Open ROM" does once a file is chosen (see ImageLife::openRom).
    bool openRom(const QString& path);
    // The same with the file's name as the file system holds it, byte for byte.
    bool openRomFile(const std::string& path);
    // Shows the window where it stood when the program last ended, or maximised.
    void showAtStart();
    // The images opened last, most recent first, as the file system names them.
    [[nodiscard]] QList<QByteArray> recentImages() const;
    static constexpr int kRecentCount = ImageLife::kRecentCount;
    // "Play in Emulator": false when it could not be started (the user has been told why).
    bool playInEmulator();
    void showSettings();
    void showImageInfo();
    [[nodiscard]] QWidget* imageInfoWindow() const;
    // "Close ROM": asks about unapplied edits (Cancel keeps everything); false when cancelled.
    bool closeRom();
    // Undo, redo and revert through the menu and the History window.
    void undo();
    void redo();
    void revertTo(quint64 id);
    [[nodiscard]] history::ImageHistory* imageHistory() const;
    // The open image's events and links; null while no image is open.
    [[nodiscard]] ImageEvents* imageEvents() const;
    [[nodiscard]] QWidget* historyWindow() const;
    void showHistory();

    [[nodiscard]] bool isImageOpen() const;
    [[nodiscard]] RomFile* romFile() const;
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
    // "Compare With...": the Changes window against a reference image.
    void compareWith(const QString& referencePath);
    [[nodiscard]] QWidget* changesWindow() const;
    // "Export Tables..." and "Import Tables...".
    void exportTables();
    void importTables();
    // File > Create Patch... and Apply Patch...
    void createPatch();
    void applyPatch();
    // File > Combine With Another Hack...: with theirs given, and the window it opens.
    void combineWith(const QString& theirsPath);
    [[nodiscard]] QWidget* combineWindow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Closes the window once no question is open any more.
    void quitWhenAnswered();

    UserPrompts& m_prompts;
    QMdiArea* m_mdiArea;
    bool m_quitWaiting = false; // a quit came while a question was open
    DesktopSession* m_session;
    WindowPlaces* m_places;
    EditorWindows* m_editors;
    std::unique_ptr<DesktopContext> m_context;
    ImageLife* m_life = nullptr;
    HistoryController* m_history = nullptr;
    TableFilesController* m_tableFiles = nullptr;
    PatchController* m_patches = nullptr;
    CombineController* m_combine = nullptr;
    ImageFactsController* m_facts = nullptr;
    ComparisonController* m_comparison = nullptr;
    EmulatorController* m_emulator = nullptr;
    PictureController* m_picture = nullptr;
};

} // namespace tervik
