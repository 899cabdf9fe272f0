#include "widgets/value_list.h"

#include "prompts/user_prompts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSignalBlocker>

namespace tervik {

void ValueListModel::setRows(const QStringList& rows)
{
    beginResetModel();
    m_rows = rows;
    m_unlisted.reset();
    endResetModel();
}

void ValueListModel::setUnlisted(std::optional<int> value)
{
    if (value == m_unlisted)
        return;
    const int row = valueRowCount();
    if (m_unlisted) {
        beginRemoveRows(QModelIndex(), row, row);
        m_unlisted.reset();
        endRemoveRows();
    }
    if (value) {
        beginInsertRows(QModelIndex(), row, row);
        m_unlisted = value;
        endInsertRows();
    }
}

int ValueListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : valueRowCount() + (m_unlisted ? 1 : 0);
}

QVariant ValueListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    if (index.row() < valueRowCount())
        return m_rows.at(index.row());
    if (m_unlisted && index.row() == valueRowCount())
        return QCoreApplication::translate("tervik", "(value %1)").arg(*m_unlisted);
    return QVariant();
}

bool ValueListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= valueRowCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_rows[index.row()] = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

namespace {
ValueListModel* modelOf(const QComboBox* combo)
{
    return qobject_cast<ValueListModel*>(combo->model());
}
} // namespace

ValueListModel* setValueRows(QComboBox* combo, const QStringList& rows)
{
    ValueListModel* model = modelOf(combo);
    if (!model) {
        model = new ValueListModel(combo);
        model->setRows(rows);
        combo->setModel(model);
    } else {
        model->setRows(rows);
    }
    return model;
}

void showValue(QComboBox* combo, int value)
{
    ValueListModel* model = modelOf(combo);
    if (value >= 0 && value < model->valueRowCount()) {
        combo->setCurrentIndex(value);
        model->setUnlisted(std::nullopt);
    } else {
        model->setUnlisted(value);
        combo->setCurrentIndex(model->valueRowCount());
    }
}

int shownValue(const QComboBox* combo)
{
    const ValueListModel* model = modelOf(combo);
    const int row = combo->currentIndex();
    if (row < 0)
        return -1;
    if (row < model->valueRowCount())
        return row;
    return model->unlisted().value_or(-1);
}

void returnToShownRow(QComboBox* chooser, int shownRow)
{
    const QSignalBlocker block(chooser);
    chooser->setCurrentIndex(shownRow);
}

QStringList toQStringList(const LabelTable& rows)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::string& row : rows)
        list.append(QString::fromLatin1(row.data(), static_cast<qsizetype>(row.size())));
    return list;
}

void reportFieldErrors(UserPrompts& prompts, QWidget* window, const std::vector<FieldError>& errors)
{
    if (errors.empty())
        return;
    QString text = QCoreApplication::translate("tervik", "Nothing was written. These fields cannot "
                                                         "be stored as they are:\n");
    for (const FieldError& error : errors) {
        text += QCoreApplication::translate("tervik", "\n%1: %2.")
                    .arg(QString::fromStdString(error.label), QString::fromStdString(error.rule));
    }
    prompts.showError(window, text);
    if (auto* first = window->findChild<QWidget*>(QString::fromStdString(errors.front().control)))
        first->setFocus();
}

} // namespace tervik
