#pragma once

#include "desktop/frm_desktop.h"
#include "fake_prompts.h"
#include "test_image.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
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
template <typename T> T* child(QWidget* window, const QString& name)
{
    return window ? window->findChild<T*>(name) : nullptr;
}

[[nodiscard]] QString qPath(const TestImage& image);
// Control names as a list.
[[nodiscard]] QStringList controlNames(std::initializer_list<const char*> list);

// The ground of an editor window's tests: an image the test prepares, a desktop with it open,
// and the editor of one tree node opened by two clicks on the node.
class EditorTestBase : public QObject
{
protected:
    // Makes the image, lets prepare fill it, opens it and the editor. Call from init().
    void openEditorOn(const QString& key, const std::function<void(TestImage&)>& prepare = {});
    // Call from cleanup().
    void closeEditor();
    // Closes the editor with its close box and opens it again, so that it reads afresh.
    void reopen();
    // Clicks "Apply Changes".
    void apply();
    // Applies while every write fails, as on a full disk, and checks that exactly one message
    // named the file and the reason and that the file did not change.
    void applyWhileWritesFail();
    // Applies with a refused field and checks that nothing was written, that exactly one message
    // named the field by its label, and that the field has the focus.
    void applyExpectingRefusal(const QString& box, const QString& label);
    // The order in which Tab walks through these controls, from the first of them: their names as
    // met in the window's focus chain.
    [[nodiscard]] QStringList tabOrder(const QStringList& names) const;
    // Replaces the text of a text box by typing.
    void setText(const char* name, const QString& text);

    // The window's control with this objectName; the test run stops when there is none.
    template <typename T> T* control(const char* name) const
    {
        T* widget = child<T>(m_window, QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    QString m_key;
    std::unique_ptr<TestImage> m_image;
    std::unique_ptr<DesktopFixture> m_desktop;
    QWidget* m_window = nullptr;
};

} // namespace tervik::testing
