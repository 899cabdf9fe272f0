#pragma once

#include "core/codec/field_input.h"
#include "core/data/label_tables.h"

#include <QAbstractListModel>
#include <QStringList>
#include <optional>
#include <vector>

class QComboBox;

namespace tervik {

class UserPrompts;

// The rows of a pick-only drop-down list whose row index is the stored value, plus room for one
// row after them that shows a stored value the list has no row for ("(value 400)"), so that the
// value can be shown and kept. Lists that show the same rows share one QStringList, which Qt
// does not copy.
class ValueListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ValueListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(const QStringList& rows);
    [[nodiscard]] int valueRowCount() const { return static_cast<int>(m_rows.size()); }
    // Shows one stored value that has no row, or none.
    void setUnlisted(std::optional<int> value);
    [[nodiscard]] std::optional<int> unlisted() const { return m_unlisted; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // Renames a value row (QComboBox::setItemText); the shared rows of other lists keep theirs.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    QStringList m_rows;
    std::optional<int> m_unlisted;
};

// Gives a combo box its own ValueListModel holding these rows.
ValueListModel* setValueRows(QComboBox* combo, const QStringList& rows);
// Selects the row of a stored value, or a row of its own showing the value when the list has no
// row for it.
void showValue(QComboBox* combo, int value);
// The stored value the selected row stands for; -1 when no row is selected.
[[nodiscard]] int shownValue(const QComboBox* combo);

// Puts a record chooser back on the row whose record the form shows, after a pick whose record
// could not be read, so that an apply never writes one record's form into another. Loads nothing.
void returnToShownRow(QComboBox* chooser, int shownRow);

// A label table as Qt text.
[[nodiscard]] QStringList toQStringList(const LabelTable& rows);

// Tells the user which fields were refused and why, and puts the focus on the first of them.
void reportFieldErrors(UserPrompts& prompts, QWidget* window,
                       const std::vector<FieldError>& errors);

} // namespace tervik
