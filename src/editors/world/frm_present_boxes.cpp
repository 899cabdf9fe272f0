/*
 * Lists the present boxes of the game and lets the user change what they hold, several boxes
 * before one apply. The boxes come from the image into m_boxes, while changes wait in m_edited,
 * keyed by NPC number, and take precedence wherever contents are shown. Selecting a row fills the
 * contents controls, and editing those updates m_edited and the row. Applying gathers the waiting
 * changes into a single step, then clears them and reads the list again. Since code also fills the
 * controls, signal blockers and m_filling keep that from being taken for the user's doing.
 */
#include "editors/world/frm_present_boxes.h"

#include "core/history/step_words.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/edit_marks.h"
#include "widgets/form_widgets.h"
#include "widgets/value_list.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tervik {

namespace {
// This is a row number, not a stored value: row 254 means money, whereas a stored 254 is neither
// an item nor money.
constexpr int kMoneyRow = world::kLastBoxItem + 1; // cbContents: items 0-253, then "Money"
constexpr int kNpcRole = Qt::UserRole;
} // namespace

frmPresentBoxes::frmPresentBoxes(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                                 QWidget* parent)
    : EditorSkeleton(rom, prompts, events, QStringLiteral("frmPresentBoxes"), tr("Present Boxes"),
                     parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);

    auto* filters = new QHBoxLayout;
    m_cbFilterItem = pickList(this, QStringLiteral("cbFilterItem"), 24);
    m_cbFilterItem->setAccessibleName(tr("Show the boxes that hold"));
    auto* holdsLabel = new QLabel(tr("&Holding:"), this);
    holdsLabel->setBuddy(m_cbFilterItem);
    m_txtFilter = textBox(this, QStringLiteral("txtFilter"));
    m_txtFilter->setPlaceholderText(tr("Filter by text"));
    m_txtFilter->setClearButtonEnabled(true);
    m_txtFilter->setAccessibleName(tr("Filter by text"));
    auto* filterLabel = new QLabel(tr("&Filter:"), this);
    filterLabel->setBuddy(m_txtFilter);
    filters->addWidget(holdsLabel);
    filters->addWidget(m_cbFilterItem, 1);
    filters->addWidget(filterLabel);
    filters->addWidget(m_txtFilter, 1);
    outer->addLayout(filters);

    m_lstBoxes = new QTreeWidget(this);
    m_lstBoxes->setObjectName(QStringLiteral("lstBoxes"));
    m_lstBoxes->setAccessibleName(tr("Present boxes"));
    m_lstBoxes->setRootIsDecorated(false);
    m_lstBoxes->setUniformRowHeights(true);
    m_lstBoxes->setAlternatingRowColors(true);
    m_lstBoxes->setHeaderLabels(
        {tr("NPC"), tr("Holds"), tr("Sprite"), tr("Where"), tr("Flag"), tr("Appearance")});
    m_lstBoxes->header()->setStretchLastSection(false);
    m_lstBoxes->header()->setSectionResizeMode(WhereColumn, QHeaderView::Stretch);
    m_lstBoxes->setColumnWidth(NpcColumn, 60);
    m_lstBoxes->setColumnWidth(HoldsColumn, 150);
    m_lstBoxes->setColumnWidth(SpriteColumn, 55);
    m_lstBoxes->setColumnWidth(FlagColumn, 55);
    m_lstBoxes->setColumnWidth(AppearanceColumn, 150);
    m_lstBoxes->setToolTip(tr("Ctrl+Enter or Go To shows the box on the map"));
    outer->addWidget(m_lstBoxes, 1);

    auto* edit = new QGroupBox(tr("What the box holds"), this);
    edit->setObjectName(QStringLiteral("fraContents"));
    auto* grid = new QGridLayout(edit);
    m_lblBox = new QLabel(tr("Select a box."), edit);
    m_lblBox->setObjectName(QStringLiteral("lblBox"));
    grid->addWidget(m_lblBox, 0, 0, 1, 5);
    m_cbContents = pickList(edit, QStringLiteral("cbContents"), 24);
    m_cbContents->setAccessibleName(tr("Contents"));
    auto* contentsLabel = new QLabel(tr("&Contents:"), edit);
    contentsLabel->setBuddy(m_cbContents);
    m_txtMoney = textBox(edit, QStringLiteral("txtMoney"));
    // The stored number is the dollars plus kMoneyFrom, so the upper limit keeps the sum within 16
    // bits: 65,279 + 256 = 65,535.
    m_txtMoney->setValidator(new QIntValidator(0, world::kMostMoney, m_txtMoney));
    m_txtMoney->setAccessibleName(tr("Dollars"));
    m_txtMoney->setToolTip(tr("Dollars, 0 to 65,279"));
    auto* moneyLabel = new QLabel(tr("&Dollars:"), edit);
    moneyLabel->setBuddy(m_txtMoney);
    grid->addWidget(contentsLabel, 1, 0);
    grid->addWidget(m_cbContents, 1, 1);
    grid->addWidget(moneyLabel, 1, 2);
    grid->addWidget(m_txtMoney, 1, 3);
    grid->setColumnStretch(1, 1);
    outer->addWidget(edit);

    auto* buttons = new QHBoxLayout;
    m_cmdGoTo = new QPushButton(tr("&Go To"), this);
    m_cmdGoTo->setObjectName(QStringLiteral("cmdGoTo"));
    m_cmdGoTo->setToolTip(tr("Show the box on the map (Ctrl+Enter)"));
    buttons->addWidget(m_cmdGoTo);
    buttons->addStretch(1);
    addTableView(buttons, this, QStringLiteral("npc_config"));
    addApply(buttons, this);
    outer->addLayout(buttons);

    m_txtEdited = textBox(this, QStringLiteral("txtEdited"));
    m_txtEdited->setReadOnly(true);
    m_txtEdited->hide();
    marks().watch(m_txtEdited);

    connect(m_txtFilter, &QLineEdit::textChanged, this, &frmPresentBoxes::applyFilter);
    connect(m_cbFilterItem, &QComboBox::currentIndexChanged, this, &frmPresentBoxes::applyFilter);
    connect(m_lstBoxes, &QTreeWidget::currentItemChanged, this, &frmPresentBoxes::onSelected);
    connect(m_lstBoxes, &QTreeWidget::itemActivated, this, [this] { goToSelected(); });
    connect(m_cbContents, &QComboBox::currentIndexChanged, this,
            &frmPresentBoxes::onContentsEdited);
    connect(m_txtMoney, &QLineEdit::textEdited, this, &frmPresentBoxes::onContentsEdited);
    connect(m_cmdGoTo, &QPushButton::clicked, this, &frmPresentBoxes::goToSelected);
    // Return is the main key and Enter the one on the keypad, so each needs a shortcut. The widget
    // context limits both to when the list itself has the focus.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* goTo = new QShortcut(QKeySequence(Qt::ControlModifier | key), m_lstBoxes);
        goTo->setContext(Qt::WidgetShortcut);
        connect(goTo, &QShortcut::activated, this, &frmPresentBoxes::goToSelected);
    }
    followSteps(
        [this](const QString& table, const QList<int>&) {
            if (table == QLatin1String("npc_config") || table == QLatin1String("npc_placements") ||
                table == QLatin1String("items") || table == QLatin1String("psi_teleport") ||
                table.isEmpty())
                reload();
        },
        true);
    connect(&m_events, &ImageEvents::itemRenamed, this, [this](int) { reload(); });
    reload();
    marks().loadedAll();
}

