#pragma once

#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tervik {

// Small icons stored under text keys, for the tree's nodes.
class ImageList : public QObject
{
    Q_OBJECT

public:
    explicit ImageList(QObject* parent = nullptr) : QObject(parent) {}

    void add(const QString& key, const QPixmap& pixmap) { m_pixmaps.insert(key, pixmap); }
    [[nodiscard]] QPixmap pixmap(const QString& key) const { return m_pixmaps.value(key); }

private:
    QMap<QString, QPixmap> m_pixmaps;
};

// The navigation tree window: lists the four tables of the open image and asks for a table's
// editor on a second click on its node.
class frmMain : public QWidget
{
    Q_OBJECT

public:
    // Window size: 4695 x 5265 twips, at 15 twips a pixel.
    // The size at first; the window can be resized, and the desktop remembers its size.
    static constexpr QSize kWindowSize{313, 460};
    static constexpr int kPictureWidth = 104; // the picture beside the tree

    explicit frmMain(QWidget* parent = nullptr);

    [[nodiscard]] QTreeWidget* tree() const { return m_tree; }
    [[nodiscard]] const QString& LastNodeKey() const { return m_lastNodeKey; }
    // The second status panel: which file is open.
    void setImageDescription(const QString& text);

    // Keys of the nodes that open an editor window.
    [[nodiscard]] static bool isEditorKey(const QString& key);

signals:
    // A second click on a table's node: open (or bring forward) that table's editor.
    void editorRequested(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTree();
    void onNodeClicked(QTreeWidgetItem* item);

    ImageList* m_imageList;
    QTreeWidget* m_tree;
    QStatusBar* m_statusBar;
    QLabel* m_imagePanel;
    QPixmap m_background;
    QString m_lastNodeKey;
};

} // namespace tervik
