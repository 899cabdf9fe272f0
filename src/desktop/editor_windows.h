#pragma once

#include "desktop/editor_catalog.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QMdiSubWindow;
class QWidget;

namespace tervik {

class DesktopSession;
class UserPrompts;
class WindowPlaces;

// The editor windows of the open image, by tree key: the form editors from the list of editors,
// and a table window for every table; opened, brought to the front, asked about their edits,
// and closed with the image.
class EditorWindows : public QObject
{
    Q_OBJECT

public:
    EditorWindows(DesktopSession& session, UserPrompts& prompts, WindowPlaces& places,
                  QWidget* dialogParent, QObject* parent = nullptr);

    // Opens the editor of a tree key, or brings it to the front when it is open already.
    void openEditor(const QString& key);
    // Opens the table window of a table (its key), or brings it to the front.
    void openTable(const QString& table);
    // Opens a table's editor on one record, with the focus on one field.
    void openRecord(const QString& table, int number, const QString& field);
    // The editor window open for a tree key, or null.
    [[nodiscard]] QWidget* editorWindow(const QString& key) const;
    // Asks each editor with unapplied edits; false when one of the answers was Cancel.
    bool settleAllEdits();

private:
    void closeAll();

    DesktopSession& m_session;
    UserPrompts& m_prompts;
    WindowPlaces& m_places;
    QWidget* m_dialogParent;
    QMap<QString, EditorSpec> m_specs;
    QMap<QString, QPointer<QMdiSubWindow>> m_editors;
};

} // namespace tervik
