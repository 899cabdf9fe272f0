#include "windows/history/frm_history.h"

#include "core/history/image_history.h"
#include "core/history/step_words.h"
#include "widgets/art.h"
#include "widgets/form_widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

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
    m_writers.clear();
    m_atEnd = false;
    endResetModel();
}

void HistoryModel::registerBytes(Row& row) const
{
    for (const history::Span& span : row.step->spans)
        for (std::size_t k = 0; k < span.after.size(); ++k)
            m_writers[span.position.value() + static_cast<std::int32_t>(k)].push_back(
                {&row, span.after[k]});
}

void HistoryModel::checkInPlace(Row& row) const
{
    row.witness = -1;
    if (row.step->state != history::Entry::State::Done) {
        row.inPlace = m_history.isInPlace(m_rom, *row.step);
        return;
    }
    std::vector<Byte> now;
    for (const history::Span& span : row.step->spans) {
        now.resize(span.after.size());
        if (!m_rom.read(span.position, now).ok()) {
            row.inPlace = false;
            row.witness = span.position.value();
            return;
        }
        const auto differ = std::mismatch(now.begin(), now.end(), span.after.begin());
        if (differ.first != now.end()) {
            row.inPlace = false;
            row.witness =
                span.position.value() + static_cast<std::int32_t>(differ.first - now.begin());
            return;
        }
    }
    row.inPlace = true;
}

int HistoryModel::rowOfStep(std::uint64_t id) const
{
    const auto it = std::lower_bound(
        m_rows.begin(), m_rows.end(), id,
        [](const Row& row, std::uint64_t wanted) { return row.step->id > wanted; });
    return it != m_rows.end() && (*it).step->id == id ? static_cast<int>(it - m_rows.begin()) : -1;
}

QString HistoryModel::whatText(const Row& row) const
{
    return row.inPlace ? row.what : row.what + tr(" (no longer in the image)");
}

void HistoryModel::describe(Row& row, history::HistoryView& view,
                            const tables::NameLists& names) const
{
    const history::StepWords words = history::describeStep(*row.step, view, names);
    view.stepBack(*row.step);
    row.what = text(words.what);
    if (const std::string state = history::stateText(*row.step); !state.empty())
        row.what += tr(" (%1)").arg(text(state));
    checkInPlace(row);
    row.texts[WhatColumn] = whatText(row);
    row.texts[TableColumn] = text(words.table);
    row.texts[RecordColumn] = text(words.records);
    row.texts[ChangesColumn] = text(words.changes());
}

void HistoryModel::describeUpTo(std::size_t last) const
{
    if (last < m_described || last >= m_rows.size())
        return;
    const tables::NameLists names = history::currentNames(m_rom);
    for (; m_described <= last; ++m_described) {
        Row& row = m_rows[m_described];
        describe(row, *m_view, names);
        registerBytes(row);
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
        row.texts[TimeColumn] = text(e.time);
        describe(row, fresh, names);
        rows.push_back(std::move(row));
    }
    // The view of the rows described so far stands where it stood in the history.
    if (m_described == 0)
        m_view = std::make_unique<history::HistoryView>(std::move(fresh));
    else
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            m_view->stepUnder(*it);
    // Whether the image still holds a described row's bytes changes only where the new steps
    // wrote, and is told from their bytes: a row in place is no longer where a new step wrote
    // other bytes over its own; one that was not may be again only where a new step wrote its
    // very bytes back (then the image says). A step cut short holds either of its bytes: the
    // image says.
    // A row in place is out of it where a new step wrote other bytes over its own; one out of
    // place can be back only where a new step wrote its own byte back where the image held
    // another (then the image is asked); a step cut short holds either of its bytes (the image
    // is asked).
    std::set<Row*> changed;
    std::set<Row*> lookAgain;
    for (auto e = added.rbegin(); e != added.rend(); ++e) {
        for (const history::Span& span : e->spans) {
            for (std::size_t k = 0; k < span.after.size(); ++k) {
                const std::int32_t at = span.position.value() + static_cast<std::int32_t>(k);
                const auto writers = m_writers.find(at);
                if (writers == m_writers.end())
                    continue;
                for (const Writer& w : writers->second) {
                    Row& row = *w.row;
                    const bool same = w.after == span.after[k];
                    if (row.step->state != history::Entry::State::Done) {
                        lookAgain.insert(&row);
                    } else if (row.inPlace && !same) {
                        row.inPlace = false;
                        row.witness = at;
                        changed.insert(&row);
                    } else if (!row.inPlace && same && row.witness == at) {
                        lookAgain.insert(&row);
                    }
                }
            }
        }
    }
    for (Row* row : lookAgain) {
        const bool was = row->inPlace;
        checkInPlace(*row);
        if (row->inPlace != was)
            changed.insert(row);
    }
    // The views are told once, from the event loop: resizing columns to their contents is no
    // part of the step.
    std::vector<std::uint64_t> told;
    for (Row* row : changed) {
        row->texts[WhatColumn] = whatText(*row);
        told.push_back(row->step->id);
    }
    if (!told.empty())
        QTimer::singleShot(0, this, [this, told] {
            int first = rowCount();
            int last = -1;
            for (const std::uint64_t id : told) {
                const int r = rowOfStep(id);
                if (r >= 0) {
                    first = std::min(first, r);
                    last = std::max(last, r);
                }
            }
            if (last >= 0)
                emit dataChanged(index(first, WhatColumn), index(last, WhatColumn));
        });
    beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_rows.push_front(std::move(*it));
    m_described += added.size();
    endInsertRows();
    for (std::size_t r = 0; r < added.size(); ++r)
        registerBytes(m_rows[r]);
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
