#pragma once

#include "fake_prompts.h"
#include "shell/frm_desktop.h"
#include "test_image.h"

#include <QString>
#include <QWidget>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace tervik::testing {

// A desktop with fake prompts, shown on the offscreen platform, for driving real windows.
class DesktopFixture
{
public:
    DesktopFixture();
    ~DesktopFixture();

    FakePrompts prompts;
    std::unique_ptr<frmDesktop> desktop;

    // "Open ROM" through the menu item, choosing this file.
    void openThroughMenu(const QString& path);
    [[nodiscard]] QTreeWidget* tree() const;
    [[nodiscard]] QTreeWidgetItem* node(const QString& key) const;
    // One mouse click on the node with this key.
    void clickNode(const QString& key);
    // Two clicks on a table's node, which opens its editor; returns the editor window.
    QWidget* openEditor(const QString& key);
};

// The child of a window with this objectName and type; fails the test when there is none.
template <typename T>
T* child(QWidget* window, const QString& name)
{
    return window ? window->findChild<T*>(name) : nullptr;
}

[[nodiscard]] QString qPath(const TestImage& image);

} // namespace tervik::testing
