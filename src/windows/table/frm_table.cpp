/*
 * Shows one table of the game as an editable grid and writes the changed records back in a single
 * step. TableModel holds the records as last read from the image and, apart from them, the typed
 * text of each edited cell by row and column. FieldDelegate supplies the cell editors, and a proxy
 * between model and view sorts and filters, so view indexes are mapped before they reach the
 * model's own methods. frmTable::applyEdits() has plan() turn the texts into bytes, asks about
 * changed record types, commits and reloads; a refusal, a declined question or a failed write
 * leaves the edits in the grid.
 */
#include "windows/table/frm_table.h"

#include "core/links/link_index.h"
#include "widgets/used_by_panel.h"

#include "core/history/step_words.h"
#include "core/image/rom_file.h"
#include "core/transfer/table_files.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/art.h"
#include "widgets/editor_support.h"
#include "widgets/game_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tervik {

namespace {

constexpr int kNumberColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kFirstFieldColumn = 2;

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// The grid's text of a bits field: the byte, then the captions of the bits it has set.
QString bitsText(const tables::Field& field, std::uint32_t value)
{
    // With captions for masks 1 and 4, the value 5 reads "5 (first, second)". A set bit without a
    // caption shows only in the number, and a value with no captioned bit set is the bare number.
    QStringList set;
    for (const auto& [mask, caption] : field.bitMasks) {
        if (value & mask)
            set.append(text(caption));
    }
    return set.isEmpty() ? QString::number(value)
                         : QStringLiteral("%1 (%2)").arg(value).arg(set.join(QStringLiteral(", ")));
}

// Editors by the field's kind: a drop-down of labels, check boxes for bits, else a text box.
class FieldDelegate : public QStyledItemDelegate
{
public:
    // Both pointers are needed because the view hands over proxy indexes, while fields and records
    // are looked up by the model's own rows and columns.
    FieldDelegate(TableModel* model, QSortFilterProxyModel* proxy, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_proxy(proxy)
    {}

    // Picks the editor by the field behind the cell. setEditorData() and setModelData() recognise
    // the result by its class or object name, so a new kind of editor needs a branch in all three.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const QModelIndex source = m_proxy->mapToSource(index);
        const tables::Field* field = m_model->fieldOf(source.column());
        if (field && field->kind == tables::FieldKind::List) {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("cbCell"));
            // Which labels apply can depend on the record, so the whole record is passed. These
            // are the bytes from the image, without edits not yet applied.
            const std::vector<Byte> record = m_model->record(source.row());
            const LabelTable& rows = field->rows(record, m_model->names());
            // r is the stored value, so an unlabelled row is skipped without renumbering the
            // others: "none", "", "fire" gives entries 0 and 2. Rows beyond the field's maximum
            // are not offered.
            for (std::size_t r = 0; r < rows.size() && r <= field->max; ++r) {
                if (!rows[r].empty())
                    combo->addItem(QStringLiteral("%1: %2").arg(r).arg(text(rows[r])),
                                   static_cast<qulonglong>(r));
            }
            return combo;
        }
        if (field && field->kind == tables::FieldKind::Bits) {
            auto* box = new QWidget(parent);
            box->setObjectName(QStringLiteral("bitsCell"));
            box->setAutoFillBackground(true);
            // A list of boxes, as wide as the longest caption needs.
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(4, 2, 4, 2);
            for (const auto& [mask, caption] : field->bitMasks) {
                auto* check = new QCheckBox(text(caption), box);
                check->setProperty("mask", static_cast<qulonglong>(mask));
                layout->addWidget(check);
            }
            return box;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const std::uint64_t value = index.data(Qt::EditRole).toString().toULongLong();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A value without an entry gets one of its own at the end. Otherwise the drop-down
            // would stand on no entry or a wrong one, and merely closing it would change the cell.
            const int row = combo->findData(static_cast<qulonglong>(value));
            if (row < 0)
                combo->addItem(QStringLiteral("%1").arg(value), static_cast<qulonglong>(value));
            combo->setCurrentIndex(row < 0 ? combo->count() - 1 : row);
            return;
        }
        // A plain QWidget has no class to tell it by, so the name given in createEditor() does it
        // and must stay the same in the methods that test for it.
        if (editor->objectName() == QLatin1String("bitsCell")) {
            for (auto* check : editor->findChildren<QCheckBox*>())
                check->setChecked(value & check->property("mask").toULongLong());
            editor->setProperty("value", static_cast<qulonglong>(value));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentData().toString(), Qt::EditRole);
            return;
        }
        if (editor->objectName() == QLatin1String("bitsCell")) {
            // The bits without a box are kept as they were.
            std::uint64_t value = editor->property("value").toULongLong();
            for (auto* check : editor->findChildren<QCheckBox*>()) {
                const std::uint64_t mask = check->property("mask").toULongLong();
                // Starting from 133 with boxes for 1 and 4, clearing the box for 4 gives 129: bit
                // 128 has no box and survives.
                value = check->isChecked() ? value | mask : value & ~mask;
            }
            model->setData(index, QString::number(value), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        if (editor->objectName() != QLatin1String("bitsCell")) {
            QStyledItemDelegate::updateEditorGeometry(editor, option, index);
            return;
        }
        // Larger than the cell: down and right from it, every caption readable.
        const QSize wanted = editor->sizeHint().expandedTo(option.rect.size());
        editor->setGeometry(QRect(option.rect.topLeft(), wanted));
        editor->raise();
    }

private:
    TableModel* m_model;
    QSortFilterProxyModel* m_proxy;
};

} // namespace

