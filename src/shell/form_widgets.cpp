#include "shell/form_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace tervik {

QLineEdit* textBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QComboBox* pickList(QWidget* parent, const QString& name, int contentsLength)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(contentsLength);
    list->setMaxVisibleItems(20);
    return list;
}

QLabel* fieldLabel(QWidget* parent, int element, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("lblArr_%1").arg(element));
    label->setBuddy(buddy);
    if (buddy)
        buddy->setAccessibleName(text.trimmed().chopped(text.trimmed().endsWith(QLatin1Char(':')) ? 1 : 0));
    return label;
}

} // namespace tervik
