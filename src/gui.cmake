# The windows (Qt Widgets) and the executable.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)

set(CMAKE_AUTOMOC ON)

add_library(tervik_gui STATIC
    src/shell/user_prompts.h
    src/shell/image_events.h
    src/shell/record_editor.h
    src/shell/edit_marks.h
    src/shell/editor_support.h
    src/shell/editor_support.cpp
    src/shell/edit_marks.cpp
    src/shell/frm_changes.h
    src/shell/frm_history.h
    src/shell/frm_image_info.h
    src/shell/frm_image_info.cpp
    src/shell/frm_settings.h
    src/shell/frm_table.h
    src/shell/frm_table.cpp
    src/shell/frm_settings.cpp
    src/shell/emulator.h
    src/shell/emulator.cpp
    src/shell/desktop_patches.cpp
    src/shell/frm_history.cpp
    src/shell/frm_changes.cpp
    src/shell/user_prompts.cpp
    src/shell/game_text.h
    src/shell/game_text.cpp
    src/shell/shell_art.h
    src/shell/shell_art.cpp
    src/shell/frm_main.h
    src/shell/frm_main.cpp
    src/shell/frm_desktop.h
    src/shell/frm_desktop.cpp
    src/shell/editor_registry.cpp
    src/shell/form_widgets.h
    src/shell/form_widgets.cpp
    src/shell/value_list.h
    src/shell/value_list.cpp
    src/editors/enemies/frm_enemies.h
    src/editors/enemies/frm_enemies.cpp
    src/editors/items/frm_items.h
    src/editors/items/frm_items.cpp
    src/editors/stores/frm_store.h
    src/editors/stores/frm_store.cpp
    src/shell/used_by_panel.h
    src/shell/used_by_panel.cpp
    src/editors/encounters/encounter_support.h
    src/editors/encounters/encounter_support.cpp
    src/editors/encounters/frm_battle_group.h
    src/editors/encounters/frm_battle_group.cpp
    src/editors/encounters/frm_encounter_group.h
    src/editors/encounters/frm_encounter_group.cpp
    src/editors/encounters/frm_encounter_map.h
    src/editors/encounters/frm_encounter_map.cpp
    src/editors/psi/frm_psi_names.h
    src/editors/psi/frm_psi_names.cpp)
target_link_libraries(tervik_gui PUBLIC tervik_core Qt6::Widgets)
target_compile_definitions(tervik_gui PUBLIC QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)

add_executable(tervik src/app/main.cpp)
target_link_libraries(tervik PRIVATE tervik_gui)
target_compile_definitions(tervik PRIVATE TERVIK_VERSION="${PROJECT_VERSION}")

add_executable(tervik-screenshots tools/screenshots.cpp)
target_link_libraries(tervik-screenshots PRIVATE tervik_gui)
