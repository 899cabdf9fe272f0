/*
 * Shows a finished merge and collects a side for each conflict. The window owns its merge::Result:
 * the constructor fills both lists from it, and from then on each combo box writes its choice into
 * the matching conflict through choose, which brings the counts, the summary and the Apply button
 * up to date. Conflicts are found by their index in m_result.conflicts, which the rows and boxes
 * share, so that vector must keep its order and size while the window lives. No image is written
 * here: Apply only emits applyRequested, and the choices are read through result().
 */
#include "windows/combine/frm_combine.h"

#include "core/encounters/encounter_changes.h"
#include "widgets/art.h"
#include "widgets/form_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace tervik {

namespace {

// Holds a conflict row's index into m_result.conflicts, set in fillConflicts and read in
// onActivated.
constexpr int kRowRole = Qt::UserRole;
// The choices of a conflict's list, by row: none yet, then the three sides.
const merge::Take kTakes[] = {merge::Take::Ours, merge::Take::Theirs, merge::Take::Base};

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// The heading for a merged group. Table keys are tried first, then the one key for loose bytes;
// what remains is taken as the key of an encounter set.
QString titleOf(const std::string& key)
{
    if (const tables::TableDescription* t = tables::findTable(key))
        return text(t->title);
    if (key == "bytes")
        return QObject::tr("Bytes outside the tables");
    return text(encounters::setTitle(key));
}

} // namespace

