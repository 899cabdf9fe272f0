/*
 * Opens and tracks the editor and table windows of the open image in one map from key to window.
 * Tree keys lead to the form editors through the catalog's specs, and table windows share the map
 * under keys that start with "table|". Requests to open a table or record arrive as events of the
 * image and end in the same methods that the desktop calls. Map entries can outlast their windows,
 * so a window counts as open only while it is shown.
 */
#include "desktop/editor_windows.h"

#include "core/compare/image_snapshot.h"
#include "core/tables/field.h"
#include "desktop/desktop_session.h"
#include "desktop/window_places.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/editor_support.h"
#include "widgets/record_editor.h"
#include "widgets/window_roles.h"
#include "windows/table/frm_table.h"

#include <QMdiSubWindow>

#include <cstring>

namespace tervik {

EditorWindows::EditorWindows(DesktopSession& session, UserPrompts& prompts, WindowPlaces& places,
                             QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_session(session), m_prompts(prompts), m_places(places),
      m_dialogParent(dialogParent), m_specs(editorSpecs())
{
    // Each opened image brings a new ImageEvents object, so these connections are made again every
    // time; the old ones end with the old object.
    connect(&m_session, &DesktopSession::imageOpened, this, [this] {
        ImageEvents* events = m_session.events();
        connect(events, &ImageEvents::tableViewRequested, this, &EditorWindows::openTable);
        connect(events, &ImageEvents::whereRequested, this, [this](int enemy) {
            const QString key = QStringLiteral("root|encounters|encounter_map");
            openEditor(key);
            if (auto* map = dynamic_cast<WhereWindow*>(editorWindow(key)))
                map->showWhere(enemy);
        });
        connect(events, &ImageEvents::recordRequested, this, &EditorWindows::openRecord);
    });
    connect(&m_session, &DesktopSession::closing, this, &EditorWindows::closeAll);
}

QWidget* EditorWindows::editorWindow(const QString& key) const
{
    // A node that opens another node's window: that window.
    const auto spec = m_specs.constFind(key);
    // A key with no entry gives a null pointer, and so does one whose window has been deleted.
    const QPointer<QMdiSubWindow> sub =
        m_editors.value(spec != m_specs.constEnd() && !spec->opens.isEmpty() ? spec->opens : key);
    return sub ? sub->widget() : nullptr;
}

bool EditorWindows::settleAllEdits()
{
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors)) {
        if (!m_places.isShown(sub.data()))
            continue;
        auto* editor = dynamic_cast<RecordEditor*>(sub->widget());
        if (!editor || !editor->isModified())
            continue;
        // The window is activated before its question, so the user sees which edits are meant. A
        // Cancel stops the loop, but editors settled before it stay settled.
        m_places.activate(sub);
        if (!settleEdits(*editor, m_prompts, sub->widget()))
            return false;
    }
    return true;
}

void EditorWindows::closeAll()
{
    // The position is read before the delete. Deleting a window nulls its QPointer but leaves the
    // entry, so the map is cleared only after the loop.
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors)) {
        m_places.rememberPosition(sub.data());
        delete sub.data();
    }
    m_editors.clear();
}