TableModel::TableModel(RomFile& rom, const tables::TableDescription& table, QObject* parent)
    : QAbstractTableModel(parent), m_rom(rom), m_table(table)
{
    // A column for every field a record can have (a variant's too), in offset order.
    m_columns = table.allFields();
    // Where fields share an offset, the stable sort keeps them in the order allFields() lists
    // them. plan() builds on this column order when it stores the cells of a record one after the
    // other.
    std::stable_sort(
        m_columns.begin(), m_columns.end(),
        [](const tables::Field* a, const tables::Field* b) { return a->offset < b->offset; });
    reload();
}

// Reads all records again and drops edits: every one if numbers is empty, else only those of the
// listed records, so edits elsewhere survive a change made by another window. The list holds
// record numbers, not rows; with a first number of 1, number 12 is row 11.
void TableModel::reload(const QList<int>& numbers)
{
    beginResetModel();
    m_bytes.assign(static_cast<std::size_t>(m_table.recordSize * m_table.count), 0);
    (void)m_rom.read(m_table.recordPosition(m_table.firstNumber), m_bytes);
    m_names = history::currentNames(m_rom);
    if (numbers.isEmpty()) {
        m_edits.clear();
    } else {
        for (auto it = m_edits.begin(); it != m_edits.end();) {
            if (numbers.contains(numberOf(it.key().first)))
                it = m_edits.erase(it);
            else
                ++it;
        }
    }
    endResetModel();
}

void TableModel::revert()
{
    beginResetModel();
    m_edits.clear();
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.count;
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kFirstFieldColumn + static_cast<int>(m_columns.size());
}

// Gives nullptr for the number and name columns and for a column past the end, and callers use
// that to tell fields from the rest. Column 4 gives k = 2, the third field.
const tables::Field* TableModel::fieldOf(int column) const
{
    const int k = column - kFirstFieldColumn;
    return k >= 0 && k < static_cast<int>(m_columns.size()) ? m_columns[static_cast<std::size_t>(k)]
                                                            : nullptr;
}

// A copy of the record as last read, without pending edits. The row has to be in range; it is not
// checked here.
std::vector<Byte> TableModel::record(int row) const
{
    const auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(row) * m_table.recordSize;
    return std::vector<Byte>(first, first + m_table.recordSize);
}

// The record as it would read with the pending edits, for deciding which variant applies. Only
// fields that do not depend on the variant are laid over the copy, since the choice has to rest on
// them. A table without variants has nothing to decide and gets the plain bytes.
std::vector<Byte> TableModel::shownRecord(int row) const
{
    std::vector<Byte> bytes = record(row);
    if (m_table.variants.empty())
        return bytes;
    // The edits are ordered by row, then column, so the walk starts at the row's first edit and
    // ends at the next row's.
    for (auto it = m_edits.lowerBound({row, 0}); it != m_edits.constEnd() && it.key().first == row;
         ++it) {
        const tables::Field* field = fieldOf(it.key().second);
        if (field && !m_table.variantDecides(*field))
            (void)transfer::storeCell(*field, it->toStdString(), bytes, m_names);
    }
    return bytes;
}

// Asks with the pending edits included, so after another type is typed, the cells of the old one
// go blank and those of the new one can be edited before anything is applied.
bool TableModel::holdsField(int row, const tables::Field& field) const
{
    return m_table.variants.empty() || m_table.describes(field, shownRecord(row));
}

