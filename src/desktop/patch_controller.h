#pragma once

#include "desktop/desktop_context.h"

#include <QObject>

class QAction;

namespace tervik {

// Patches: File > Create Patch... (from the clean image of the settings to the open image) and
// Apply Patch... (checked, its changes shown, then written as one step).
class PatchController : public QObject
{
    Q_OBJECT

public:
    PatchController(DesktopContext& context, QAction* create, QAction* apply,
                    QObject* parent = nullptr);

    void createPatch();
    void applyPatch();

private:
    DesktopContext& m_context;
};

} // namespace tervik