void EditorWindows::openEditor(const QString& key)
{
    RomFile* rom = m_session.rom();
    if (!rom)
        return;
    if (key.startsWith(QLatin1String("root|more|"))) {
        // Cuts the ten characters of the prefix: "root|more|npc_placements" opens the table
        // "npc_placements".
        openTable(key.mid(static_cast<qsizetype>(std::strlen("root|more|"))));
        return;
    }
    // A window closed with its close box leaves the desktop at once and is deleted a moment later.
    QMdiSubWindow* open = m_editors.value(key);
    if (m_places.isShown(open)) {
        m_places.raise(open);
        return;
    }
    const auto spec = m_specs.constFind(key);
    if (spec == m_specs.constEnd())
        return; // a table whose editor does not exist opens nothing
    // The window is stored under the target's key, not this one, so the check above does not find
    // it and the spec's action runs on each request, even when the target was already open.
    if (!spec->opens.isEmpty()) {
        openEditor(spec->opens);
        if (QWidget* window = editorWindow(spec->opens); window && spec->then)
            spec->then(window);
        return;
    }
    // A file shortened since it was opened no longer holds the tables the editor reads.
    if (const RomStatus length = rom->checkLength(); !length.ok()) {
        m_prompts.showError(
            m_dialogParent,
            tr("%1.\n\nThe editor was not opened.").arg(QString::fromLocal8Bit(length.reason())));
        return;
    }
    QWidget* window = spec->create(*rom, m_prompts, *m_session.events());
    int openCount = 0;
    // Counted before the new window is hosted, so it leaves itself out: with two windows on show
    // the position is worked out from 2.
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors))
        openCount += m_places.isShown(sub.data()) ? 1 : 0;
    QMdiSubWindow* sub =
        m_places.host(window, spec->size, spec->border, m_places.editorPosition(window, openCount));
    m_places.rememberOnClose(sub);
    // Replaces the entry left by an earlier window of this key that was closed.
    m_editors.insert(key, sub);
}

void EditorWindows::openTable(const QString& tableKey)
{
    RomFile* rom = m_session.rom();
    if (!rom)
        return;
    const tables::TableDescription* table = tables::findTable(tableKey.toStdString());
    if (!table)
        return;
    const QString key = QStringLiteral("table|") + tableKey;
    QMdiSubWindow* open = m_editors.value(key);
    if (m_places.isShown(open)) {
        m_places.raise(open);
        return;
    }
    // A table past the end of the file does not open.
    const std::int64_t needed =
        rom->fileOffset(table->recordPosition(table->lastNumber())) + table->recordSize;
    // The end of the last record decides: if it starts at file offset 1,000 and takes 20 bytes, a
    // file of 1,020 bytes passes and one of 1,019 does not.
    if (rom->size() < needed) {
        m_prompts.showError(m_dialogParent, QString::fromLocal8Bit(compare::pastTheEndSentence(
                                                *table, rom->path(), rom->layout(), rom->size())));
        return;
    }
    auto* window = new frmTable(*rom, m_prompts, *m_session.events(), *table);
    QMdiSubWindow* sub =
        m_places.host(window, frmTable::kWindowSize, WindowBorder::Sizable, QPoint(120, 40));
    m_places.rememberOnClose(sub);
    m_editors.insert(key, sub);
}

void EditorWindows::openRecord(const QString& table, int number, const QString& field)
{
    QString key = QStringLiteral("root|") + table;
    // The encounter data's windows.
    if (table == QLatin1String("battle_members") || table == QLatin1String("battle_entries"))
        key = QStringLiteral("root|encounters|battle_groups");
    else if (table == QLatin1String("encounter_groups") || table == QLatin1String("encounter_map"))
        key = QStringLiteral("root|encounters|") + table;
    // A placement: on the map, with the people shown.
    else if (table == QLatin1String("npc_placements"))
        key = QStringLiteral("root|world|map");
    // A table without a form editor falls back to its table window. The openEditor call below then
    // finds that window under the "table|" key and raises it, or finds no spec and does nothing if
    // the table could not be opened.
    if (!m_specs.contains(key)) {
        openTable(table);
        key = QStringLiteral("table|") + table;
    }
    openEditor(key);
    const auto spec = m_specs.constFind(key);
    if (spec != m_specs.constEnd() && !spec->opens.isEmpty())
        key = spec->opens;
    // The cast gives null when no window opened or when it cannot show single records; the request
    // then ends with whatever was opened.
    if (auto* editor = dynamic_cast<RecordEditor*>(editorWindow(key)))
        editor->showRecord(number, field);
}

} // namespace tervik
