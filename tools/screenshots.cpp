// Takes the README's pictures on the offscreen platform: tervik-screenshots IMAGE OUTPUT_FOLDER
// Opens the image, then each editor in turn, and saves a picture of the desktop for each.
#include "desktop/frm_desktop.h"
#include "desktop/frm_main.h"
#include "editors/encounters/frm_encounter_map.h"
#include "prompts/user_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Handles pending events several times over, since handling one event may post others, such as
// layout and repaint requests. It doesn't wait for timers that are not yet due.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

bool save(QWidget* window, const QString& folder, const QString& name)
{
    // Without this the grab could catch a window whose layout is not finished. The folder must
    // already exist, as saving doesn't create it; the result is false when the picture can't be
    // written.
    settle();
    return window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // The program name counts as the first argument. Exit code 2 means wrong usage, 1 an image
    // that didn't open or a picture that wasn't saved, and 0 success.
    if (arguments.size() != 3) {
        qWarning("usage: tervik-screenshots IMAGE OUTPUT_FOLDER");
        return 2;
    }
    const QString folder = arguments.at(2);
    QDir().mkpath(folder);

    // Handed to the desktop, so it is declared first and outlives it.
    tervik::DialogPrompts prompts;
    tervik::frmDesktop desktop(prompts);
    desktop.resize(1180, 720);
    desktop.show();
    if (!desktop.openRom(arguments.at(1)))
        return 1;
    bool ok = save(&desktop, folder, QStringLiteral("desktop"));

    const struct
    {
        const char* key;
        const char* picture;
    } editors[] = {
        {"root|psi", "psi"},
        {"root|items", "items"},
        {"root|stores", "stores"},
        {"root|enemies", "enemies"},
        {"root|encounters|battle_groups", "battle-groups"},
        {"root|encounters|encounter_groups", "encounter-groups"},
        {"root|encounters|encounter_map", "encounter-map"},
        {"root|world|present_boxes", "present-boxes"},
        {"root|world|map", "world-map"},
    };
    for (const auto& editor : editors) {
        desktop.openEditor(QLatin1String(editor.key));
        QWidget* window = desktop.editorWindow(QLatin1String(editor.key));
        if (!window)
            continue;
        auto* pages = window->findChild<QTabWidget*>(QStringLiteral("strpMain"));
        // Only the enemy editor gets a picture of each tab; the others get one of their first tab.
        // With three tabs the files would be enemies-1.png to enemies-3.png, while a single
        // picture has no number.
        const int count = pages && QLatin1String(editor.key) == QLatin1String("root|enemies")
                              ? pages->count()
                              : 1;
        // Two keys of the list lead to this window type, so the key decides below which view is
        // set up.
        if (auto* map = qobject_cast<tervik::frmEncounterMap*>(window)) {
            if (QLatin1String(editor.key) == QLatin1String("root|world|map")) {
                // The people layer, a present box selected.
                if (auto* zoom = map->findChild<QComboBox*>(QStringLiteral("cbZoom")))
                    zoom->setCurrentIndex(zoom->findData(8));
                // Stops at the first item box. With none on the map, the picture is taken without
                // a selection.
                for (const auto& marker : map->view()->markers())
                    if (marker.kind == tervik::world::NpcKind::ItemBox) {
                        map->showRecord(marker.npc, QStringLiteral("npc"));
                        break;
                    }
            } else {
                map->showWhere(8);
                map->showRecord(8 * 128 + 20, QString());
            }
        }
        // An empty list has no first item, and the null pointer then just leaves nothing selected.
        if (auto* boxes = window->findChild<QTreeWidget*>(QStringLiteral("lstBoxes")))
            boxes->setCurrentItem(boxes->topLevelItem(0));
        for (int page = 0; page < count; ++page) {
            if (pages)
                pages->setCurrentIndex(page);
            const QString name = QLatin1String(editor.picture) +
                                 (count > 1 ? QStringLiteral("-%1").arg(page + 1) : QString());
            // save() stands before "&& ok" so that it still runs after an earlier failure: one bad
            // picture is remembered but doesn't stop the rest.
            ok = save(&desktop, folder, name) && ok;
        }
        // Every picture shows the whole desktop, so this editor's parent is closed, and the
        // closing handled, before the next one opens.
        window->parentWidget()->close();
        settle();
    }
    // The item editor with its Used By list shown, on an item the sample's stores sell.
    desktop.openEditor(QStringLiteral("root|items"));
    if (QWidget* items = desktop.editorWindow(QStringLiteral("root|items"))) {
        auto* chooser = items->findChild<QComboBox*>(QStringLiteral("cbItem"));
        auto* usedBy = items->findChild<QPushButton*>(QStringLiteral("cmdUsedBy"));
        if (chooser && usedBy) {
            // The index counts from 0, so this is the seventeenth entry. It is chosen before the
            // list is switched on.
            chooser->setCurrentIndex(16);
            usedBy->setChecked(true);
            ok = save(&desktop, folder, QStringLiteral("used-by")) && ok;
            usedBy->setChecked(false);
        }
        items->parentWidget()->close();
        settle();
    }
    // A table window: the battle actions, with the tree's More Tables open.
    if (auto* tree = desktop.treeWindow())
        tree->tree()->expandAll();
    desktop.openTable(QStringLiteral("battle_actions"));
    ok = save(&desktop, folder, QStringLiteral("table")) && ok;
    return ok ? 0 : 1;
}