QStringList TableModel::readingChanges() const
{
    QStringList sentences;
    if (m_table.variants.empty())
        return sentences;
    QSet<int> rows;
    for (auto it = m_edits.constBegin(); it != m_edits.constEnd(); ++it)
        rows.insert(it.key().first);
    for (const int row : rows) {
        const std::vector<Byte> before = record(row);
        const std::vector<Byte> after = shownRecord(row);
        // The new reading's fields set in the grid too: the user chose them, nothing to ask.
        bool set = false;
        // Looks for an edit in a field that the record has after the change but did not have
        // before. One such edit is enough to leave out the question for this row.
        for (const tables::Field* f : m_table.fieldsOf(after)) {
            if (!m_table.describes(*f, before))
                for (int c = 0; c < columnCount(); ++c)
                    set = set || (fieldOf(c) == f && m_edits.contains({row, c}));
        }
        const std::string words =
            tables::readingChangeWords(m_table, numberOf(row), before, after, m_names);
        if (!words.empty() && !set)
            sentences.append(text(words));
    }
    return sentences;
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const auto bytes =
        std::span<const Byte>(m_bytes).subspan(static_cast<std::size_t>(row * m_table.recordSize),
                                               static_cast<std::size_t>(m_table.recordSize));
    if (index.column() == kNumberColumn) {
        if (role == Qt::DisplayRole || role == kSortRole)
            return numberOf(row);
        return QVariant();
    }
    if (index.column() == kNameColumn) {
        if (role == Qt::DisplayRole || role == kSortRole)
            return text(m_table.recordName(numberOf(row), bytes, m_names));
        return QVariant();
    }
    const tables::Field* field = fieldOf(index.column());
    if (!field)
        return QVariant();
    // Another type's field: blank.
    if (!m_table.variants.empty() && m_table.variantDecides(*field) && !holdsField(row, *field))
        return role == Qt::ToolTipRole ? QVariant(text(field->meaning)) : QVariant();
    const auto edit = m_edits.constFind({row, index.column()});
    switch (role) {
    case Qt::DisplayRole:
        if (edit != m_edits.constEnd()) {
            // Shown as an unedited cell of that value would be (a list's label, a bit's
            // caption); what cannot be stored shows as typed, and the apply says why.
            std::vector<Byte> changed(bytes.begin(), bytes.end());
            if (!transfer::storeCell(*field, edit->toStdString(), changed, m_names).empty())
                return *edit;
            return displayOf(*field, changed);
        }
        return displayOf(*field, std::vector<Byte>(bytes.begin(), bytes.end()));
    case Qt::EditRole:
        if (edit != m_edits.constEnd())
            return *edit;
        return text(field->text(bytes));
    // Sorting goes by the image's bytes, not by the typed text, so typing into a cell does not
    // change the value it is sorted by. Names and addresses sort as text, the rest as numbers, so
    // that 9 comes before 10.
    case kSortRole:
        if (field->kind == tables::FieldKind::Name || field->kind == tables::FieldKind::Address)
            return text(field->text(bytes));
        return static_cast<qulonglong>(field->value(bytes));
    case Qt::FontRole:
        if (edit != m_edits.constEnd()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    case Qt::ToolTipRole:
        return text(field->meaning);
    default:
        return QVariant();
    }
}

QString TableModel::displayOf(const tables::Field& field, const std::vector<Byte>& bytes) const
{
    if (field.kind == tables::FieldKind::Bits)
        return bitsText(field, field.value(bytes));
    if (field.kind == tables::FieldKind::List) {
        // A value without a label shows as in the forms, and is kept.
        const std::uint32_t v = field.value(bytes);
        const LabelTable& rows = field.rows(bytes, m_names);
        if (v >= rows.size() || rows[v].empty())
            return tr("(value %1)").arg(v);
    }
    return text(field.displayText(bytes, m_names));
}

bool TableModel::nameRepeatsAField() const
{
    // The record's name is that of a field "name" in every record: one column shows it.
    const tables::Field* name = m_table.findField("name");
    if (!name)
        return false;
    for (int row = 0; row < m_table.count; ++row) {
        const std::vector<Byte> bytes = record(row);
        if (m_table.recordName(numberOf(row), bytes, m_names) != name->displayText(bytes, m_names))
            return false;
    }
    return true;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const tables::Field* field = fieldOf(section);
        if (role == Qt::ToolTipRole && field) {
            // The key (the column's name in table files) and what the field means.
            return field->meaning.empty()
                       ? text(field->key)
                       : QStringLiteral("%1: %2").arg(text(field->key), text(field->meaning));
        }
        if (role != Qt::DisplayRole)
            return QVariant();
        if (section == kNumberColumn)
            return tr("Number");
        if (section == kNameColumn)
            return tr("Name");
        if (!field)
            return QVariant();
        return text(field->label.empty() ? field->key : field->label);
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    // A row with edits not yet applied says so.
    for (auto it = m_edits.constBegin(); it != m_edits.constEnd(); ++it) {
        if (it.key().first == section)
            return QStringLiteral("%1 *").arg(numberOf(section));
    }
    return numberOf(section);
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const tables::Field* field = fieldOf(index.column());
    if (field && (!m_table.variantDecides(*field) || holdsField(index.row(), *field)))
        f |= Qt::ItemIsEditable;
    return f;
}

// Keeps the typed text only; whether it fits the field is found out in plan(). So a cell can hold
// text that will be refused, and a result of true means taken, not valid.
bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const tables::Field* field = fieldOf(index.column());
    if (!field || role != Qt::EditRole)
        return false;
    const auto bytes = record(index.row());
    const QString typed = value.toString();
    const std::pair<int, int> key{index.row(), index.column()};
    // Typing back what the image holds is no edit.
    if (typed == text(field->text(bytes)) || (field->kind == tables::FieldKind::List &&
                                              typed == text(field->displayText(bytes, m_names))))
        m_edits.remove(key);
    else
        m_edits.insert(key, typed);
    emit dataChanged(index, index);
    // The row's header carries the star for pending edits, so it has to be redrawn along with the
    // cell.
    emit headerDataChanged(Qt::Vertical, index.row(), index.row());
    return true;
}

