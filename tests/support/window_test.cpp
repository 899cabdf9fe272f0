#include "window_test.h"

#include "shell/frm_main.h"

#include <QAction>
#include <QFile>
#include <QTest>
#include <QTreeWidget>

namespace tervik::testing {

DesktopFixture::DesktopFixture() : desktop(std::make_unique<frmDesktop>(prompts))
{
    desktop->resize(1280, 900);
    desktop->show();
    desktop->activateWindow();
    if (!QTest::qWaitForWindowActive(desktop.get()))
        qWarning("the desktop window did not become active");
}

DesktopFixture::~DesktopFixture() = default;

void DesktopFixture::openThroughMenu(const QString& path)
{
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
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
}

QWidget* DesktopFixture::openEditor(const QString& key)
{
    clickNode(key);
    clickNode(key);
    return desktop->editorWindow(key);
}

QString qPath(const TestImage& image)
{
    return QFile::decodeName(QByteArray::fromStdString(image.path()));
}

} // namespace tervik::testing
