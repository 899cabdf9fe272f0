/*
 * Places windows on the desktop area and stores where they stood in the settings. host wraps a
 * widget in a subwindow with the buttons, size and position its caller wants; editorPosition works
 * out that position from the tree window, the number of open editors and any stored place. A
 * subwindow given to rememberOnClose is watched by an event filter that stores its place when it
 * gets a close event. The main window's geometry is kept under keys of its own, and the Window
 * menu is rebuilt from the area's current windows each time it is about to show.
 */
#include "desktop/window_places.h"

#include "session/settings_store.h"
#include "widgets/used_by_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSettings>

namespace tervik {

namespace {
// In pixels, for both axes.
constexpr int kCascadeStep = 24;
} // namespace

WindowPlaces::WindowPlaces(QMdiArea& area, QObject* parent) : QObject(parent), m_area(area) {}

// The order of steps matters: the size is settled before it is fixed, and the check against the
// controls' needs comes after show(), when the widget has its real size inside the frame.
QMdiSubWindow* WindowPlaces::host(QWidget* window, QSize size, WindowBorder border, QPoint position)
{
    QMdiSubWindow* sub = m_area.addSubWindow(window);
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // FixedDialog gets neither button, Sizable gets both, and any other border gets minimise
    // alone.
    if (border != WindowBorder::FixedDialog)
        flags |= Qt::WindowMinimizeButtonHint;
    if (border == WindowBorder::Sizable)
        flags |= Qt::WindowMaximizeButtonHint;
    sub->setWindowFlags(flags);
    sub->setWindowIcon(window->windowIcon());
    // The sizes editors are made for leave out the Used By panel: a window that opens with it
    // on is that much taller, as it grows when the panel is turned on.
    if (size.isValid()) {
        // isHidden() is asked because isVisible() is false for everything in a window not yet
        // shown.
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
    // Each direction counts by itself and never shrinks: a widget of 280 by 200 that asks for 300
    // by 180 is short by 20 by 0, so the window grows 20 wider and keeps its height.
    if (!shortBy.isNull()) {
        const QSize grown = sub->size() + shortBy;
        if (border != WindowBorder::Sizable)
            sub->setFixedSize(grown);
        else
            sub->resize(grown);
    }
    m_area.setActiveSubWindow(sub);
    return sub;
}

QPoint WindowPlaces::editorPosition(const QWidget* window, int openCount) const
{
    // New editors stand beside the tree window rather than over it, each a step down and to the
    // right of the last so that every title bar stays in sight.
    const int left = isShown(m_tree.data()) ? m_tree->frameGeometry().right() + 4 : 0;
    // With the tree's right edge at 199, left is 203, and two open editors give (251, 48). Without
    // a tree window the same count gives (48, 48).
    QPoint position(left + kCascadeStep * openCount, kCascadeStep * openCount);
    // Where the user left it last, when that is still inside the desktop.
    const QVariant saved =
        settings::store().value(QStringLiteral("windows/") + window->objectName());
    // The margin keeps a stored corner from landing at the far right or bottom edge: in a viewport
    // of 800 by 600, x may be at most 775 and y at most 575. With nothing stored, the stepped
    // position stands.
    if (saved.canConvert<QPoint>() &&
        m_area.viewport()->rect().adjusted(0, 0, -24, -24).contains(saved.toPoint()))
        position = saved.toPoint();
    return position;
}

// Takes null, which counts as not shown. The const_cast serves the lookup alone, as the list holds
// non-const pointers.
bool WindowPlaces::isShown(const QMdiSubWindow* sub) const
{
    return sub && m_area.subWindowList().contains(const_cast<QMdiSubWindow*>(sub));
}

void WindowPlaces::raise(QMdiSubWindow* sub)
{
    sub->showNormal();
    m_area.setActiveSubWindow(sub);
}

void WindowPlaces::activate(QMdiSubWindow* sub)
{
    m_area.setActiveSubWindow(sub);
}

void WindowPlaces::rememberOnClose(QMdiSubWindow* sub)
{
    sub->installEventFilter(this);
}

// The place is read before the window handles the close. The base class returns false, so the
// event still reaches the window.
bool WindowPlaces::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close)
        rememberPosition(qobject_cast<QMdiSubWindow*>(watched));
    return QObject::eventFilter(watched, event);
}

