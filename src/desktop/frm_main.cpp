/*
 * Shows the navigation window: a tree of tables and other editors beside a picture, with a status
 * bar below. Each node carries a text key, and that key is what the rest of the class works with.
 * buildTree writes the keys, a click or Enter reads them back, isEditorKey decides whether the
 * node has an editor, and editorRequested sends the key out. The window opens no editor itself.
 */
#include "desktop/frm_main.h"

#include "core/tables/field.h"
#include "widgets/art.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeWidget>

#include <QVBoxLayout>
#include <functional>

namespace tervik {

namespace {

// The item data role that holds a node's key; buildTree writes it, and onNodeClicked and
// eventFilter read it.
constexpr int kKeyRole = Qt::UserRole;

// One fixed node. The text is untranslated and passes through tr() when the tree is built; the two
// icon fields are keys into the ImageList, not file names.
struct NodeSpec
{
    const char* key;
    const char* text;
    const char* icon;
    const char* selectedIcon;
};

// The nodes in the order they are added; the root first, then its four tables.
constexpr NodeSpec kNodes[] = {
    {"root", QT_TRANSLATE_NOOP("tervik::frmMain", "Tervik .3"), "tervik", "tervik"},
    {"root|enemies", QT_TRANSLATE_NOOP("tervik::frmMain", "Enemies"), "fobby", "fobby"},
    {"root|items", QT_TRANSLATE_NOOP("tervik::frmMain", "Items"), "present", "openpresent"},
    {"root|stores", QT_TRANSLATE_NOOP("tervik::frmMain", "Stores"), "atm", "atm"},
    {"root|psi", QT_TRANSLATE_NOOP("tervik::frmMain", "PSI"), "butterfly", "butterfly"},
};

} // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent), m_imageList(new ImageList(this)), m_tree(new QTreeWidget(this)),
      m_statusBar(new QStatusBar(this)), m_imagePanel(new QLabel(this)),
      m_background(treeBackground())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Tervik .3"));
    setWindowIcon(programIcon());
    resize(kWindowSize);

    m_imageList->setObjectName(QStringLiteral("imglstMain"));
    // Each icon named in kNodes has to be in this list, since ImageList gives back an empty pixmap
    // for an unknown key and the node would show no icon.
    for (const char* key : {"tervik", "fobby", "present", "openpresent", "atm", "butterfly"})
        m_imageList->add(QLatin1String(key), nodePixmap(QLatin1String(key)));

