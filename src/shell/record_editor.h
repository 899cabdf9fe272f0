#pragma once

#include <QString>

namespace tervik {

// An editor window that can be asked to show one record of its table, with the focus on one
// field, as the Changes window asks on a double-click.
class RecordEditor
{
public:
    virtual ~RecordEditor() = default;
    // number: the game's record number; field: the key of the field's description.
    virtual void showRecord(int number, const QString& field) = 0;
};

} // namespace tervik
