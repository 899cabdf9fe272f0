#include "widgets/used_by_panel.h"

#include "core/encounters/encounter_changes.h"
#include "core/history/step_words.h"
#include "core/links/link_index.h"
#include "session/image_events.h"
#include "session/settings_store.h"

#include <QAction>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tervik {

namespace {
constexpr int kTableRole = Qt::UserRole;
constexpr int kNumberRole = Qt::UserRole + 1;
constexpr int kFieldRole = Qt::UserRole + 2;
constexpr int kPanelHeight = UsedByPanel::kHeight;

QString titleOf(const std::string& table)
{
    if (const tables::TableDescription* t = tables::findTable(table))
        return QString::fromStdString(t->title);
    const std::string set = encounters::setTitle(table);
    return QString::fromStdString(set.empty() ? table : set);
}
} // namespace

UsedByPanel::UsedByPanel(RomFile& rom, ImageEvents& events, QWidget* parent)
    : QWidget(parent), m_rom(rom), m_events(events), m_list(new QTreeWidget(this)),
      m_button(new QPushButton(tr("Used By"), parent))
{
    setObjectName(QStringLiteral("fraUsedBy"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list->setObjectName(QStringLiteral("lstUsedBy"));
    m_list->setAccessibleName(tr("Used by"));
    m_list->setHeaderLabels({tr("Used by")});
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(true);
    layout->addWidget(m_list);
    setFixedHeight(kPanelHeight);
    m_button->setObjectName(QStringLiteral("cmdUsedBy"));
    m_button->setCheckable(true);
    m_button->setToolTip(tr("Show or hide every place that uses this record"));
    const bool shown = settings::store().value(QStringLiteral("usedBy/shown"), false).toBool();
    m_button->setChecked(shown);
    setVisible(shown);
    connect(m_button, &QPushButton::toggled, this, [this](bool on) {
        settings::store().setValue(QStringLiteral("usedBy/shown"), on);
        // The window grows or shrinks by the panel, so that its controls keep their room.
        QWidget* window = parentWidget();
        auto* sub = window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
        setVisible(on);
        if (sub && !sub->isMaximized()) {
            const QSize size(sub->width(), sub->height() + (on ? kPanelHeight : -kPanelHeight));
            if (sub->minimumSize() == sub->maximumSize())
                sub->setFixedSize(size); // a window of fixed size grows by the panel too
            else
                sub->resize(size);
        }
        if (on)
            refresh();
    });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (!item || item->data(0, kTableRole).isNull())
            return;
        emit m_events.recordRequested(item->data(0, kTableRole).toString(),
                                      item->data(0, kNumberRole).toInt(),
                                      item->data(0, kFieldRole).toString());
    });
    // Shown or not by its own choice: the window it stands in may not be on screen yet.
    connect(&m_events, &ImageEvents::linksChanged, this, [this] {
        if (!isHidden())
            refresh();
    });
}

void UsedByPanel::showRecord(const QString& table, int number)
{
    m_table = table;
    m_number = number;
    if (!isHidden())
        refresh();
}

void UsedByPanel::refresh()
{
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    if (m_table.isEmpty()) {
        m_list->setUpdatesEnabled(true);
        return;
    }
    const std::vector<links::Use> uses = m_events.links().usesOf(m_table.toStdString(), m_number);
    m_list->setHeaderLabels(
        {uses.size() == 1 ? tr("Used in 1 place") : tr("Used in %1 places").arg(uses.size())});
    const tables::NameLists names =
        uses.empty() ? tables::NameLists() : history::currentNames(m_rom);
    const auto read = links::LinkIndex::readerOf(m_rom);
    QTreeWidgetItem* group = nullptr;
    std::string groupTable;
    int inGroup = 0;
    const auto closeGroup = [&] {
        if (group)
            group->setText(0, QStringLiteral("%1 (%2)").arg(titleOf(groupTable)).arg(inGroup));
    };
    for (const links::Use& use : uses) {
        if (!group || use.table != groupTable) {
            closeGroup();
            group = new QTreeWidgetItem(m_list);
            group->setExpanded(true);
            groupTable = use.table;
            inGroup = 0;
        }
        ++inGroup;
        auto* row = new QTreeWidgetItem(group);
        row->setText(0, QString::fromStdString(
                            links::useLabelWords(use, links::userName(use, read, names))));
        row->setData(0, kTableRole, QString::fromStdString(use.table));
        row->setData(0, kNumberRole, use.number);
        row->setData(0, kFieldRole, QString::fromStdString(use.field));
    }
    closeGroup();
    if (uses.empty())
        new QTreeWidgetItem(m_list, {tr("Nothing uses this record.")});
    m_list->expandAll();
    m_list->setUpdatesEnabled(true);
}

void addGoTo(QWidget* control, ImageEvents& events,
             std::function<std::optional<GoToTarget>()> target)
{
    auto* action = new QAction(QObject::tr("Go To"), control);
    action->setObjectName(control->objectName() + QStringLiteral("_goTo"));
    action->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    action->setShortcutContext(Qt::WidgetShortcut);
    control->addAction(action);
    control->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(action, &QAction::triggered, control, [&events, target] {
        if (const std::optional<GoToTarget> t = target())
            emit events.recordRequested(t->table, t->number, QString());
    });
}

} // namespace tervik