    // The tree fills the window beside the picture, however it is sized.
    m_tree->setObjectName(QStringLiteral("tvMain"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setAccessibleName(tr("Tables"));
    // The filter lets this window see the tree's key presses before the tree does, which
    // eventFilter needs to take Enter.
    m_tree->installEventFilter(this);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    line->setStyleSheet(QStringLiteral("background-color: rgb(64, 64, 64);"));
    line->setFixedHeight(1);

    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    auto* hello = new QLabel(tr("Hello"), m_statusBar);
    hello->setObjectName(QStringLiteral("StatusBar1_1"));
    m_imagePanel->setParent(m_statusBar);
    m_imagePanel->setObjectName(QStringLiteral("StatusBar1_2"));
    m_statusBar->addWidget(hello, 1);
    m_statusBar->addWidget(m_imagePanel, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(line);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(8, 7, 8, 8);
    middle->addWidget(m_tree, 1);
    // Keeps 104 pixels to the right of the tree free of widgets, so that the background drawn by
    // paintEvent shows there.
    middle->addSpacing(kPictureWidth);
    layout->addLayout(middle, 1);
    layout->addWidget(m_statusBar);

    connect(m_tree, &QTreeWidget::itemClicked, this, &frmMain::onNodeClicked);
    // A double click is two clicks on one node; Qt reports the second as a double click.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &frmMain::onNodeClicked);

    // Comes after the image list is filled, because the nodes copy their icons from it.
    buildTree();
}

void frmMain::buildTree()
{
    QTreeWidgetItem* root = nullptr;
    for (const NodeSpec& spec : kNodes) {
        const QString key = QLatin1String(spec.key);
        // On the first pass root is null, so the first entry becomes the top-level item and the
        // later ones its children. Putting another entry first in kNodes would make that one the
        // parent.
        auto* item = root ? new QTreeWidgetItem(root) : new QTreeWidgetItem(m_tree);
        item->setText(0, tr(spec.text));
        item->setData(0, kKeyRole, key);
        QIcon icon;
        icon.addPixmap(m_imageList->pixmap(QLatin1String(spec.icon)), QIcon::Normal);
        // Qt switches to this pixmap while the node is selected; Items, for one, changes from
        // "present" to "openpresent".
        icon.addPixmap(m_imageList->pixmap(QLatin1String(spec.selectedIcon)), QIcon::Selected);
        item->setIcon(0, icon);
        if (!root)
            root = item;
    }
    // The game's further tables, one child each, in the order of data/tables.json.
    auto* more = new QTreeWidgetItem(root);
    more->setText(0, tr("More Tables"));
    more->setData(0, kKeyRole, QStringLiteral("root|more"));
    QIcon moreIcon;
    moreIcon.addPixmap(m_imageList->pixmap(QStringLiteral("tervik")));
    more->setIcon(0, moreIcon);
    // A table whose title a window of Encounters bears as well is told apart as the table.
    const QStringList encounterWindows = {tr("Battle Groups"), tr("Encounter Groups"),
                                          tr("Encounter Map")};
    for (const tables::TableDescription& table : tables::moreTables()) {
        auto* item = new QTreeWidgetItem(more);
        const QString title = QString::fromStdString(table.title);
        // A table titled "Battle Groups" is shown as "Battle Groups (table)" when the window's
        // name is the same in the current language. The key stays as it is, so the label has no
        // effect on what opens.
        item->setText(0, encounterWindows.contains(title) ? tr("%1 (table)").arg(title) : title);
        item->setData(0, kKeyRole,
                      QStringLiteral("root|more|") + QString::fromStdString(table.key));
        item->setToolTip(0, QString::fromStdString(table.notes));
    }
    // Who fights together, how often, and where.
    auto* encounters = new QTreeWidgetItem(root);
    encounters->setText(0, tr("Encounters"));
    encounters->setData(0, kKeyRole, QStringLiteral("root|encounters"));
    encounters->setIcon(0, moreIcon);
    for (const auto& [key, text] : {std::pair{"battle_groups", QT_TR_NOOP("Battle Groups")},
                                    std::pair{"encounter_groups", QT_TR_NOOP("Encounter Groups")},
                                    std::pair{"encounter_map", QT_TR_NOOP("Encounter Map")}}) {
        auto* item = new QTreeWidgetItem(encounters);
        item->setText(0, tr(text));
        // Gives keys such as "root|encounters|battle_groups"; the part up to the last bar is what
        // isEditorKey looks for.
        item->setData(0, kKeyRole, QStringLiteral("root|encounters|") + QLatin1String(key));
    }
    // The people and objects of the world: what the present boxes hold, and the map of who
    // stands where.
    auto* world = new QTreeWidgetItem(root);
    world->setText(0, tr("The World"));
    world->setData(0, kKeyRole, QStringLiteral("root|world"));
    world->setIcon(0, moreIcon);
    for (const auto& [key, text] : {std::pair{"present_boxes", QT_TR_NOOP("Present Boxes")},
                                    std::pair{"map", QT_TR_NOOP("Map")}}) {
        auto* item = new QTreeWidgetItem(world);
        item->setText(0, tr(text));
        item->setData(0, kKeyRole, QStringLiteral("root|world|") + QLatin1String(key));
    }
    root->setExpanded(true);
    // Every title whole: the tree is at least as wide as its widest node at its depth.
    m_tree->setTextElideMode(Qt::ElideNone);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    int widest = 0;
    const QFontMetrics metrics(m_tree->font());
    // Walks the whole tree, collapsed branches included, so opening one later does not cut a
    // title. With an indentation of 20 and icons 16 wide, a node at depth 3 needs 60 + 16 + 8
    // pixels plus its text. It is a std::function because a lambda cannot call itself by its own
    // name.
    std::function<void(QTreeWidgetItem*, int)> measure = [&](QTreeWidgetItem* item, int depth) {
        widest = std::max(widest, depth * m_tree->indentation() + m_tree->iconSize().width() + 8 +
                                      metrics.horizontalAdvance(item->text(0)));
        for (int k = 0; k < item->childCount(); ++k)
            measure(item->child(k), depth + 1);
    };
    measure(root, 1);
    // Adds the frame on both sides and room for the vertical scroll bar, which would otherwise
    // cover the end of the widest title when it appears.
    m_tree->setMinimumWidth(widest + 2 * m_tree->frameWidth() +
                            m_tree->verticalScrollBar()->sizeHint().width());
}

void frmMain::setImageDescription(const QString& text)
{
    m_imagePanel->setText(text);
    // The panel can be narrower than the text, and the tooltip still shows it whole.
    m_imagePanel->setToolTip(text);
}

// The four tables match by their full key, the other groups by a prefix that ends in a bar. So
// "root|world|map" has an editor, while "root|world" and "root" are mere branches.
bool frmMain::isEditorKey(const QString& key)
{
    return key == QLatin1String("root|enemies") || key == QLatin1String("root|items") ||
           key == QLatin1String("root|stores") || key == QLatin1String("root|psi") ||
           key.startsWith(QLatin1String("root|more|")) ||
           key.startsWith(QLatin1String("root|encounters|")) ||
           key.startsWith(QLatin1String("root|world|"));
}

// Two clicks in a row on the same node open its editor, however far apart in time. Clicking
// Enemies, Items and Enemies opens nothing, as each click replaces the remembered key; one more on
// Enemies does. The key is not cleared afterwards, so a further click asks again.
void frmMain::onNodeClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString key = item->data(0, kKeyRole).toString();
    const bool secondClick = key == m_lastNodeKey;
    // Stored before the signal goes out, so a receiver that reads LastNodeKey() gets the node just
    // clicked.
    m_lastNodeKey = key;
    if (secondClick && isEditorKey(key))
        emit editorRequested(key);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // From the keyboard: Enter opens the editor of the node under the cursor at once.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
            if (QTreeWidgetItem* item = m_tree->currentItem()) {
                // Enter also counts as the first click: a single mouse click on the same node
                // afterwards requests its editor again.
                m_lastNodeKey = item->data(0, kKeyRole).toString();
                if (isEditorKey(m_lastNodeKey))
                    emit editorRequested(m_lastNodeKey);
            }
            // Enter is consumed even on a branch or with no current node, so the tree does not act
            // on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Scales the picture to the window's present size, so its proportions change when the window
    // is resized.
    painter.drawPixmap(rect(), m_background);
}

} // namespace tervik
