# The windows (Qt Widgets) and the executable.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)

set(CMAKE_AUTOMOC ON)

add_library(tervik_gui STATIC
    # What the windows share of the open image: its events and links, the program's settings.
    src/session/image_events.h
    src/session/program_settings.h
    src/session/program_settings.cpp
    src/session/settings_store.h
    src/session/settings_store.cpp
    # The questions put to the user; the tests put a fake in their place.
    src/prompts/user_prompts.h
    src/prompts/user_prompts.cpp
    # The widget helpers and what every editor window is made of.
    src/widgets/record_editor.h
    src/widgets/window_roles.h
    src/widgets/edit_marks.h
    src/widgets/edit_marks.cpp
    src/widgets/editor_support.h
    src/widgets/editor_support.cpp
    src/widgets/editor_skeleton.h
    src/widgets/editor_skeleton.cpp
    src/widgets/form_widgets.h
    src/widgets/form_widgets.cpp
    src/widgets/value_list.h
    src/widgets/value_list.cpp
    src/widgets/used_by_panel.h
    src/widgets/used_by_panel.cpp
    src/widgets/game_text.h
    src/widgets/game_text.cpp
    src/widgets/art.h
    src/widgets/art.cpp
    # The generic windows.
    src/windows/combine/frm_combine.h
    src/windows/combine/frm_combine.cpp
    src/windows/changes/frm_changes.h
    src/windows/changes/frm_changes.cpp
    src/windows/history/frm_history.h
    src/windows/history/frm_history.cpp
    src/windows/image_info/frm_image_info.h
    src/windows/image_info/frm_image_info.cpp
    src/windows/settings/frm_settings.h
    src/windows/settings/frm_settings.cpp
    src/windows/table/frm_table.h
    src/windows/table/frm_table.cpp
    # The editors, a folder each.
    src/editors/enemies/frm_enemies.h
    src/editors/enemies/frm_enemies.cpp
    src/editors/items/frm_items.h
    src/editors/items/frm_items.cpp
    src/editors/stores/frm_store.h
    src/editors/stores/frm_store.cpp
    src/editors/psi/frm_psi_names.h
    src/editors/psi/frm_psi_names.cpp
    src/editors/encounters/encounter_support.h
    src/editors/encounters/encounter_support.cpp
    src/editors/encounters/frm_battle_group.h
    src/editors/encounters/frm_battle_group.cpp
    src/editors/encounters/frm_encounter_group.h
    src/editors/encounters/frm_encounter_group.cpp
    src/editors/encounters/frm_encounter_map.h
    src/editors/encounters/frm_encounter_map.cpp
    src/editors/world/frm_present_boxes.h
    src/editors/world/frm_present_boxes.cpp
    # The desktop: the frame, the tree window, the menus' controllers.
    src/desktop/frm_main.h
    src/desktop/frm_main.cpp
    src/desktop/editor_catalog.h
    src/desktop/desktop_session.h
    src/desktop/desktop_session.cpp
    src/desktop/desktop_context.h
    src/desktop/window_places.h
    src/desktop/window_places.cpp
    src/desktop/editor_windows.h
    src/desktop/editor_windows.cpp
    src/desktop/image_life.h
    src/desktop/image_life.cpp
    src/desktop/history_controller.h
    src/desktop/history_controller.cpp
    src/desktop/table_files_controller.h
    src/desktop/table_files_controller.cpp
    src/desktop/patch_controller.h
    src/desktop/patch_controller.cpp
    src/desktop/image_facts_controller.h
    src/desktop/image_facts_controller.cpp
    src/desktop/combine_controller.h
    src/desktop/combine_controller.cpp
    src/desktop/comparison_controller.h
    src/desktop/comparison_controller.cpp
    src/desktop/emulator.h
    src/desktop/emulator.cpp
    src/desktop/emulator_controller.h
    src/desktop/emulator_controller.cpp
    src/desktop/picture_controller.h
    src/desktop/picture_controller.cpp
    src/desktop/frm_desktop.h
    src/desktop/frm_desktop.cpp
    # Which window opens which table: the one place that knows every editor.
    src/app/editor_registry.cpp)
target_link_libraries(tervik_gui PUBLIC tervik_core Qt6::Widgets)
target_compile_definitions(tervik_gui PUBLIC QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)

add_executable(tervik src/app/main.cpp)
target_link_libraries(tervik PRIVATE tervik_gui)
target_compile_definitions(tervik PRIVATE TERVIK_VERSION="${PROJECT_VERSION}")

add_executable(tervik-screenshots tools/screenshots.cpp)
target_link_libraries(tervik-screenshots PRIVATE tervik_gui)
