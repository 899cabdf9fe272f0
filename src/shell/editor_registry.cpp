/*
 * Builds the table from keys such as "root|psi" to the window each one opens, with its starting
 * size and border; frmDesktop keeps the result and looks keys up in openEditor.
 */
#include "shell/frm_desktop.h"

#include "editors/enemies/frm_enemies.h"
#include "editors/psi/frm_psi_names.h"

namespace tervik {

QMap<QString, EditorSpec> editorSpecs()
{
    QMap<QString, EditorSpec> specs;
    // openRecord forms the same keys as "root|" plus a table key, so both spellings must agree.
    specs.insert(QStringLiteral("root|psi"),
                 EditorSpec{[](RomFile& rom, UserPrompts& prompts) -> QWidget* {
                                return new frmPSINames(rom, prompts);
                            },
                            frmPSINames::kWindowSize, WindowBorder::Sizable});
    specs.insert(QStringLiteral("root|enemies"),
                 EditorSpec{[](RomFile& rom, UserPrompts& prompts) -> QWidget* {
                                return new frmEnemies(rom, prompts);
                            },
                            frmEnemies::kWindowSize, WindowBorder::Sizable});
    return specs;
}

} // namespace tervik
