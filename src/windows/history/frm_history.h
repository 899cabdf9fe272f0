#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

class QPushButton;
class QTreeView;

namespace tervik {

class RomFile;
namespace tables {
class NameLists;
} // namespace tables
namespace history {
class ImageHistory;
struct Entry;
class StepReader;
class HistoryView;
} // namespace history

// The steps of an image's history as rows, newest first, read from the history file a batch at
// a time as the view scrolls to them, so that a long history opens as fast as a short one.
class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role
    {
        IdRole = Qt::UserRole,
    };
    enum Column
    {
        TimeColumn,
        WhatColumn,
        TableColumn,
        RecordColumn,
        ChangesColumn,
        ColumnCount
    };

    HistoryModel(RomFile& rom, history::ImageHistory& history, QObject* parent = nullptr);
    ~HistoryModel() override;

    // Reads the steps afresh, from the newest.
    void reload();
    // The steps written since the rows were read put first, each described once; the rows whose
    // bytes they wrote over say again whether the image still holds them. Everything afresh
    // after a step that settles another (finish, roll back).
    void update();
    // The row of the step with this id among the rows read so far; -1 when not read.
    [[nodiscard]] int rowOf(quint64 id) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // How many rows have their words: each row is described once, when it is first shown (the
    // rows above it first, as each row's words need the image as the newer steps left it).
    [[nodiscard]] int describedRows() const { return static_cast<int>(m_described); }

private:
    struct Row
    {
        std::shared_ptr<const history::Entry> step;
        QString what; // the words of what, without whether the image still holds it
        bool inPlace = true;
        std::int32_t witness = -1; // not in place: a position where the image holds other bytes
        QString texts[ColumnCount];
    };
    void describeUpTo(std::size_t row) const;
    // A row's words over the image as the steps after it left it; the view then stands before
    // the row's step.
    void describe(Row& row, history::HistoryView& view, const tables::NameLists& names) const;
    [[nodiscard]] QString whatText(const Row& row) const;
    // The described rows' bytes, by position: which steps wrote there, so that a new step
    // looks again only at the rows it wrote over.
    void registerBytes(Row& row) const;
    // Whether the image still holds the row's bytes, and where not.
    void checkInPlace(Row& row) const;
    [[nodiscard]] int rowOfStep(std::uint64_t id) const; // by the ids' order, newest first

    RomFile& m_rom;
    history::ImageHistory& m_history;
    std::unique_ptr<history::StepReader> m_reader;
    // The image as the last row described found it, so that each row's words are the step's
    // own.
    mutable std::unique_ptr<history::HistoryView> m_view;
    mutable std::size_t m_described = 0;
    bool m_atEnd = false;
    mutable std::deque<Row> m_rows; // rows are put first and last only: they stay where they are
    struct Writer
    {
        Row* row;
        std::uint8_t after; // the byte the row's step wrote there
    };
    mutable std::unordered_map<std::int32_t, std::vector<Writer>> m_writers;
};

// The History window: every step of the image's history, newest first, each with what it
// changed field by field; "Revert to Before This" undoes a step and every later one.
class frmHistory : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{760, 420};
    static constexpr int IdRole = HistoryModel::IdRole;

    frmHistory(RomFile& rom, history::ImageHistory& history, QWidget* parent = nullptr);

    // Lists the steps afresh, keeping the chosen one chosen.
    void refresh();
    // After a step: the new steps put first, nothing else read again.
    void stepsWritten();
    [[nodiscard]] HistoryModel* model() const { return m_model; }

signals:
    // "Revert to Before This" on the step with this id.
    void revertRequested(quint64 id);

private:
    HistoryModel* m_model = nullptr;
    QTreeView* m_lstHistory = nullptr;
    QPushButton* m_cmdRevert = nullptr;
};

} // namespace tervik
