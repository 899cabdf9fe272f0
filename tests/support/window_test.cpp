/*
 * Drives the desktop window as a user would, with menu actions, mouse clicks and key events, while
 * queued answers stand in for the dialogs. An editor test starts with openEditorOn, which makes
 * the image, the desktop and the editor in that order; the other editor helpers work on the window
 * it leaves behind. The apply checks compare the bytes of the image file before and after, and
 * expect exactly one recorded error, so no earlier error may be left on the same desktop.
 */
#include "window_test.h"

#include "desktop/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <cstring>

namespace tervik::testing {

DesktopFixture::DesktopFixture()
{
    QSettings().clear(); // no recent images or window places from an earlier test
    desktop = std::make_unique<frmDesktop>(prompts);
    desktop->resize(1280, 900);
    desktop->show();
    desktop->activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus check in applyExpectingRefusal depends on this wait.
    if (!QTest::qWaitForWindowActive(desktop.get()))
        qWarning("the desktop window did not become active");
}

DesktopFixture::~DesktopFixture() = default;

void DesktopFixture::openThroughMenu(const QString& path)
{
    // The name must be queued before the trigger, since an empty queue answers like a cancelled
    // dialog.
    prompts.files.enqueue(path);
    desktop->findChild<QAction*>(QStringLiteral("mnuOpen"))->trigger();
}

QTreeWidget* DesktopFixture::tree() const
{
    frmMain* window = desktop->treeWindow();
    return window ? window->tree() : nullptr;
}

QTreeWidgetItem* DesktopFixture::node(const QString& key) const
{
    QTreeWidget* view = tree();
    if (!view)
        return nullptr;
    // Visits children as well as top-level items and stops at the first whose column 0 holds the
    // key under Qt::UserRole.
    QTreeWidgetItemIterator it(view);
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return *it;
    }
    return nullptr;
}

void DesktopFixture::clickNode(const QString& key)
{
    QTreeWidget* view = tree();
    QTreeWidgetItem* item = node(key);
    if (!view || !item)
        return;
    view->scrollToItem(item); // a user scrolls to a node below the fold first
    // The item's rectangle is in viewport coordinates and moves with scrolling, so it is taken
    // after the scroll and the click goes to the viewport.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
}

// Clicks the node twice, then asks the desktop for the window by key. An unknown key makes both
// clicks do nothing.
QWidget* DesktopFixture::openEditor(const QString& key)
{
    clickNode(key);
    clickNode(key);
    return desktop->editorWindow(key);
}

void EditorTestBase::openEditorOn(const QString& key,
                                  const std::function<void(TestImage&)>& prepare)
{
    m_key = key;
    m_image = std::make_unique<TestImage>();
    if (prepare)
        prepare(*m_image);
    // The image is fully prepared before the desktop opens it, so the editor starts from the
    // prepared bytes.
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(*m_image));
    m_window = m_desktop->openEditor(key);
    if (!m_window)
        qFatal("the editor did not open");
}

void EditorTestBase::closeEditor()
{
    // The desktop goes first, while the image file still exists; destroying the image removes its
    // folder.
    m_desktop.reset();
    m_image.reset();
    m_window = nullptr;
}

void EditorTestBase::reopen()
{
    // Closes the parent that frames the editor, not the editor widget alone. The desktop and the
    // image stay, so the new editor works on the same file.
    m_window->parentWidget()->close();
    m_window = m_desktop->openEditor(m_key);
    if (!m_window)
        qFatal("the editor did not open again");
}

void EditorTestBase::apply()
{
    QTest::mouseClick(control<QPushButton>("cmdApply"), Qt::LeftButton);
}

void EditorTestBase::applyWhileWritesFail()
{
    const std::vector<Byte> before = m_image->bytes();
    {
        // The low limit lasts only for this block, so the checks below run with normal writing
        // restored. A failed check returns from this helper alone, not from the calling test.
        const WriteFailure failure;
        apply();
    }
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    const QString message = m_desktop->prompts.errors.first();
    QVERIFY2(message.contains(qPath(*m_image)), qPrintable(message));
    // EFBIG is the error a write past the lowered limit gives, and its system text must reach the
    // user.
    QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(message));
    QVERIFY(m_image->bytes() == before);
}

void EditorTestBase::applyExpectingRefusal(const QString& box, const QString& label)
{
    const std::vector<Byte> before = m_image->bytes();
    apply();
    QVERIFY(m_image->bytes() == before);
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    QVERIFY2(m_desktop->prompts.errors.first().contains(label + QStringLiteral(":")),
             qPrintable(m_desktop->prompts.errors.first()));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(m_window, box));
}

// Follows the circular focus chain once round from the first name. With names a, c, b and a chain
// a, b, x, c, the result is a, b, c.
QStringList EditorTestBase::tabOrder(const QStringList& names) const
{
    QStringList order;
    QWidget* first = child<QWidget>(m_window, names.first());
    QWidget* widget = first;
    do {
        if (names.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget && widget != first);
    return order;
}

// Clears the box, then types key by key, so an input mask, validator or length limit applies as it
// does for a user.
void EditorTestBase::setText(const char* name, const QString& text)
{
    auto* box = control<QLineEdit>(name);
    box->selectAll();
    box->del();
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            // QTest types ASCII only; a character beyond it arrives as a key event's text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack.
            QApplication::sendEvent(box, &press);
        }
    }
}

QStringList controlNames(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* name : list)
        result.append(QLatin1String(name));
    return result;
}

QString qPath(const TestImage& image)
{
    // decodeName turns the path's raw bytes into text by Qt's rule for file names.
    return QFile::decodeName(QByteArray::fromStdString(image.path()));
}

} // namespace tervik::testing
