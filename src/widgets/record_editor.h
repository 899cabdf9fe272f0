#pragma once

#include <QString>

namespace tervik {

// What the desktop asks of every editor window: to show one record of its table with the focus
// on one field (as the Changes window asks on a double-click), and about edits not yet applied.
class RecordEditor
{
public:
    virtual ~RecordEditor() = default;
    // number: the game's record number; field: the key of the field's description.
    virtual void showRecord(int number, const QString& field) = 0;
    // Whether any field shows something other than what the image holds for it.
    [[nodiscard]] virtual bool isModified() const = 0;
    // Applies every page with edits; false when an apply was refused or failed.
    virtual bool applyEdits() = 0;
    // Drops the edits, so that nothing asks about them again.
    virtual void discardEdits() = 0;
};

} // namespace tervik
