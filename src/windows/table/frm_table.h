#pragma once

#include "core/image/rom_file.h"
#include "core/tables/field.h"
#include "widgets/editor_skeleton.h"

#include <QAbstractTableModel>
#include <QMap>
#include <vector>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace tervik {

class ImageEvents;
class UserPrompts;

// The records of one table as a grid: a row per record (number, name, then a column per field in
// offset order), each value as the forms show it. Edits stay in the model, marked, until they
// are applied or reverted.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The value a column sorts by: numbers as numbers.
    static constexpr int kSortRole = Qt::UserRole + 1;

    TableModel(RomFile& rom, const tables::TableDescription& table, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The field a column shows; null for the number and the name.
    [[nodiscard]] const tables::Field* fieldOf(int column) const;
    [[nodiscard]] const tables::TableDescription& table() const { return m_table; }
    [[nodiscard]] int numberOf(int row) const { return m_table.firstNumber + row; }
    [[nodiscard]] bool isModified() const { return !m_edits.isEmpty(); }
    [[nodiscard]] std::vector<Byte> record(int row) const;
    // The record as the row's edits of the fields that choose a variant leave it: a type typed in
    // shows the other fields under their new reading at once.
    [[nodiscard]] std::vector<Byte> shownRecord(int row) const;
    // Whether a cell's field is one of its record (another type's is blank and not edited).
    [[nodiscard]] bool holdsField(int row, const tables::Field& field) const;
    // The records whose bytes an apply would read otherwise (a type changed) without their new
    // fields set: a sentence each, asked before the apply.
    [[nodiscard]] QStringList readingChanges() const;
    [[nodiscard]] const tables::NameLists& names() const { return m_names; }
    // The text a cell of this field shows for these record bytes.
    [[nodiscard]] QString displayOf(const tables::Field& field,
                                    const std::vector<Byte>& bytes) const;
    // Whether the record-name column says what a field "name" says, so one of them is enough.
    [[nodiscard]] bool nameRepeatsAField() const;

    // Reads the table afresh; edits of rows among these records are dropped (all when empty).
    void reload(const QList<int>& numbers = {});
    void revert();
    // Checks every edited cell by its field's rules; the records they change, or the refusals.
    struct Plan
    {
        WriteSet step;
        QStringList refusals;
        QModelIndex firstRefused;
    };
    [[nodiscard]] Plan plan() const;
    // After an apply: what was written is now what the rows show.
    void applied();

private:
    RomFile& m_rom;
    const tables::TableDescription& m_table;
    std::vector<const tables::Field*> m_columns; // fields in offset order
    std::vector<Byte> m_bytes;                   // every record, one after another
    tables::NameLists m_names;
    QMap<std::pair<int, int>, QString> m_edits; // (row, column): the text typed
};

// The table window of one table: a grid of its records, sorting, a filter, copy and paste of a
// block of cells as tab-separated text, and one apply of every changed record as one step.
class frmTable : public EditorSkeleton
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{900, 520};

    frmTable(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
             const tables::TableDescription& table, QWidget* parent = nullptr);

    void showRecord(int number, const QString& field) override;
    // The edits the grid holds, not applied yet.
    [[nodiscard]] bool isModified() const override;
    bool applyEdits() override;
    void discardEdits() override;

    [[nodiscard]] TableModel* tableModel() const { return m_model; }
    [[nodiscard]] QTableView* view() const { return m_view; }
    // The selected block as tab-separated text, and a block pasted at the current cell.
    [[nodiscard]] QString copiedText() const;
    void paste(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The caption marks edits not applied yet, as the model holds them.
    void updateCaption();

    QString m_caption;
    TableModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QTableView* m_view;
    QLineEdit* m_txtFilter;
    QPushButton* m_cmdApply;
    QPushButton* m_cmdRevert;
};

} // namespace tervik
