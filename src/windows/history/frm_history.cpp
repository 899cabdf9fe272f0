#include "windows/history/frm_history.h"

#include "core/history/image_history.h"
#include "core/history/step_words.h"
#include "widgets/art.h"
#include "widgets/form_widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tervik {

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// Rows read at a time: a screenful and some.
constexpr int kBatch = 100;

} // namespace

HistoryModel::HistoryModel(RomFile& rom, history::ImageHistory& history, QObject* parent)
    : QAbstractTableModel(parent), m_rom(rom), m_history(history)
{
    reload();
}

HistoryModel::~HistoryModel() = default;

void HistoryModel::reload()
{
    beginResetModel();
    m_rows.clear();
    m_reader = std::make_unique<history::StepReader>(m_history);
    m_view = std::make_unique<history::HistoryView>(m_rom);
    m_described = 0;
    m_atEnd = false;
    endResetModel();
}

QString HistoryModel::whatText(const Row& row) const
{
    return row.inPlace ? row.what : row.what + tr(" (no longer in the image)");
}

void HistoryModel::describeUpTo(std::size_t last) const
{
    if (last < m_described || last >= m_rows.size())
        return;
    const tables::NameLists names = history::currentNames(m_rom);
    for (; m_described <= last; ++m_described) {
        Row& row = m_rows[m_described];
        const history::StepWords words = history::describeStep(*row.step, *m_view, names);
        m_view->stepBack(*row.step);
        row.what = text(words.what);
        if (const std::string state = history::stateText(*row.step); !state.empty())
            row.what += tr(" (%1)").arg(text(state));
        row.inPlace = m_history.isInPlace(m_rom, *row.step);
        row.texts[WhatColumn] = whatText(row);
        row.texts[TableColumn] = text(words.table);
        row.texts[RecordColumn] = text(words.records);
        row.texts[ChangesColumn] = text(words.changes());
    }
}

void HistoryModel::update()
{
    if (m_rows.empty()) {
        reload();
        return;
    }
    // The steps newer than the newest row, newest first.
    const std::uint64_t newest = m_rows.front().step->id;
    history::StepReader reader(m_history);
    std::vector<history::Entry> added;
    history::Entry step;
    while (reader.next(step) && step.id > newest) {
        // A step that settles another changes that one's words: everything afresh (rare).
        if (step.what == "finish" || step.what == "roll back" ||
            static_cast<int>(added.size()) >= kBatch) {
            reload();
            return;
        }
        added.push_back(step);
    }
    if (added.empty())
        return;
    // The new rows' words, each over the image as the steps after it left it.
    const tables::NameLists names = history::currentNames(m_rom);
    history::HistoryView fresh(m_rom);
    std::vector<Row> rows;
    for (const history::Entry& e : added) {
        Row row;
        row.step = std::make_shared<const history::Entry>(e);
        const history::StepWords words = history::describeStep(e, fresh, names);
        fresh.stepBack(e);
        row.what = text(words.what);
        if (const std::string state = history::stateText(e); !state.empty())
            row.what += tr(" (%1)").arg(text(state));
        row.inPlace = m_history.isInPlace(m_rom, e);
        row.texts[TimeColumn] = text(e.time);
        row.texts[WhatColumn] = whatText(row);
        row.texts[TableColumn] = text(words.table);
        row.texts[RecordColumn] = text(words.records);
        row.texts[ChangesColumn] = text(words.changes());
        rows.push_back(std::move(row));
    }
    // The view of the rows described so far stands where it stood in the history.
    if (m_described == 0)
        m_view = std::make_unique<history::HistoryView>(std::move(fresh));
    else
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            m_view->stepUnder(*it);
    // Whether the image still holds each described row's bytes changes only where the new steps
    // wrote.
    std::vector<std::pair<std::int32_t, std::int32_t>> written;
    for (const history::Entry& e : added)
        for (const history::Span& span : e.spans)
            written.emplace_back(span.position.value(),
                                 span.position.value() +
                                     static_cast<std::int32_t>(span.after.size()));
    std::sort(written.begin(), written.end());
    const auto overlaps = [&written](const history::Entry& e) {
        for (const history::Span& span : e.spans) {
            const std::int32_t first = span.position.value();
            const std::int32_t end = first + static_cast<std::int32_t>(span.after.size());
            // The first run that ends after this span starts, if it starts before its end.
            auto it =
                std::lower_bound(written.begin(), written.end(), first,
                                 [](const auto& run, std::int32_t at) { return run.first < at; });
            if (it != written.begin() && std::prev(it)->second > first)
                return true;
            if (it != written.end() && it->first < end)
                return true;
        }
        return false;
    };
    for (std::size_t r = 0; r < m_described; ++r) {
        Row& row = m_rows[r];
        if (!overlaps(*row.step))
            continue;
        const bool inPlace = m_history.isInPlace(m_rom, *row.step);
        if (inPlace == row.inPlace)
            continue;
        row.inPlace = inPlace;
        row.texts[WhatColumn] = whatText(row);
        const QModelIndex changed = index(static_cast<int>(r), WhatColumn);
        emit dataChanged(changed, changed);
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.begin(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    m_described += rows.size();
    endInsertRows();
}

int HistoryModel::rowOf(quint64 id) const
{
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].step->id == id)
            return static_cast<int>(r);
    }
    return -1;
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto r = static_cast<std::size_t>(index.row());
    if (role == IdRole)
        return QVariant::fromValue<quint64>(m_rows[r].step->id);
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == ChangesColumn)) {
        if (index.column() != TimeColumn)
            describeUpTo(r);
        return m_rows[r].texts[index.column()];
    }
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return tr("Time (UTC)");
    case WhatColumn:
        return tr("What");
    case TableColumn:
        return tr("Table");
    case RecordColumn:
        return tr("Record");
    case ChangesColumn:
        return tr("Changes");
    default:
        return {};
    }
}

