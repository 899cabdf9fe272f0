/*
 * Reads the encounter data of an image, words it as rows for lists, and runs an editable
 * two-column grid of entries. readEncounters fills an EncounterImage, which the row functions then
 * turn into text without going back to the image file. EntryGrid keeps its entries in the controls
 * themselves: rows reads them out, setRows rebuilds them, and adding or removing an entry or
 * editing a cell calls changed if it is set. Controls are named by row number, so removing an
 * entry rebuilds the whole grid.
 */
#include "editors/encounters/encounter_support.h"

#include "core/encounters/encounter_changes.h"
#include "core/history/step_words.h"
#include "prompts/user_prompts.h"
#include "widgets/editor_support.h"
#include "widgets/form_widgets.h"
#include "widgets/used_by_panel.h"
#include "widgets/value_list.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tervik {

// The status must be checked first: on failure the lists, groups, map and names are left unfilled.
// On success they are derived from image.game, which has to be read before them.
EncounterImage readEncounters(const RomFile& rom)
{
    EncounterImage image;
    image.status = encounters::readEncounterStretch(rom, image.game);
    if (!image.status.ok())
        return image;
    image.lists = encounters::readMemberLists(image.game);
    image.groups = encounters::readEncounterGroups(image.game);
    image.map = encounters::readMap(image.game);
    image.enemyNames = history::currentNames(rom).enemyNames();
    return image;
}

// One row per list in list order, so a row's index is the battle group number that encounter
// entries refer to.
QStringList battleGroupRows(const EncounterImage& image)
{
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(image.lists.size()));
    for (const encounters::MemberList& l : image.lists)
        rows.append(QString::fromStdString(encounters::groupWords(l, image.enemyNames)));
    return rows;
}

QStringList encounterGroupRows(const EncounterImage& image)
{
    // Who can be met there, by the battle groups a list can start, then how often.
    const auto whoOf = [&image](const std::vector<encounters::Weighted>& list) {
        QStringList who;
        for (const encounters::Weighted& w : list) {
            if (w.weight == 0)
                continue; // never chosen
            // A group number past the end or a damaged list has no members to word, so the bare
            // number is shown instead.
            const bool readable =
                w.group < image.lists.size() && image.lists[w.group].damage.empty();
            const QString members = readable ? QString::fromStdString(encounters::memberWords(
                                                   image.lists[w.group].members, image.enemyNames))
                                             : QStringLiteral("battle group %1").arg(w.group);
            // Different battle groups with the same members are named once.
            if (!who.contains(members))
                who.append(members);
        }
        QString text = who.join(QStringLiteral(" / "));
        // At most 70 characters: a text of 80 becomes its first 69 and an ellipsis, while one of
        // exactly 70 stays whole.
        if (text.size() > 70)
            text = text.left(69) + QChar(0x2026);
        return text;
    };
    QStringList rows;
    for (const encounters::EncounterGroup& e : image.groups) {
        // The number is padded to three digits, so 7 starts the row as "007: ".
        QString row = QStringLiteral("%1: ").arg(e.number, 3, 10, QLatin1Char('0'));
        if (!e.damage.empty())
            row += QString::fromStdString(e.damage);
        else if (e.chance == 0 && e.alternativeChance == 0)
            row += QStringLiteral("no encounters");
        else {
            // A list with chance 0 is left out. With chances of 10 and 5 and flag 42 the row reads
            // "A (10%); B (5% while flag 42)", where A and B stand for the members.
            QStringList parts;
            if (e.chance != 0)
                parts.append(QStringLiteral("%1 (%2%)").arg(whoOf(e.listA)).arg(e.chance));
            if (e.alternativeChance != 0)
                parts.append(QStringLiteral("%1 (%2% while flag %3)")
                                 .arg(whoOf(e.listB))
                                 .arg(e.alternativeChance)
                                 .arg(e.eventFlag));
            row += parts.join(QStringLiteral("; "));
        }
        rows.append(row);
    }
    return rows;
}

// Enemies count from 1, so row 0 is enemy 1 and the row index is one less than the number. Names
// are looked up by the number itself; one past the end of the names leaves the text after the
// colon empty.
QStringList enemyChoiceRows(const EncounterImage& image)
{
    QStringList rows;
    for (int enemy = 1; enemy <= 230; ++enemy) {
        const auto k = static_cast<std::size_t>(enemy);
        rows.append(QStringLiteral("%1: %2").arg(enemy).arg(
            k < image.enemyNames.size() ? QString::fromStdString(image.enemyNames[k]) : QString()));
    }
    return rows;
}

