#pragma once

#include "desktop/desktop_context.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <string>

class QAction;
class QMdiSubWindow;
class QMenu;

namespace tervik {

class RomFile;
class frmMain;

// The image's life on the desktop: File > Open ROM, Close ROM and Recent Images, a file dropped
// on the window, the file at the image's path replaced by another program, the tree window.
class ImageLife : public QObject
{
    Q_OBJECT

public:
    ImageLife(DesktopContext& context, QAction* open, QAction* close, QMenu* recent,
              QObject* parent = nullptr);

    // Opens an image as "Open ROM" does once a file is chosen: checks the new file first (open,
    // identify, ask, size), and only when it will open closes the image open before and shows
    // the tree. False when the file was refused; then the image open before stays open, its
    // windows and their edits as they were.
    bool openRom(const QString& path);
    // The same with the file's name as the file system holds it, byte for byte.
    bool openRomFile(const std::string& path);
    // "Close ROM": asks about unapplied edits (Cancel keeps everything), then unloads the tree
    // and every editor window and closes the file. False when cancelled.
    bool closeRom();
    // Closes the image without asking: its edits go with the windows.
    void closeImage();

    // The images opened last, most recent first, as the file system names them.
    [[nodiscard]] static QList<QByteArray> recentImages();
    static constexpr int kRecentCount = 8;
    // The Open ROM dialog starts where the last image was opened, also after a restart.
    void restoreStartFolder();

    // A drop of these files: whether it is one image, and opening it.
    [[nodiscard]] static bool acceptsDrop(const QList<QUrl>& urls);
    void openDropped(const QList<QUrl>& urls);

    [[nodiscard]] frmMain* treeWindow() const;
    // Window > Tables: the tree window to the front, or made again when it was closed.
    void showTables();

private:
    void onOpenRom();
    // Whether to open a file: yes for the game's images, else the user is asked.
    [[nodiscard]] bool looksLikeTheGame(const RomFile& file, const QString& name);
    // Opens the image's history and settles a step cut short; false when the image was closed.
    bool startHistory(const QString& name, const char*& recovered);
    // The file at the image's path was replaced, and the user chose to open that one.
    void openReplacingFile(bool keepEdits);
    void addRecent(const std::string& path);
    void rebuildRecentMenu();
    void showTree();

    DesktopContext& m_context;
    QAction* m_closeAction;
    QMenu* m_recentMenu;
    QPointer<QMdiSubWindow> m_tree;
};

} // namespace tervik