void WindowPlaces::rememberPosition(QMdiSubWindow* sub)
{
    if (!sub || !sub->widget())
        return;
    if (sub == m_tree.data()) {
        // The tree window keeps its place at the top left, and its size.
        settings::store().setValue(QStringLiteral("windows/frmMain/size"), sub->size());
        return;
    }
    // The key is the hosted widget's object name, the same one editorPosition reads. Windows
    // sharing a name share one entry, and the last one closed sets it.
    settings::store().setValue(QStringLiteral("windows/") + sub->widget()->objectName(),
                               sub->pos());
}

void WindowPlaces::restoreFrame(QMainWindow& frame)
{
    const QSettings& stored = settings::store();
    const QRect saved = stored.value(QStringLiteral("desktop/geometry")).toRect();
    // A position off every screen (a screen unplugged since) is ignored.
    if (saved.isValid() && QGuiApplication::screenAt(saved.center())) {
        // Set even when maximising next, so that the window has this rectangle to return to when
        // restored.
        frame.setGeometry(saved);
        if (stored.value(QStringLiteral("desktop/maximized"), true).toBool())
            frame.showMaximized();
        else
            frame.show();
        return;
    }
    // The whole screen also where no window manager maximises windows.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame.setGeometry(screen->availableGeometry());
    frame.showMaximized();
}

void WindowPlaces::rememberFrame(const QMainWindow& frame)
{
    QSettings& stored = settings::store();
    stored.setValue(QStringLiteral("desktop/maximized"), frame.isMaximized());
    // normalGeometry() gives the rectangle of the unmaximised window, where geometry() would store
    // the full screen size of a maximised one.
    stored.setValue(QStringLiteral("desktop/geometry"), frame.normalGeometry());
}

void WindowPlaces::attachWindowMenu(QMenu* menu)
{
    m_windowMenu = menu;
    connect(menu, &QMenu::aboutToShow, this, &WindowPlaces::rebuildWindowMenu);
    // Built once now so that the Next and Previous shortcuts exist before the menu is first
    // opened.
    rebuildWindowMenu();
}

void WindowPlaces::rebuildWindowMenu()
{
    m_windowMenu->clear();
    QAction* tables = m_windowMenu->addAction(tr("Tables"));
    tables->setObjectName(QStringLiteral("mnuTables"));
    // setTablesOffered just stores the flag; it reaches the action at the next rebuild.
    tables->setEnabled(m_tablesOffered);
    connect(tables, &QAction::triggered, this, &WindowPlaces::tablesRequested);
    m_windowMenu->addSeparator();
    QAction* cascade = m_windowMenu->addAction(tr("Cascade"));
    cascade->setObjectName(QStringLiteral("mnuCascade"));
    connect(cascade, &QAction::triggered, &m_area, &QMdiArea::cascadeSubWindows);
    QAction* tile = m_windowMenu->addAction(tr("Tile"));
    tile->setObjectName(QStringLiteral("mnuTile"));
    connect(tile, &QAction::triggered, &m_area, &QMdiArea::tileSubWindows);
    QAction* next = m_windowMenu->addAction(tr("Next"));
    next->setObjectName(QStringLiteral("mnuNext"));
    next->setShortcuts(QKeySequence::NextChild);
    connect(next, &QAction::triggered, &m_area, &QMdiArea::activateNextSubWindow);
    QAction* previous = m_windowMenu->addAction(tr("Previous"));
    previous->setObjectName(QStringLiteral("mnuPrevious"));
    previous->setShortcuts(QKeySequence::PreviousChild);
    connect(previous, &QAction::triggered, &m_area, &QMdiArea::activatePreviousSubWindow);
    const QList<QMdiSubWindow*> windows = m_area.subWindowList();
    if (!windows.isEmpty())
        m_windowMenu->addSeparator();
    auto* group = new QActionGroup(m_windowMenu);
    int n = 1;
    for (QMdiSubWindow* sub : windows) {
        // The ampersand makes the number's first digit the access key. The title goes in last, so
        // a percent sign in it is not taken for a placeholder.
        QAction* action = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(
            sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle()));
        action->setCheckable(true);
        action->setChecked(sub == m_area.activeSubWindow());
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this, [this, sub] { raise(sub); });
    }
}

} // namespace tervik
