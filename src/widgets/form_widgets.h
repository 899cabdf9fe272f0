#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class QAbstractItemView;
class QComboBox;
class QGroupBox;
class QTabWidget;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace tervik {

// The controls the editor forms are made of, named as the forms name them.

// The tab strip "strpMain" that fills an editor window.
[[nodiscard]] QTabWidget* tabStrip(QWidget* window);
// A page of the tab strip, holding the frame the page's controls stand in.
[[nodiscard]] QGroupBox* framedPage(QTabWidget* strip, const QString& tab, const QString& frameName,
                                    const QString& caption);

// A text box.
[[nodiscard]] QLineEdit* textBox(QWidget* parent, const QString& name);
// A pick-only drop-down list, as wide as contentsLength characters; it never measures all of
// its rows, which keeps long lists quick to fill.
[[nodiscard]] QComboBox* pickList(QWidget* parent, const QString& name, int contentsLength);
// A flat list of rows in columns, for reports (the changes, the history).
[[nodiscard]] QTreeWidget* reportList(QWidget* parent, const QString& name,
                                      const QStringList& columns);
// Ctrl+C in a report list copies its selected rows as text, a line a row, the columns separated
// by tabs (as a spreadsheet takes them), instead of the menu's Close ROM.
void copyRowsOnCtrlC(QAbstractItemView* list);
// The selected rows of a list as that text.
[[nodiscard]] QString selectedRowsText(const QAbstractItemView* list);
// A field label, element `element` of the form's label array (objectName "lblArr_<element>"),
// with the control it names as its buddy.
QLabel* fieldLabel(QWidget* parent, int element, const QString& text, QWidget* buddy);
// Tab and Shift+Tab walk these controls in this order (nulls are left out), whatever order
// they were made in.
void chainTabOrder(std::initializer_list<QWidget*> controls);

} // namespace tervik
