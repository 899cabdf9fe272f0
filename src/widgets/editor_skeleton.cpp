/*
 * Carries the common life of a record editor: pick a row, settle open edits, read the record, fill
 * the form, and write it back. A pick goes through pick(), which may ask about edits, to load(),
 * which does not ask; both depend on m_shownRow naming the record on show. EditMarks decides
 * whether there are edits to ask about, and m_applying keeps the window from reacting to its own
 * commits. Derived editors fill in the virtual steps.
 */
#include "widgets/editor_skeleton.h"

#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/art.h"
#include "widgets/edit_marks.h"
#include "widgets/game_text.h"
#include "widgets/used_by_panel.h"
#include "widgets/value_list.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>

namespace tervik {

EditorSkeleton::EditorSkeleton(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                               const QString& objectName, const QString& title, QWidget* parent)
    : QWidget(parent), m_rom(rom), m_prompts(prompts), m_events(events)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowIcon(programIcon());
    m_marks = new EditMarks(this);
    m_marks->pause(); // until the first record is shown
}

bool EditorSkeleton::isModified() const
{
    return m_marks->isModified();
}

void EditorSkeleton::discardEdits()
{
    // The edits count as settled before the record is read again; load() then takes the fresh
    // values as the new baseline. Before any record is shown, m_shownRow is -1 and load() returns
    // at once.
    m_marks->loadedAll();
    load(m_shownRow);
}

void EditorSkeleton::watch(std::initializer_list<QWidget*> controls)
{
    for (QWidget* control : controls)
        m_marks->watch(control);
}

void EditorSkeleton::setChooser(QComboBox* chooser)
{
    m_chooser = chooser;
    connect(chooser, &QComboBox::currentIndexChanged, this, &EditorSkeleton::pick);
}

void EditorSkeleton::pick(int row)
{
    // A combo box reports row -1 when it has no current row, for instance after being cleared.
    if (row < 0)
        return;
    // On false the pick ends here, and m_shownRow still names the record whose edits are in the
    // form.
    if (!settleBeforePick(
            m_chooser, m_shownRow, row, m_marks->isModified(), [this] { return applyEdits(); },
            m_prompts, this))
        return;
    load(row);
}

bool EditorSkeleton::load(int row)
{
    if (row < 0)
        return false;
    // The read comes before any change to the window, so a failure leaves the form, the panel and
    // m_shownRow with the previous record.
    if (const RomStatus status = readRecord(row); !status.ok()) {
        reportReadFailure(status);
        // The chooser already stands on the row that failed, so it is put back. It is null in an
        // editor that never called setChooser().
        if (m_chooser)
            returnToShownRow(m_chooser, m_shownRow);
        return false;
    }
    // Set before the panel and the form are filled, so that shownRow() already gives the new row
    // inside recordOf() and fillForm().
    m_shownRow = row;
    if (m_usedBy) {
        const Record record = recordOf(row);
        m_usedBy->showRecord(record.table, record.number);
    }
    // Keep this order. Without the pause, each widget filled would be compared with the previous
    // record's values and marked; loadedAll() then takes the new values as the baseline and ends
    // the pause.
    m_marks->pause();
    fillForm(row);
    m_marks->loadedAll();
    return true;
}

RomStatus EditorSkeleton::readRecord(int)
{
    // An editor that does not override this goes straight on to fillForm().
    return RomStatus::success();
}

void EditorSkeleton::fillForm(int) {}

EditorSkeleton::Record EditorSkeleton::recordOf(int) const
{
    return Record{};
}

QPushButton* EditorSkeleton::addTableView(QBoxLayout* buttons, QWidget* parent,
                                          const QString& table, Qt::Alignment align)
{
    auto* tableView = new QPushButton(tr("Table View"), parent);
    tableView->setObjectName(QStringLiteral("cmdTableView"));
    buttons->addWidget(tableView, 0, align);
    // The table name is captured by value, because the button can be clicked long after the
    // argument is gone.
    connect(tableView, &QPushButton::clicked, this,
            [this, table] { emit m_events.tableViewRequested(table); });
    return tableView;
}

