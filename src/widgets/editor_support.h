#pragma once

#include "core/image/rom_file.h"
#include "core/tables/field.h"

#include <QString>
#include <span>
#include <vector>

#include <functional>

class QComboBox;
class QWidget;

namespace tervik {

class ImageEvents;
class RecordEditor;
class UserPrompts;

// Shows why a write failed. When the file was deleted or replaced since it was opened, offers to
// open the file now at that path.
void reportWriteFailure(UserPrompts& prompts, QWidget* window, const RomFile& rom,
                        const RomStatus& status, ImageEvents& events);

// What an apply does with fields another program changed since the form loaded them.
enum class Overwrite
{
    Mine,  // write the form's values over them (also when there are none)
    Files, // keep the file's values for them: see keepFileValues
    Cancel,
};
// Asks before an apply writes over such fields, naming each with the value the file holds now
// and the value the form holds: "Write Mine", "Use the File's" or "Cancel".
[[nodiscard]] Overwrite askOverwrite(UserPrompts& prompts, QWidget* window,
                                     const std::vector<tables::StaleField>& stale);
// Puts the file's bytes of these fields into the record to be written.
void keepFileValues(const std::vector<tables::StaleField>& stale, std::span<const Byte> now,
                    std::span<Byte> record);

// The question a window with unapplied edits asks before it goes: Apply, Discard or Cancel.
// True when the window may go (applied, or discarded).
[[nodiscard]] bool settleEdits(RecordEditor& editor, UserPrompts& prompts, QWidget* window);

// Before a chooser loads another record: when the form holds edits of the record on show, asks
// Apply (writes them to that record), Discard or Cancel, as closing does, with the chooser back
// on the record on show meanwhile. True when the pick goes on, with the chooser on pickedRow;
// false (Cancel, or an apply refused) leaves it on shownRow and the edits in the form.
[[nodiscard]] bool settleBeforePick(QComboBox* chooser, int shownRow, int pickedRow, bool edited,
                                    const std::function<bool()>& apply, UserPrompts& prompts,
                                    QWidget* window);

} // namespace tervik