// Turns the edits into one step, or into a list of refusals. Every cell is tried even after a
// refusal, so the user sees all the reasons at once, but then the step holds no writes: a record
// is never stored while another is refused.
TableModel::Plan TableModel::plan() const
{
    Plan plan;
    plan.step.table = m_table.key;
    QMap<int, std::vector<Byte>> records;
    // Cells in the order of the fields of each record, so that a list reads the record as the
    // cells before it leave it, and a variant's fields after the field that chooses them.
    QList<std::pair<std::pair<int, int>, QString>> cells;
    for (auto it = m_edits.constBegin(); it != m_edits.constEnd(); ++it)
        cells.append({it.key(), it.value()});
    // Rows first; within a row, cells the variant decides go last, and the stable sort otherwise
    // leaves the column order as it is. With edits in column 3, a variant's field, and column 6,
    // the type, column 6 is stored first and column 3 is then judged by the new type.
    std::stable_sort(cells.begin(), cells.end(), [this](const auto& a, const auto& b) {
        const auto decided = [this](int column) {
            const tables::Field* f = fieldOf(column);
            return f && m_table.variantDecides(*f);
        };
        if (a.first.first != b.first.first)
            return a.first.first < b.first.first;
        return !decided(a.first.second) && decided(b.first.second);
    });
    for (const auto& cell : cells) {
        const int row = cell.first.first;
        // The first cell of a row fetches the record from the image, and the later ones build on
        // the same bytes. What no edit touches is thus written back as the image holds it now.
        if (!records.contains(row)) {
            std::vector<Byte> fresh(static_cast<std::size_t>(m_table.recordSize));
            (void)m_rom.read(m_table.recordPosition(numberOf(row)), fresh);
            records.insert(row, fresh);
        }
        // Not null: setData() takes no edit for a column without a field.
        const tables::Field* field = fieldOf(cell.first.second);
        // Checked against the record as the cells before it have left it. A field that the
        // record's type lacks is refused, so that it does not overwrite bytes that mean something
        // else there.
        std::string why =
            m_table.describes(*field, records[row])
                ? transfer::storeCell(*field, cell.second.toStdString(), records[row], m_names)
                : std::string("is no field of this record's type");
        if (!why.empty()) {
            plan.refusals.append(tr("%1 %2, %3: \"%4\" %5")
                                     .arg(text(m_table.title))
                                     .arg(numberOf(row))
                                     .arg(text(field->key), cell.second, text(why)));
            if (!plan.firstRefused.isValid())
                plan.firstRefused = index(row, cell.first.second);
        }
    }
    if (!plan.refusals.isEmpty())
        return plan;
    // The two lists are filled side by side: entry n of writes holds the bytes of record n in
    // records, in ascending row order.
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        plan.step.records.push_back(numberOf(it.key()));
        plan.step.writes.push_back(PendingWrite{m_table.recordPosition(numberOf(it.key())), *it});
    }
    return plan;
}