QPushButton* EditorSkeleton::addApply(QBoxLayout* buttons, QWidget* parent, Qt::Alignment align)
{
    m_apply = new QPushButton(tr("Apply Changes"), parent);
    m_apply->setObjectName(QStringLiteral("cmdApply"));
    buttons->addWidget(m_apply, 0, align);
    connect(m_apply, &QPushButton::clicked, this, [this] { applyEdits(); });
    return m_apply;
}

UsedByPanel* EditorSkeleton::addUsedBy(QBoxLayout* buttons, int at, QBoxLayout* outer,
                                       Qt::Alignment align)
{
    m_usedBy = new UsedByPanel(m_rom, m_events, this);
    // The button and the panel go into different layouts: the button at position at in the row,
    // the panel at the end of outer. From here on load() keeps the panel in step with the record.
    buttons->insertWidget(at, m_usedBy->button(), 0, align);
    outer->addWidget(m_usedBy);
    return m_usedBy;
}

Overwrite EditorSkeleton::askAboutFileChanges(const std::vector<tables::StaleField>& stale)
{
    return askOverwrite(m_prompts, this, stale);
}

bool EditorSkeleton::writeOverChange(const QString& what)
{
    // Only WriteMine returns true, so a caller writes on true and stops on false. UseFiles settles
    // the edits and reads the record again; Cancel leaves the form as it is.
    switch (m_prompts.askOverwrite(
        this, tr("Another program changed %1 in the file since it was shown.\n\nWrite Mine "
                 "writes what the form holds over it. Use the File's shows what the file holds "
                 "and writes nothing. Cancel writes nothing.")
                  .arg(what))) {
    case UserPrompts::OverwriteChoice::WriteMine:
        return true;
    case UserPrompts::OverwriteChoice::UseFiles:
        m_marks->loadedAll();
        load(m_shownRow);
        return false;
    case UserPrompts::OverwriteChoice::Cancel:
        break;
    }
    return false;
}

bool EditorSkeleton::commit(const WriteSet& step)
{
    // The flag spans just the commit, so events that arrive while it runs are not followed. It is
    // cleared before a failure is reported, so other windows' steps are followed again while the
    // message is up.
    m_applying = true;
    const RomStatus status = m_rom.commit(step);
    m_applying = false;
    if (!status.ok()) {
        reportWriteFailure(status);
        return false;
    }
    return true;
}

void EditorSkeleton::reportWriteFailure(const RomStatus& status)
{
    // The namespace is needed: inside the class the plain name finds this one-argument method and
    // hides the free function.
    tervik::reportWriteFailure(m_prompts, this, m_rom, status, m_events);
}

void EditorSkeleton::reportReadFailure(const RomStatus& status)
{
    m_prompts.showError(this, readFailureMessage(m_rom, status));
}

void EditorSkeleton::followSteps(
    std::function<void(const QString& table, const QList<int>& numbers)> follow, bool alsoWritten)
{
    // The handler holds its own copy of follow and tests m_applying at each event, not at the time
    // of connecting. With this as context, the connections end when the window is destroyed.
    const auto handler = [this, follow](const QString& table, const QList<int>& numbers) {
        if (!m_applying)
            follow(table, numbers);
    };
    connect(&m_events, &ImageEvents::recordsChanged, this, handler);
    if (alsoWritten)
        connect(&m_events, &ImageEvents::recordsWritten, this, handler);
}

void EditorSkeleton::closeEvent(QCloseEvent* event)
{
    // A close event starts out accepted, so only a refusal has to be set; ignoring it keeps the
    // window open with its edits.
    if (!settleEdits(*this, m_prompts, this))
        event->ignore();
}

} // namespace tervik