void frmPresentBoxes::reload()
{
    std::vector<Byte> game;
    // A failed read empties the list but keeps the names from the last good one, which still label
    // the item lists below.
    if (const RomStatus status = m_rom.readGameImage(game); !status.ok()) {
        reportReadFailure(status);
        m_boxes.clear();
    } else {
        m_names = history::currentNames(m_rom);
        m_boxes = world::presentBoxes(game, m_names);
    }
    // The item lists, by the image's names.
    QStringList items;
    const LabelTable& names = m_names.itemBytes();
    for (int k = 0; k <= world::kLastBoxItem; ++k)
        items.append(QStringLiteral("%1: %2").arg(k).arg(
            QString::fromStdString(k < static_cast<int>(names.size()) ? names[k] : "")));
    {
        // Rebuilding the rows changes the current index. Unblocked, that would run
        // onContentsEdited and could record an edit nobody made.
        const QSignalBlocker block(m_cbContents);
        const int current = m_cbContents->currentIndex();
        setValueRows(m_cbContents, QStringList(items) << tr("Money"));
        m_cbContents->setCurrentIndex(current);
    }
    {
        const QSignalBlocker block(m_cbFilterItem);
        // On the first call the list is empty and its index is -1, which becomes 0, "Anything".
        // Later calls keep the chosen filter, as the rows come back in the same order.
        const int current = std::max(0, m_cbFilterItem->currentIndex());
        m_cbFilterItem->clear();
        m_cbFilterItem->addItem(tr("Anything"), -1);
        for (int k = 0; k <= world::kLastBoxItem; ++k)
            m_cbFilterItem->addItem(items[k], k);
        // The row's data is the lowest money value, which applyFilter takes to mean any amount.
        m_cbFilterItem->addItem(tr("Money"), world::kMoneyFrom);
        m_cbFilterItem->setCurrentIndex(current);
    }
    fillList();
}

