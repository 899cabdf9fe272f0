#pragma once

#include "core/image/rom_file.h"
#include "core/tables/field.h"
#include "widgets/editor_support.h"
#include "widgets/record_editor.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <vector>

class QBoxLayout;
class QComboBox;
class QPushButton;

namespace tervik {

class EditMarks;
class ImageEvents;
class UsedByPanel;
class UserPrompts;

// What every record editor is made of: a window on the image that marks the fields the user
// changed (EditMarks), asks Apply / Discard / Cancel before a pick or a close would lose them,
// asks before writing over what another program changed since, writes each apply as one step of
// the history, and follows the steps other windows write. An editor supplies its widgets, how a
// record is read and shown (readRecord, fillForm) and which writes an apply makes (applyEdits).
class EditorSkeleton : public QWidget, public RecordEditor
{
    Q_OBJECT

public:
    [[nodiscard]] bool isModified() const override;
    // Shows the record on show again as the image holds it.
    void discardEdits() override;

protected:
    EditorSkeleton(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                   const QString& objectName, const QString& title, QWidget* parent);

    // The edit marks, paused until the first record is shown.
    [[nodiscard]] EditMarks& marks() const { return *m_marks; }
    void watch(std::initializer_list<QWidget*> controls);

    // The chooser whose rows are the records: a pick asks about edits on show first, then reads
    // and shows the record picked.
    void setChooser(QComboBox* chooser);
    [[nodiscard]] QComboBox* chooser() const { return m_chooser; }
    // The row on show, or -1 before the first.
    [[nodiscard]] int shownRow() const { return m_shownRow; }
    void pick(int row);
    // Reads and shows a row without asking (after an apply, or when the image changed under
    // it); false when it could not be read (the user was told, the chooser went back).
    bool load(int row);
    // What a record is, for an editor with one chooser: its bytes read into the editor (no
    // widget changes; a failure is told and nothing is shown), then shown in the widgets with
    // the marks paused, and the record the Used By panel shows for it. (An editor of several
    // pages, each with its own chooser, loads its pages itself.)
    [[nodiscard]] virtual RomStatus readRecord(int row);
    virtual void fillForm(int row);
    struct Record
    {
        QString table;
        int number = 0;
    };
    [[nodiscard]] virtual Record recordOf(int row) const;

    // The buttons and the Used By panel every editor has: Table View (when table is given),
    // Used By and Apply Changes, in buttons; the panel under everything, in outer.
    QPushButton* addTableView(QBoxLayout* buttons, QWidget* parent, const QString& table,
                              Qt::Alignment align = {});
    QPushButton* addApply(QBoxLayout* buttons, QWidget* parent, Qt::Alignment align = {});
    UsedByPanel* addUsedBy(QBoxLayout* buttons, int at, QBoxLayout* outer,
                           Qt::Alignment align = {});
    [[nodiscard]] UsedByPanel* usedBy() const { return m_usedBy; }
    [[nodiscard]] QPushButton* applyButton() const { return m_apply; }

    // Fields another program changed since they were shown: the question, and the file's
    // values kept where the user chose them.
    [[nodiscard]] Overwrite askAboutFileChanges(const std::vector<tables::StaleField>& stale);
    // A whole list another program changed: true to write the form's values over it; "Use the
    // File's" shows what the file holds, with the edits dropped.
    [[nodiscard]] bool writeOverChange(const QString& what);
    // One step through the history, the window not following its own write; a failure told.
    bool commit(const WriteSet& step);
    // A write that failed, told (with the offer to open a file that replaced the image).
    void reportWriteFailure(const RomStatus& status);
    void reportReadFailure(const RomStatus& status);
    // The steps other windows write that touch these tables (an empty table name: a step over
    // every table), while this window is not applying.
    void followSteps(std::function<void(const QString& table, const QList<int>& numbers)> follow,
                     bool alsoWritten);
    [[nodiscard]] bool isApplying() const { return m_applying; }

    void closeEvent(QCloseEvent* event) override;

    RomFile& m_rom;
    UserPrompts& m_prompts;
    ImageEvents& m_events;

private:
    EditMarks* m_marks = nullptr;
    QComboBox* m_chooser = nullptr;
    UsedByPanel* m_usedBy = nullptr;
    QPushButton* m_apply = nullptr;
    int m_shownRow = -1;
    bool m_applying = false;
};

} // namespace tervik
