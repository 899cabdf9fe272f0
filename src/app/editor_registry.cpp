/*
 * Builds the table that links each editor's key to the way its window is made. Most entries hold a
 * factory, a window size and a border kind; the factory creates the form only when it is called,
 * from the image, prompts and events handed to it then. One entry has no factory and refers to
 * another entry by key, adding a step to run on that window.
 */
#include "desktop/editor_catalog.h"

#include "editors/encounters/frm_battle_group.h"
#include "editors/encounters/frm_encounter_group.h"
#include "editors/encounters/frm_encounter_map.h"
#include "editors/enemies/frm_enemies.h"
#include "editors/items/frm_items.h"
#include "editors/psi/frm_psi_names.h"
#include "editors/stores/frm_store.h"
#include "editors/world/frm_present_boxes.h"

namespace tervik {

// Every call builds a fresh map, and no window is created here. Keys are paths split by "|", such
// as root, encounters, battle_groups. QMap orders entries by key, so the order of the inserts
// doesn't matter, but inserting a key twice would replace the earlier entry.
QMap<QString, EditorSpec> editorSpecs()
{
    QMap<QString, EditorSpec> specs;
    specs.insert(
        QStringLiteral("root|psi"),
        EditorSpec{[](RomFile& rom, UserPrompts& prompts, ImageEvents& events) -> QWidget* {
                       // The form is returned as a plain pointer and nothing here keeps it, so
                       // whoever calls the factory must see to its lifetime.
                       return new frmPSINames(rom, prompts, events);
                   },
                   frmPSINames::kWindowSize, WindowBorder::Sizable});
    specs.insert(
        QStringLiteral("root|enemies"),
        EditorSpec{[](RomFile& rom, UserPrompts& prompts, ImageEvents& events) -> QWidget* {
                       return new frmEnemies(rom, prompts, events);
                   },
                   frmEnemies::kWindowSize, WindowBorder::Sizable});
    specs.insert(
        QStringLiteral("root|items"),
        EditorSpec{[](RomFile& rom, UserPrompts& prompts, ImageEvents& events) -> QWidget* {
                       return new frmItems(rom, prompts, events);
                   },
                   frmItems::kWindowSize, WindowBorder::Sizable});
    specs.insert(
        QStringLiteral("root|stores"),
        EditorSpec{[](RomFile& rom, UserPrompts& prompts, ImageEvents& events) -> QWidget* {
                       // The store window is the one entry with a fixed border; the other forms
                       // can be resized.
                       return new frmStore(rom, prompts, events);
                   },
                   frmStore::kWindowSize, WindowBorder::FixedDialog});
    specs.insert(
        QStringLiteral("root|encounters|battle_groups"),
        EditorSpec{[](RomFile& rom, UserPrompts& prompts, ImageEvents& events) -> QWidget* {
                       return new frmBattleGroup(rom, prompts, events);
                   },
                   frmBattleGroup::kWindowSize, WindowBorder::Sizable});
    specs.insert(
        QStringLiteral("root|encounters|encounter_groups"),
        EditorSpec{[](RomFile& rom, UserPrompts& prompts, ImageEvents& events) -> QWidget* {
                       return new frmEncounterGroup(rom, prompts, events);
                   },
                   frmEncounterGroup::kWindowSize, WindowBorder::Sizable});
    // The World's map entry below names this key, so a change to it must be made in both places.
    specs.insert(
        QStringLiteral("root|encounters|encounter_map"),
        EditorSpec{[](RomFile& rom, UserPrompts& prompts, ImageEvents& events) -> QWidget* {
                       return new frmEncounterMap(rom, prompts, events);
                   },
                   frmEncounterMap::kWindowSize, WindowBorder::Sizable});
    specs.insert(
        QStringLiteral("root|world|present_boxes"),
        EditorSpec{[](RomFile& rom, UserPrompts& prompts, ImageEvents& events) -> QWidget* {
                       return new frmPresentBoxes(rom, prompts, events);
                   },
                   frmPresentBoxes::kWindowSize, WindowBorder::Sizable});
    // The World's Map is the Encounter Map with the people and objects shown.
    EditorSpec map;
    // This must match the encounter map's key letter for letter, since no compiler check ties the
    // two strings together.
    map.opens = QStringLiteral("root|encounters|encounter_map");
    map.then = [](QWidget* window) {
        // qobject_cast gives null for a window of another class, or for a null window, and the
        // step then does nothing. The people are switched on for the window passed in, so the
        // encounter map's own entry is left as it is.
        if (auto* shown = qobject_cast<frmEncounterMap*>(window))
            shown->showPeople(true);
    };
    // The spec is copied into the map, so the local one may go out of scope.
    specs.insert(QStringLiteral("root|world|map"), map);
    return specs;
}

} // namespace tervik