std::uint16_t frmPresentBoxes::shownContents(int npc) const
{
    // A waiting edit wins over the image's value, so the list, the filter and the controls agree
    // on what a box holds.
    if (const auto edited = m_edited.constFind(npc); edited != m_edited.constEnd())
        return *edited;
    for (const world::PresentBox& b : m_boxes)
        if (b.npc == npc)
            return b.contents;
    return 0;
}

void frmPresentBoxes::fillList()
{
    // Remembered by NPC number before the rows go, because clearing deletes the items and a row's
    // position may differ afterwards.
    const int selected = selectedNpc();
    // Clearing the list can change the current item. The flag makes onSelected ignore that until
    // the new rows are in place.
    m_filling = true;
    m_lstBoxes->clear();
    QList<QTreeWidgetItem*> rows;
    for (const world::PresentBox& b : m_boxes) {
        auto* row = new QTreeWidgetItem;
        row->setData(NpcColumn, kNpcRole, b.npc);
        row->setText(NpcColumn, QString::number(b.npc));
        const bool edited = m_edited.contains(b.npc);
        row->setText(HoldsColumn,
                     QString::fromStdString(world::contentsWords(shownContents(b.npc), m_names)) +
                         (edited ? tr(" (not applied)") : QString()));
        if (edited) {
            QFont bold = row->font(HoldsColumn);
            bold.setBold(true);
            row->setFont(HoldsColumn, bold);
        }
        row->setText(SpriteColumn, QString::number(b.sprite));
        row->setText(WhereColumn, QString::fromStdString(b.where));
        row->setText(FlagColumn, QString::number(b.flag));
        row->setText(AppearanceColumn, QString::fromStdString(b.appearance));
        rows.append(row);
    }
    m_lstBoxes->addTopLevelItems(rows);
    m_filling = false;
    applyFilter();
    // Selecting the row again runs onSelected through the signal. When the box is gone, or none
    // was selected, no signal comes, so the direct call resets the controls. No row carries -1,
    // the number for no selection.
    if (QTreeWidgetItem* row = rowOf(selected))
        m_lstBoxes->setCurrentItem(row);
    else
        onSelected();
}

void frmPresentBoxes::applyFilter()
{
    // The data is -1 for "Anything", the item number for an item and kMoneyFrom for "Money". Boxes
    // storing 254 or 255 therefore appear only under "Anything".
    const int item = m_cbFilterItem->currentData().toInt();
    const QString text = m_txtFilter->text().trimmed();
    for (int k = 0; k < m_lstBoxes->topLevelItemCount(); ++k) {
        QTreeWidgetItem* row = m_lstBoxes->topLevelItem(k);
        const std::uint16_t holds = shownContents(row->data(NpcColumn, kNpcRole).toInt());
        bool shown =
            item < 0 || (item == world::kMoneyFrom ? holds >= world::kMoneyFrom : holds == item);
        // Both filters must agree: the text is searched only in rows the item filter lets through,
        // and a match in one column is enough.
        if (shown && !text.isEmpty()) {
            shown = false;
            for (int c = 0; c < m_lstBoxes->columnCount() && !shown; ++c)
                shown = row->text(c).contains(text, Qt::CaseInsensitive);
        }
        // Hiding a row does not deselect it, so the controls below may still describe a box the
        // filter has taken out of sight.
        row->setHidden(!shown);
    }
}

int frmPresentBoxes::selectedNpc() const
{
    const QTreeWidgetItem* row = m_lstBoxes->currentItem();
    return row ? row->data(NpcColumn, kNpcRole).toInt() : -1;
}