void TableModel::applied()
{
    reload();
}

frmTable::frmTable(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                   const tables::TableDescription& table, QWidget* parent)
    : EditorSkeleton(rom, prompts, events, QStringLiteral("frmTable_") + text(table.key),
                     text(table.title), parent),
      m_caption(text(table.title)), m_model(new TableModel(rom, table, this)),
      m_proxy(new QSortFilterProxyModel(this)), m_view(new QTableView(this)),
      m_txtFilter(new QLineEdit(this)), m_cmdApply(new QPushButton(tr("Apply Changes"), this)),
      m_cmdRevert(new QPushButton(tr("Revert"), this))
{
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(TableModel::kSortRole);
    m_proxy->setFilterKeyColumn(-1); // a row with a cell that holds the text
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_view->setObjectName(QStringLiteral("tblRecords"));
    m_view->setModel(m_proxy);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(0, Qt::AscendingOrder);
    // The view does not take ownership of a delegate, so the delegate is given the view as its
    // parent.
    m_view->setItemDelegate(new FieldDelegate(m_model, m_proxy, m_view));
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setDefaultSectionSize(110);
    m_view->installEventFilter(this);
    m_view->setColumnHidden(kNameColumn, m_model->nameRepeatsAField());

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* filterLabel = new QLabel(tr("&Filter:"), this);
    filterLabel->setBuddy(m_txtFilter);
    m_txtFilter->setObjectName(QStringLiteral("txtFilter"));
    m_txtFilter->setClearButtonEnabled(true);
    top->addWidget(filterLabel);
    top->addWidget(m_txtFilter, 1);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdRevert->setObjectName(QStringLiteral("cmdRevert"));
    m_cmdApply->setObjectName(QStringLiteral("cmdApply"));
    buttons->addWidget(m_cmdRevert);
    buttons->addWidget(m_cmdApply);
    layout->addLayout(buttons);
    // Used By, for the records of a table something links to.
    if (links::LinkIndex::isTarget(table.key)) {
        auto* usedBy = new UsedByPanel(m_rom, m_events, this);
        buttons->insertWidget(1, usedBy->button());
        layout->addWidget(usedBy);
        // setModel() gives the view a new selection model, so this has to come after it.
        connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, usedBy](const QModelIndex& current) {
                    if (!current.isValid())
                        return;
                    const int row = m_proxy->mapToSource(current).row();
                    usedBy->showRecord(QString::fromStdString(m_model->table().key),
                                       m_model->numberOf(row));
                });
    }
    // Go To on a cell of a field that links: the record it points at, as the grid holds it.
    addGoTo(m_view, m_events, [this]() -> std::optional<GoToTarget> {
        const QModelIndex current = m_proxy->mapToSource(m_view->currentIndex());
        const tables::Field* field =
            current.isValid() ? m_model->fieldOf(current.column()) : nullptr;
        if (!field || !field->link)
            return std::nullopt;
        const std::optional<tables::Link> link = field->link(m_model->record(current.row()));
        if (!link)
            return std::nullopt;
        return GoToTarget{QString::fromStdString(link->table), link->number};
    });

    connect(m_txtFilter, &QLineEdit::textChanged, m_proxy,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmTable::applyEdits);
    connect(m_cmdRevert, &QPushButton::clicked, this, [this] { m_model->revert(); });
    // Single edits arrive as dataChanged, while revert() and reload() reset the whole model; the
    // title needs both.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &frmTable::updateCaption);
    connect(m_model, &QAbstractItemModel::modelReset, this, &frmTable::updateCaption);
    const auto follow = [this](const QString& key, const QList<int>& numbers) {
        // An empty key stands for every table. The numbers go on to reload(), where an empty list
        // drops all edits of this window.
        if (key == text(m_model->table().key) || key.isEmpty())
            m_model->reload(numbers);
    };
    // What the forms write shows here at once too, and what this window wrote.
    followSteps(follow, true);
}

void frmTable::updateCaption()
{
    setWindowTitle(m_model->isModified() ? m_caption + QStringLiteral(" *") : m_caption);
}

