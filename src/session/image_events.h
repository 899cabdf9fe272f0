#pragma once

#include "core/links/link_index.h"

#include <QList>
#include <QObject>
#include <QString>

namespace tervik {

// Tells every open window what an apply changed in the open image, so that lists built from the
// image follow it. One per open image, owned by the desktop.
class ImageEvents : public QObject
{
    Q_OBJECT

public:
    explicit ImageEvents(QObject* parent = nullptr) : QObject(parent) {}

    // Who uses what in the open image, built at open and kept current by the desktop with each
    // step; linksChanged() follows every change of it.
    [[nodiscard]] links::LinkIndex& links() { return m_links; }
    [[nodiscard]] const links::LinkIndex& links() const { return m_links; }

signals:
    // The name of enemy record `record` (0 to 229) was written.
    void enemyRenamed(int record);
    // The name of item `item` (1 to 253) was written.
    void itemRenamed(int item);
    // An undo, a redo, a revert or an import changed these records (the game's numbers) of a
    // table (its key): every window that shows one of them reloads it.
    void recordsChanged(const QString& table, const QList<int>& numbers);
    // Any write of records (an apply in any window included): a table window shows them afresh.
    void recordsWritten(const QString& table, const QList<int>& numbers);
    // The user asked to open the file now at this path (the open one was replaced).
    void openRequested(const QString& path);
    // The open file was replaced by another at its path, and the user asked to open that one in
    // its place: keepEdits, the windows stay with their edits; else they are dropped.
    void replacedFileChosen(bool keepEdits);
    // A form editor's "Table View": open the table window of this table (its key).
    void tableViewRequested(const QString& table);
    // The index of links changed (a step was written): the Used By lists show it afresh.
    void linksChanged();
    // A Used By row or a Go to: open this record (table, the game's number) in its editor with
    // the focus on the field (its key).
    void recordRequested(const QString& table, int number, const QString& field);
    // "Where Does It Appear" on the enemy editor: the Encounter Map, showing enemy 1 to 230.
    void whereRequested(int enemy);

private:
    links::LinkIndex m_links;
};

} // namespace tervik
