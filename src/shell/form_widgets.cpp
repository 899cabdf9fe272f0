/*
 * Builds the standard controls of the forms with one set of properties, gives each returned
 * control an object name, and parents it under the widget passed in, which then owns it.
 */
#include "shell/form_widgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tervik {

QTabWidget* tabStrip(QWidget* window)
{
    auto* strip = new QTabWidget(window);
    strip->setObjectName(QStringLiteral("strpMain"));
    return strip;
}

QGroupBox* framedPage(QTabWidget* strip, const QString& tab, const QString& frameName,
                      const QString& caption)
{
    // The page goes into the strip, but the caller gets the frame, still without a layout, to
    // fill.
    auto* page = new QWidget(strip);
    auto* layout = new QVBoxLayout(page);
    auto* frame = new QGroupBox(caption, page);
    frame->setObjectName(frameName);
    layout->addWidget(frame);
    strip->addTab(page, tab);
    return frame;
}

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
    // The width follows contentsLength and not the longest entry, so filling the list does not
    // widen the form.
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
    // Assistive tools read the buddy's name from the label without its colon: "Name: " becomes
    // "Name".
    if (buddy)
        buddy->setAccessibleName(
            text.trimmed().chopped(text.trimmed().endsWith(QLatin1Char(':')) ? 1 : 0));
    return label;
}

QTreeWidget* reportList(QWidget* parent, const QString& name, const QStringList& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels(columns);
    return list;
}

} // namespace tervik