// Returns true when nothing is left to write, so also when there were no edits; false if cells
// were refused, the user said no or the write failed. In the false cases the edits stay in the
// grid.
bool frmTable::applyEdits()
{
    const TableModel::Plan plan = m_model->plan();
    if (!plan.refusals.isEmpty()) {
        m_prompts.showError(this, tr("Nothing was written. These cells cannot be stored as they "
                                     "are:\n\n") +
                                      plan.refusals.join(QLatin1Char('\n')));
        const QModelIndex first = m_proxy->mapFromSource(plan.firstRefused);
        m_view->setCurrentIndex(first);
        m_view->setFocus();
        return false;
    }
    if (plan.step.writes.empty())
        return true;
    // A record read otherwise after it (a type changed) is asked about first, unless its new
    // fields are set here too.
    if (const QStringList changes = m_model->readingChanges(); !changes.isEmpty()) {
        if (!m_prompts.confirm(this, changes.join(QLatin1Char('\n')) +
                                         tr(".\n\nApply anyway? Those bytes are written as "
                                            "they stand.")))
            return false;
    }
    // Not commit(): the grid reads back what it wrote, as it reads what the forms write.
    const RomStatus status = m_rom.commit(plan.step);
    if (!status.ok()) {
        reportWriteFailure(status);
        return false;
    }
    // Only after a successful commit, since it clears the edits. The plan is a separate copy and
    // still lists the records for the signal below.
    m_model->applied();
    // The form editors' lists follow names changed here.
    if (m_model->table().key == "enemies" || m_model->table().key == "items") {
        emit m_events.recordsChanged(
            text(m_model->table().key),
            QList<int>(plan.step.records.begin(), plan.step.records.end()));
    }
    return true;
}

// Moves the cursor to a record given by its number, and to the column whose field has the given
// key. An unknown key leaves it on the number column; if several columns share the key, the last
// is taken.
void frmTable::showRecord(int number, const QString& field)
{
    const int row = number - m_model->table().firstNumber;
    int column = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (const tables::Field* f = m_model->fieldOf(c); f && text(f->key) == field)
            column = c;
    }
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, column));
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    m_view->setFocus();
}

bool frmTable::isModified() const
{
    return m_model->isModified();
}

void frmTable::discardEdits()
{
    m_model->revert();
}

// Writes the selection as lines of tab-separated cells, the form paste() reads: two rows of two
// cells give "1\t2\n3\t4\n". Columns within the range count even when hidden, as they do in
// paste(), so a copied block lines up when it is put back.
QString frmTable::copiedText() const
{
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return QString();
    int top = selected.first().row(), bottom = top, left = selected.first().column(), right = left;
    for (const QModelIndex& i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        QStringList cells;
        // The number and name columns have no edit text, so their displayed text is taken; a field
        // gives its edit text, pending edits included.
        for (int c = left; c <= right; ++c)
            cells.append(m_proxy->index(r, c).data(Qt::EditRole).toString().isEmpty()
                             ? m_proxy->index(r, c).data(Qt::DisplayRole).toString()
                             : m_proxy->index(r, c).data(Qt::EditRole).toString());
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Fills cells from the current one to the right and down, in the order the grid shows the rows.
// Nothing happens without a current cell.
void frmTable::paste(const QString& pasted)
{
    const QModelIndex start = m_view->currentIndex();
    if (!start.isValid())
        return;
    QStringList lines = pasted.split(QLatin1Char('\n'));
    // The line break at the end of copied text leaves one empty piece after the split; if kept, it
    // would blank a cell in the row below.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (int r = 0; r < lines.size(); ++r) {
        QString line = lines.at(r);
        // Text with CR LF line ends leaves the CR on each line, where it would become part of the
        // last cell.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) {
            // Beyond the last row or column the index is invalid and the cell is dropped. A
            // read-only cell is passed over but uses up its pasted text, so the columns after it
            // stay aligned.
            const QModelIndex at = m_proxy->index(start.row() + r, start.column() + c);
            // Like typing: kept as text, checked by the field's rules when applied.
            if (at.isValid() && (at.flags() & Qt::ItemIsEditable))
                m_proxy->setData(at, cells.at(c), Qt::EditRole);
        }
    }
}

// Sees the grid's events before the grid does, because the constructor installed it on m_view.
// Returning true ends an event here; what is not handled goes to the base class and then on to the
// grid.
bool frmTable::eventFilter(QObject* watched, QEvent* event)
{
    // The grid keeps Ctrl+C and Ctrl+V for its cells, as a text box keeps them.
    if (watched == m_view && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste)) {
            // Accepting the override makes Qt send the keys as an ordinary key press, handled
            // below, instead of firing a window or menu shortcut on them.
            event->accept();
            return true;
        }
    }
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(copiedText());
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            paste(QGuiApplication::clipboard()->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tervik
