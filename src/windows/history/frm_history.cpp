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
    m_atEnd = false;
    endResetModel();
}

int HistoryModel::rowOf(quint64 id) const
{
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].id == id)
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
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == IdRole)
        return QVariant::fromValue<quint64>(row.id);
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == ChangesColumn))
        return row.texts[index.column()];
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
    const tables::NameLists names = history::currentNames(m_rom);
    std::vector<Row> batch;
    history::Entry step;
    while (static_cast<int>(batch.size()) < kBatch) {
        if (!m_reader->next(step)) {
            m_atEnd = true;
            break;
        }
        const history::StepWords words = history::describeStep(step, *m_view, names);
        m_view->stepBack(step);
        QString what = text(words.what);
        if (const std::string state = history::stateText(step); !state.empty())
            what += tr(" (%1)").arg(text(state));
        if (!m_history.isInPlace(m_rom, step))
            what += tr(" (no longer in the image)");
        Row row;
        row.id = step.id;
        row.texts[TimeColumn] = text(step.time);
        row.texts[WhatColumn] = what;
        row.texts[TableColumn] = text(words.table);
        row.texts[RecordColumn] = text(words.records);
        row.texts[ChangesColumn] = text(words.changes());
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