QTreeWidgetItem* frmPresentBoxes::rowOf(int npc) const
{
    for (int k = 0; k < m_lstBoxes->topLevelItemCount(); ++k)
        if (m_lstBoxes->topLevelItem(k)->data(NpcColumn, kNpcRole).toInt() == npc)
            return m_lstBoxes->topLevelItem(k);
    return nullptr;
}

void frmPresentBoxes::onSelected()
{
    if (m_filling)
        return;
    const int npc = selectedNpc();
    m_cbContents->setEnabled(npc >= 0);
    m_cmdGoTo->setEnabled(npc >= 0);
    // The contents list reports a change of index made by code as well as by the user, so showing
    // a box would otherwise run onContentsEdited.
    const QSignalBlocker blockList(m_cbContents);
    const QSignalBlocker blockMoney(m_txtMoney);
    if (npc < 0) {
        m_lblBox->setText(tr("Select a box."));
        m_txtMoney->setEnabled(false);
        m_txtMoney->clear();
        return;
    }
    const std::uint16_t holds = shownContents(npc);
    m_lblBox->setText(tr("NPC %1 holds %2.")
                          .arg(npc)
                          .arg(QString::fromStdString(world::contentsWords(holds, m_names))));
    // For example, a stored 306 selects the "Money" row and shows 50 dollars, while a stored 17
    // selects row 17 and leaves the dollars empty.
    const bool money = holds >= world::kMoneyFrom;
    if (money || holds <= world::kLastBoxItem)
        m_cbContents->setCurrentIndex(money ? kMoneyRow : holds);
    else
        showValue(m_cbContents, holds); // 254 or 255: neither an item nor money, shown as is
    m_txtMoney->setEnabled(money);
    m_txtMoney->setText(money ? QString::number(holds - world::kMoneyFrom) : QString());
}

void frmPresentBoxes::onContentsEdited()
{
    const int npc = selectedNpc();
    if (npc < 0)
        return;
    const int row = m_cbContents->currentIndex();
    const bool money = row == kMoneyRow;
    m_txtMoney->setEnabled(money);
    // Picking "Money" for a box that held an item starts at 0 dollars, so there is a valid amount
    // at once. The same happens when the user empties the field.
    if (money && m_txtMoney->text().isEmpty()) {
        const QSignalBlocker block(m_txtMoney);
        m_txtMoney->setText(QStringLiteral("0"));
    }
    if (money && !m_txtMoney->hasAcceptableInput())
        return; // said at the apply
    // A row past "Money" can only be one added to show 254 or 255 as is, and no edit is recorded
    // from it.
    if (row < 0 || row > kMoneyRow)
        return;
    // 50 dollars become 256 + 50 = 306, and item 17 stays 17.
    const auto contents =
        static_cast<std::uint16_t>(money ? world::kMoneyFrom + m_txtMoney->text().toInt() : row);
    // The value as loaded, not as last edited. Going back to it removes the edit, so a box changed
    // and changed back is neither counted nor written.
    std::uint16_t image = 0;
    for (const world::PresentBox& b : m_boxes)
        if (b.npc == npc)
            image = b.contents;
    if (contents == image)
        m_edited.remove(npc);
    else
        m_edited.insert(npc, contents);
    m_txtEdited->setText(m_edited.isEmpty()
                             ? QString()
                             : tr("%n box(es)", nullptr, static_cast<int>(m_edited.size())));
    // Only this row is updated. Filling the whole list again would reselect the box and rewrite
    // the controls while the user types.
    if (QTreeWidgetItem* line = rowOf(npc)) {
        const bool edited = m_edited.contains(npc);
        line->setText(HoldsColumn, QString::fromStdString(world::contentsWords(contents, m_names)) +
                                       (edited ? tr(" (not applied)") : QString()));
        QFont font = line->font(HoldsColumn);
        font.setBold(edited);
        line->setFont(HoldsColumn, font);
    }
}

bool frmPresentBoxes::isModified() const
{
    // Edits to boxes other than the selected one count too, so the controls on show cannot answer
    // this.
    return !m_edited.isEmpty();
}

void frmPresentBoxes::discardEdits()
{
    // The loaded contents are still in m_boxes, so filling the list again brings them back without
    // reading the image.
    m_edited.clear();
    m_txtEdited->clear();
    marks().loadedAll();
    fillList();
}