frmCombine::frmCombine(merge::Result result, const QString& theirsName, QWidget* parent)
    : QWidget(parent), m_result(std::move(result))
{
    setObjectName(QStringLiteral("frmCombine"));
    setWindowTitle(tr("Combine With %1").arg(theirsName));
    setWindowIcon(programIcon());

    auto* layout = new QVBoxLayout(this);
    m_lblSummary = new QLabel(this);
    m_lblSummary->setObjectName(QStringLiteral("lblCombineSummary"));
    m_lblSummary->setWordWrap(true);
    layout->addWidget(m_lblSummary);

    auto* conflictsLabel = new QLabel(tr("&Conflicts: both changed these, differently"), this);
    layout->addWidget(conflictsLabel);
    m_lstConflicts = new QTreeWidget(this);
    m_lstConflicts->setObjectName(QStringLiteral("lstConflicts"));
    m_lstConflicts->setHeaderLabels(
        {tr("Conflict"), tr("Base"), tr("Ours"), tr("Theirs"), tr("Take")});
    m_lstConflicts->setRootIsDecorated(false);
    m_lstConflicts->setUniformRowHeights(true);
    m_lstConflicts->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    conflictsLabel->setBuddy(m_lstConflicts);
    layout->addWidget(m_lstConflicts, 2);

    auto* all = new QHBoxLayout;
    auto* allOurs = new QPushButton(tr("All Ours"), this);
    allOurs->setObjectName(QStringLiteral("cmdAllOurs"));
    auto* allTheirs = new QPushButton(tr("All Theirs"), this);
    allTheirs->setObjectName(QStringLiteral("cmdAllTheirs"));
    all->addWidget(allOurs);
    all->addWidget(allTheirs);
    all->addStretch(1);
    layout->addLayout(all);

    auto* mergedLabel =
        new QLabel(tr("&Merged cleanly: one side changed these, or both alike"), this);
    layout->addWidget(mergedLabel);
    m_lstMerged = new QTreeWidget(this);
    m_lstMerged->setObjectName(QStringLiteral("lstMerged"));
    m_lstMerged->setHeaderLabels({tr("What"), tr("From")});
    m_lstMerged->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    mergedLabel->setBuddy(m_lstMerged);
    layout->addWidget(m_lstMerged, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdApply = new QPushButton(tr("Apply"), this);
    m_cmdApply->setObjectName(QStringLiteral("cmdApply"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(m_cmdApply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The lists are filled before the summary, and before the connections below, from the result
    // as it was handed in, which may already hold some takes.
    fillConflicts();
    fillMerged(theirsName);
    updateSummary();

    connect(allOurs, &QPushButton::clicked, this, [this] { chooseAll(merge::Take::Ours); });
    connect(allTheirs, &QPushButton::clicked, this, [this] { chooseAll(merge::Take::Theirs); });
    connect(m_cmdApply, &QPushButton::clicked, this, &frmCombine::applyRequested);
    // Inside a frame, the frame is what has to close: closing only this widget would leave the
    // frame standing empty. Cancel and Escape share this.
    const auto closeWindow = [this] {
        if (QWidget* frame = parentWidget())
            frame->close();
        else
            close();
    };
    connect(cancel, &QPushButton::clicked, this, closeWindow);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape counts only while the focus is in this window or a child of it, so it does not close
    // this one from elsewhere in the program.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, closeWindow);
    connect(m_lstConflicts, &QTreeWidget::itemActivated, this, &frmCombine::onActivated);
    chainTabOrder({m_lstConflicts, allOurs, allTheirs, m_lstMerged, m_cmdApply, cancel});
}

void frmCombine::fillConflicts()
{
    int row = 0;
    for (const merge::Conflict& c : m_result.conflicts) {
        auto* item = new QTreeWidgetItem(m_lstConflicts);
        item->setText(0, text(c.where()));
        // Loose bytes have no field value to show, so the cells tell how many each side changed: 1
        // gives "1 byte changed", 5 gives "5 bytes changed".
        if (c.kind == merge::UnitKind::Bytes) {
            item->setText(1, tr("(as it was)"));
            item->setText(2, c.oursChanged == 1 ? tr("1 byte changed")
                                                : tr("%1 bytes changed").arg(c.oursChanged));
            item->setText(3, c.theirsChanged == 1 ? tr("1 byte changed")
                                                  : tr("%1 bytes changed").arg(c.theirsChanged));
        } else {
            item->setText(1, text(c.base));
            item->setText(2, text(c.ours));
            item->setText(3, text(c.theirs));
        }
        item->setToolTip(0, text(c.line()));
        item->setData(0, kRowRole, row);
        auto* take = new QComboBox(m_lstConflicts);
        take->setObjectName(QStringLiteral("cbTake_%1").arg(row));
        take->setAccessibleName(tr("Take for %1").arg(text(c.where())));
        take->addItems({tr("Ours"), tr("Theirs"), tr("Base")});
        take->setPlaceholderText(tr("Choose..."));
        // Index -1 means no choice yet and shows the placeholder. A take already in the result
        // selects its box entry instead, so the entries above must stay in the order of kTakes.
        take->setCurrentIndex(-1);
        if (c.take) {
            for (int k = 0; k < 3; ++k)
                if (kTakes[k] == *c.take)
                    take->setCurrentIndex(k);
        }
        m_lstConflicts->setItemWidget(item, 4, take);
        // Connected after the index is set, so that filling the list does not call choose. The row
        // is captured by value, as the loop goes on counting.
        connect(take, &QComboBox::currentIndexChanged, this,
                [this, row](int choice) { choose(row, choice); });
        // Kept in row order for chooseAll; the boxes themselves belong to the list.
        m_takes.push_back(take);
        ++row;
    }
    for (int column = 1; column < 5; ++column)
        m_lstConflicts->resizeColumnToContents(column);
}

void frmCombine::fillMerged(const QString&)
{
    // Grouped by table, each group collapsed until opened.
    std::map<std::string, QTreeWidgetItem*> groups;
    std::map<std::string, int> counts;
    for (const merge::Taken& t : m_result.taken) {
        // A table seen for the first time gets a null entry here, which the next lines replace
        // with a new group.
        QTreeWidgetItem*& group = groups[t.table];
        if (!group) {
            group = new QTreeWidgetItem(m_lstMerged);
            group->setExpanded(false);
        }
        ++counts[t.table];
        auto* item = new QTreeWidgetItem(group);
        item->setText(0, text(t.words));
        item->setText(1, t.from == 'o' ? tr("Ours") : t.from == 't' ? tr("Theirs") : tr("Both"));
    }
    // The counts are complete only now, so the groups get their text here, as in "Items (3)" for
    // three changes. Sorting goes by that text and has to come after.
    for (const auto& [table, group] : groups)
        group->setText(0, QStringLiteral("%1 (%2)").arg(titleOf(table)).arg(counts[table]));
    m_lstMerged->sortItems(0, Qt::AscendingOrder);
}

// Runs whenever a box changes its index. A negative choice clears the take and makes the conflict
// open again; 0, 1 and 2 pick from kTakes. The counts are settled before the summary reads them.
void frmCombine::choose(int row, int choice)
{
    merge::Conflict& c = m_result.conflicts.at(static_cast<std::size_t>(row));
    if (choice < 0)
        c.take.reset();
    else
        c.take = kTakes[choice];
    merge::settleCounts(m_result);
    updateSummary();
}

// Works through the boxes, not the conflicts: each box whose index really changes signals choose,
// which stores the take. A box already on that side stays silent. Choices made one by one are
// overwritten.
void frmCombine::chooseAll(merge::Take take)
{
    const int choice = take == merge::Take::Ours ? 0 : 1;
    for (QComboBox* box : m_takes)
        box->setCurrentIndex(choice);
}

// Apply is enabled only when no conflict is open, so a merge without conflicts can be applied at
// once.
void frmCombine::updateSummary()
{
    const std::size_t open = m_result.openConflicts();
    QString words = text(merge::summaryLine(m_result));
    if (open > 0)
        words += open == 1 ? tr(". 1 conflict has no choice yet: choose a side for it to apply.")
                           : tr(". %1 conflicts have no choice yet: choose a side for each to "
                                "apply.")
                                 .arg(open);
    else
        words += tr(". Apply writes it as one step of the history.");
    m_lblSummary->setText(words);
    m_cmdApply->setEnabled(open == 0);
}

void frmCombine::onActivated(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const merge::Conflict& c =
        m_result.conflicts.at(static_cast<std::size_t>(item->data(0, kRowRole).toInt()));
    if (c.kind == merge::UnitKind::Bytes)
        return; // bytes outside the tables have no editor
    // A conflict without a field sends an empty field name, leaving only the table and record to
    // go by.
    emit recordRequested(text(c.table), c.number, c.field ? text(c.field->key) : QString());
}

} // namespace tervik
