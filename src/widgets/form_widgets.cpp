#include "widgets/form_widgets.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tervik {

QTabWidget* tabStrip(QWidget* window)
{
    auto* strip = new QTabWidget(window);
    strip->setObjectName(QStringLiteral("strpMain"));
    return strip;
}

QGroupBox* framedPage(QTabWidget* strip, const QString& tab, const QString& frameName,
                      const QString& caption)
{
    auto* page = new QWidget(strip);
    auto* layout = new QVBoxLayout(page);
    auto* frame = new QGroupBox(caption, page);
    frame->setObjectName(frameName);
    layout->addWidget(frame);
    strip->addTab(page, tab);
    return frame;
}

QLineEdit* textBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QComboBox* pickList(QWidget* parent, const QString& name, int contentsLength)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(contentsLength);
    list->setMaxVisibleItems(20);
    return list;
}

QLabel* fieldLabel(QWidget* parent, int element, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("lblArr_%1").arg(element));
    label->setBuddy(buddy);
    if (buddy)
        buddy->setAccessibleName(
            text.trimmed().chopped(text.trimmed().endsWith(QLatin1Char(':')) ? 1 : 0));
    return label;
}

namespace {

// Takes Ctrl+C from the menu while its list has the focus, as a text box does.
class RowCopier : public QObject
{
public:
    explicit RowCopier(QAbstractItemView* list) : QObject(list), m_list(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Copy)) {
                if (event->type() == QEvent::KeyPress)
                    QGuiApplication::clipboard()->setText(selectedRowsText(m_list));
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* m_list;
};

} // namespace

void copyRowsOnCtrlC(QAbstractItemView* list)
{
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->installEventFilter(new RowCopier(list));
}

QString selectedRowsText(const QAbstractItemView* list)
{
    const QAbstractItemModel* model = list->model();
    QList<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    if (rows.isEmpty() && list->currentIndex().isValid())
        rows.append(list->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const int row : rows) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(row, c).data().toString());
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

QTreeWidget* reportList(QWidget* parent, const QString& name, const QStringList& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels(columns);
    copyRowsOnCtrlC(list);
    return list;
}

void chainTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* before = nullptr;
    for (QWidget* control : controls) {
        if (!control)
            continue;
        if (before)
            QWidget::setTabOrder(before, control);
        before = control;
    }
}

} // namespace tervik
