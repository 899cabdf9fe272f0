#pragma once

#include "core/image/rom_file.h"
#include "core/tables/field.h"

#include <QString>
#include <vector>

class QWidget;

namespace tervik {

class ImageEvents;
class RecordEditor;
class UserPrompts;

// Shows why a write failed. When the file was deleted or replaced since it was opened, offers to
// open the file now at that path.
void reportWriteFailure(UserPrompts& prompts, QWidget* window, const RomFile& rom,
                        const RomStatus& status, ImageEvents& events);

// Asks before an apply writes over fields another program changed since the form loaded them,
// naming each with the value now in the file and the value typed. True: write anyway.
[[nodiscard]] bool confirmOverwrite(UserPrompts& prompts, QWidget* window,
                                    const std::vector<tables::StaleField>& stale);

// The question a window with unapplied edits asks before it goes: Apply, Discard or Cancel.
// True when the window may go (applied, or discarded).
[[nodiscard]] bool settleEdits(RecordEditor& editor, UserPrompts& prompts, QWidget* window);

} // namespace tervik
