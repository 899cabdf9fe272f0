#pragma once

#include "desktop/editor_catalog.h"

#include <QMdiSubWindow>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace tervik {

// Where windows stand: every window hosted on the desktop area with its border and size, the
// places remembered for the next start, the main window's own place, and the Window menu.
class WindowPlaces : public QObject
{
    Q_OBJECT

public:
    WindowPlaces(QMdiArea& area, QObject* parent = nullptr);

    // Hosts a window at a position; a window never opens smaller than its controls ask for.
    QMdiSubWindow* host(QWidget* window, QSize size, WindowBorder border, QPoint position);
    // Where a new editor stands: beside the tree window, a step down and to the right of each
    // editor open (openCount), or where the user left it last when that is inside the desktop.
    [[nodiscard]] QPoint editorPosition(const QWidget* window, int openCount) const;
    // The window's place is kept when it closes.
    void rememberOnClose(QMdiSubWindow* sub);
    void rememberPosition(QMdiSubWindow* sub);
    // The tree window, which keeps its size rather than its place.
    void setTree(QMdiSubWindow* tree) { m_tree = tree; }
    // Whether a window is on the desktop (a closed one leaves it at once and is deleted later).
    [[nodiscard]] bool isShown(const QMdiSubWindow* sub) const;
    // Brings a window on the desktop to the front, restored when minimised or maximised.
    void raise(QMdiSubWindow* sub);
    // Makes it the active window as it stands.
    void activate(QMdiSubWindow* sub);

    // The main window where it stood when the program last ended, or maximised; and kept.
    static void restoreFrame(QMainWindow& frame);
    static void rememberFrame(const QMainWindow& frame);

    // The Window menu: Tables, Cascade, Tile, Next, Previous, then the windows open.
    void attachWindowMenu(QMenu* menu);
    // Whether "Tables" is on offer (an image is open).
    void setTablesOffered(bool offered) { m_tablesOffered = offered; }

signals:
    void tablesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildWindowMenu();

    QMdiArea& m_area;
    QMenu* m_windowMenu = nullptr;
    QPointer<QMdiSubWindow> m_tree;
    bool m_tablesOffered = false;
};

} // namespace tervik