bool HistoryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void HistoryModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    // The steps only: their words come when their rows are first shown.
    std::vector<Row> batch;
    history::Entry step;
    while (static_cast<int>(batch.size()) < kBatch) {
        if (!m_reader->next(step)) {
            m_atEnd = true;
            break;
        }
        Row row;
        row.texts[TimeColumn] = text(step.time);
        row.step = std::make_shared<const history::Entry>(std::move(step));
        step = history::Entry();
        batch.push_back(std::move(row));
    }
    if (batch.empty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
    for (Row& row : batch)
        m_rows.push_back(std::move(row));
    endInsertRows();
}

frmHistory::frmHistory(RomFile& rom, history::ImageHistory& history, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(tr("History"));
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    m_model = new HistoryModel(rom, history, this);
    m_lstHistory = new QTreeView(this);
    m_lstHistory->setObjectName(QStringLiteral("lstHistory"));
    m_lstHistory->setRootIsDecorated(false);
    m_lstHistory->setUniformRowHeights(true);
    m_lstHistory->setAlternatingRowColors(true);
    m_lstHistory->setModel(m_model);
    // The short columns as wide as their text; the changes take the rest.
    QHeaderView* header = m_lstHistory->header();
    header->setStretchLastSection(true);
    for (const int column : {HistoryModel::TimeColumn, HistoryModel::WhatColumn,
                             HistoryModel::TableColumn, HistoryModel::RecordColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Sized by the rows on show only: a row is described when it is first shown.
    header->setResizeContentsPrecision(0);
    copyRowsOnCtrlC(m_lstHistory);
    layout->addWidget(m_lstHistory, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdRevert = new QPushButton(tr("Revert to Before This"), this);
    m_cmdRevert->setObjectName(QStringLiteral("cmdRevert"));
    m_cmdRevert->setEnabled(false);
    buttons->addWidget(m_cmdRevert);
    layout->addLayout(buttons);

    connect(m_lstHistory->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_cmdRevert->setEnabled(current.isValid()); });
    connect(m_cmdRevert, &QPushButton::clicked, this, [this] {
        if (const QModelIndex current = m_lstHistory->currentIndex(); current.isValid())
            emit revertRequested(current.data(IdRole).toULongLong());
    });
    refresh();
}

void frmHistory::stepsWritten()
{
    m_model->update();
    if (m_model->rowCount() == 0)
        m_model->fetchMore(QModelIndex());
    m_cmdRevert->setEnabled(m_lstHistory->currentIndex().isValid());
}

void frmHistory::refresh()
{
    const QModelIndex current = m_lstHistory->currentIndex();
    const quint64 chosen = current.isValid() ? current.data(IdRole).toULongLong() : 0;
    m_model->reload();
    // The first batch now, so that the window shows rows before it is first painted.
    m_model->fetchMore(QModelIndex());
    if (chosen != 0) {
        if (const int row = m_model->rowOf(chosen); row >= 0)
            m_lstHistory->setCurrentIndex(m_model->index(row, 0));
    }
    m_cmdRevert->setEnabled(m_lstHistory->currentIndex().isValid());
}

} // namespace tervik