// The handlers capture this but live as long as parent, so the grid object must stay at its
// address for as long as the parent's controls can send signals.
EntryGrid::EntryGrid(QWidget* parent, const QString& gridName, const QString& numberPrefix,
                     const QString& listPrefix, const QString& addName, const QString& removeName,
                     const QStringList& headers)
    : m_parent(parent), m_numberPrefix(numberPrefix), m_listPrefix(listPrefix)
{
    grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(gridName);
    grid->setHorizontalHeaderLabels(headers);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->setTabKeyNavigation(false); // Tab goes on to the next control, as in every form
    grid->setFocusPolicy(Qt::ClickFocus);
    // Four entries on show at the least.
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                           4 * (grid->fontMetrics().height() + 14) + 2 * grid->frameWidth());
    add = new QPushButton(QObject::tr("Add Entry"), parent);
    add->setObjectName(addName);
    remove = new QPushButton(QObject::tr("Remove Entry"), parent);
    remove->setObjectName(removeName);
    // addRow fills its controls before connecting them, so building a row does not call changed;
    // the button does so once afterwards.
    QObject::connect(add, &QPushButton::clicked, parent, [this] {
        addRow(Row{QStringLiteral("1"), 0});
        if (changed)
            changed();
    });
    QObject::connect(remove, &QPushButton::clicked, parent, [this] {
        removeSelected();
        if (changed)
            changed();
    });
}

// The number is handed over as typed, unchecked. A missing list control gives -1 as the choice.
QList<EntryGrid::Row> EntryGrid::rows() const
{
    QList<Row> out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const auto* number = qobject_cast<QLineEdit*>(grid->cellWidget(r, 0));
        const auto* list = qobject_cast<QComboBox*>(grid->cellWidget(r, 1));
        out.append(Row{number ? number->text() : QString(), list ? shownValue(list) : -1});
    }
    return out;
}

// choices, events and linkTable are read while the row is built, so they must be set beforehand;
// later changes to choices do not reach existing rows.
void EntryGrid::addRow(const Row& row)
{
    const int r = grid->rowCount();
    grid->insertRow(r);
    QLineEdit* number = textBox(grid, QStringLiteral("%1_%2").arg(m_numberPrefix).arg(r));
    number->setText(row.number);
    number->setAccessibleName(grid->horizontalHeaderItem(0)->text() +
                              QStringLiteral(" %1").arg(r + 1));
    QComboBox* list = pickList(grid, QStringLiteral("%1_%2").arg(m_listPrefix).arg(r), 24);
    list->setAccessibleName(grid->horizontalHeaderItem(1)->text() +
                            QStringLiteral(" %1").arg(r + 1));
    setValueRows(list, choices);
    showValue(list, row.choice);
    grid->setCellWidget(r, 0, number);
    grid->setCellWidget(r, 1, list);
    if (events && !linkTable.isEmpty()) {
        // The target is worked out when asked for, from the choice shown then: choice 4 with a
        // linkOffset of 1 leads to entry 5. A negative choice has no target.
        addGoTo(list, *events, [this, list]() -> std::optional<GoToTarget> {
            const int choice = shownValue(list);
            if (choice < 0)
                return std::nullopt;
            return GoToTarget{linkTable, choice + linkOffset};
        });
    }
    QObject::connect(number, &QLineEdit::textChanged, m_parent, [this] {
        if (changed)
            changed();
    });
    QObject::connect(list, &QComboBox::currentIndexChanged, m_parent, [this] {
        if (changed)
            changed();
    });
    chainTabs();
}

// For two rows the order is grid, number 0, list 0, number 1, list 1, Add, Remove. It has to be
// laid again whenever rows change, or new controls would fall outside it.
void EntryGrid::chainTabs()
{
    QWidget* before = grid;
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            if (QWidget* cell = grid->cellWidget(r, c)) {
                QWidget::setTabOrder(before, cell);
                before = cell;
            }
        }
    }
    QWidget::setTabOrder(before, add);
    QWidget::setTabOrder(add, remove);
}

void EntryGrid::setRows(const QList<Row>& rows)
{
    // The view deletes the old controls later; until then they must not answer to the names.
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            if (QWidget* old = grid->cellWidget(r, c)) {
                old->setObjectName(QString());
                // A control awaiting deletion must not call changed for a row that is gone.
                old->blockSignals(true);
            }
        }
    }
    grid->setRowCount(0);
    for (const Row& row : rows)
        addRow(row);
    // Needed when rows is empty: addRow has not run then, and the buttons must follow the grid
    // directly.
    chainTabs();
}

void EntryGrid::removeSelected()
{
    int r = grid->currentRow();
    // With no current row the last one goes; an empty grid is left alone.
    if (r < 0)
        r = grid->rowCount() - 1;
    if (r < 0)
        return;
    // Read before the rebuild, which drops the controls holding the values.
    QList<Row> kept = rows();
    kept.removeAt(r);
    setRows(kept); // the controls keep their names in row order
    // The selection stays at the same index or moves to the new last row: removing row 2 of rows 0
    // to 2 selects row 1.
    if (grid->rowCount() > 0)
        grid->setCurrentCell(std::min(r, grid->rowCount() - 1), 0);
}

} // namespace tervik