bool frmPresentBoxes::applyEdits()
{
    if (m_edited.isEmpty())
        return true;
    // An amount out of range, such as 70000, never reached m_edited. Going on would write the
    // box's earlier value in place of what the field shows.
    if (m_cbContents->currentIndex() == kMoneyRow && !m_txtMoney->hasAcceptableInput()) {
        m_prompts.showError(this, tr("Nothing was written: money is 0 to 65,279 dollars, not "
                                     "\"%1\".")
                                      .arg(m_txtMoney->text()));
        m_txtMoney->setFocus();
        return false;
    }
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    WriteSet step;
    step.table = "npc_config";
    QStringList changedElsewhere;
    // This loop only reads and collects. A box that fails a check ends the apply before the
    // commit, so the edits of the other boxes stay unwritten as well.
    for (auto it = m_edited.constBegin(); it != m_edited.constEnd(); ++it) {
        const int npc = it.key();
        std::vector<Byte> now(static_cast<std::size_t>(npcs.recordSize));
        if (const RomStatus status = m_rom.read(npcs.recordPosition(npc), now); !status.ok()) {
            reportReadFailure(status);
            return false;
        }
        // The record is checked as it stands in the file now, since it may have stopped being an
        // item box after the list was read.
        if (now[0] != 2) {
            m_prompts.showError(this, tr("Nothing was written: NPC %1 is no longer an item box "
                                         "in the file.")
                                          .arg(npc));
            return false;
        }
        // The contents are stored low byte first: bytes 0x32 and 0x01 give 0x0132, which is 306.
        const std::uint16_t inFile = static_cast<std::uint16_t>(
            now[world::kContentsOffset] | now[world::kContentsOffset + 1] << 8);
        std::uint16_t loaded = inFile;
        for (const world::PresentBox& b : m_boxes)
            if (b.npc == npc)
                loaded = b.contents;
        // Loaded as 10, now 12 in the file and edited to 14 is a conflict. If the file already
        // holds 14, writing it again loses nothing, so the user is not asked.
        if (inFile != loaded && inFile != *it)
            changedElsewhere.append(tr("NPC %1").arg(npc));
        step.records.push_back(npc);
        // Just the two contents bytes are written, so changes elsewhere in the NPC's record
        // survive.
        step.writes.push_back({npcs.recordPosition(npc) + world::kContentsOffset,
                               {static_cast<Byte>(*it & 0xFF), static_cast<Byte>(*it >> 8)}});
    }
    // What another program wrote since the list was read is not written over unasked.
    if (!changedElsewhere.isEmpty() &&
        !writeOverChange(tr("the contents of %1").arg(changedElsewhere.join(QStringLiteral(", ")))))
        return false;
    // When the commit fails, the edits stay in m_edited and the user can apply again.
    if (!commit(step))
        return false;
    // The edits must go before the reload, or the new rows would still be marked as not applied.
    m_edited.clear();
    m_txtEdited->clear();
    marks().loadedAll();
    reload();
    return true;
}

void frmPresentBoxes::goToSelected()
{
    const int npc = selectedNpc();
    if (npc < 0)
        return;
    for (const world::PresentBox& b : m_boxes) {
        if (b.npc != npc)
            continue;
        // A negative area marks a box without a place on the map, so there is nothing to go to and
        // the user is told instead.
        if (b.area < 0) {
            m_prompts.showInformation(this, tr("NPC %1 is placed nowhere on the map.").arg(npc));
            return;
        }
        emit m_events.recordRequested(QStringLiteral("npc_placements"), npc, QStringLiteral("npc"));
        return;
    }
}

void frmPresentBoxes::showRecord(int number, const QString&)
{
    // A number that is not a present box has no row, and the window then stays as it is.
    QTreeWidgetItem* row = rowOf(number);
    if (!row)
        return;
    if (row->isHidden()) {
        // The filters are reset so that the requested box can be seen. The combo box is blocked to
        // spare a filter run in between, and the direct call below is needed because clearing an
        // already empty text sends no signal.
        const QSignalBlocker block(m_cbFilterItem);
        m_cbFilterItem->setCurrentIndex(0);
        m_txtFilter->clear();
        applyFilter();
    }
    m_lstBoxes->setCurrentItem(row);
    m_lstBoxes->scrollToItem(row);
    m_cbContents->setFocus();
}

} // namespace tervik
