# The core library: the image file, the codecs, the record layouts and the label tables.
# Plain C++20 and the standard library; nothing here knows of Qt.

set(TERVIK_LABEL_FILES
    ${PROJECT_SOURCE_DIR}/data/battle_actions.txt
    ${PROJECT_SOURCE_DIR}/data/item_labels.txt
    ${PROJECT_SOURCE_DIR}/data/store_names.txt
    ${PROJECT_SOURCE_DIR}/data/battle_sprites.txt
    ${PROJECT_SOURCE_DIR}/data/outside_pics.txt
    ${PROJECT_SOURCE_DIR}/data/music.txt
    ${PROJECT_SOURCE_DIR}/data/sample_enemy_names.txt
    ${PROJECT_SOURCE_DIR}/data/sample_psi_names.txt
    ${PROJECT_SOURCE_DIR}/data/game_characters.txt
    ${PROJECT_SOURCE_DIR}/data/tables.json)
set(TERVIK_LABEL_SOURCE ${PROJECT_BINARY_DIR}/generated/label_text.cpp)
add_custom_command(
    OUTPUT ${TERVIK_LABEL_SOURCE}
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${TERVIK_LABEL_SOURCE}" "-DINPUTS=${TERVIK_LABEL_FILES}"
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_labels.cmake
    DEPENDS ${TERVIK_LABEL_FILES} ${PROJECT_SOURCE_DIR}/cmake/embed_labels.cmake
    COMMENT "Building the label tables in"
    VERBATIM)

add_library(tervik_core STATIC
    src/core/image/rom_position.h
    src/core/image/rom_file.h
    src/core/image/rom_file.cpp
    src/core/image/checksum.h
    src/core/image/checksum.cpp
    src/core/image/image_facts.h
    src/core/image/image_facts.cpp
    src/core/codec/md_main.h
    src/core/codec/md_main.cpp
    src/core/codec/ascii_control.h
    src/core/codec/ascii_control.cpp
    src/core/codec/field_input.h
    src/core/codec/field_input.cpp
    src/core/codec/record_bytes.h
    src/core/codec/record_bytes.cpp
    src/core/codec/csv_table.h
    src/core/codec/csv_table.cpp
    src/core/codec/json_nesting.h
    src/core/codec/json_nesting.cpp
    src/core/files/input_file.h
    src/core/files/input_file.cpp
    src/core/files/output_file.h
    src/core/files/output_file.cpp
    src/core/data/label_tables.h
    src/core/data/label_tables.cpp
    ${TERVIK_LABEL_SOURCE}
    src/core/tables/field.h
    src/core/tables/field.cpp
    src/core/tables/field_builders.h
    src/core/tables/enemies/enemy_table.cpp
    src/core/tables/items/item_table.cpp
    src/core/tables/stores/store_description.cpp
    src/core/tables/psi/psi_description.cpp
    src/core/tables/more_tables.cpp
    src/core/tables/psi/psi_names.h
    src/core/tables/psi/psi_names.cpp
    src/core/tables/items/item_record.h
    src/core/tables/items/item_form.h
    src/core/tables/items/item_form.cpp
    src/core/tables/stores/store_table.h
    src/core/tables/stores/md_store.h
    src/core/tables/stores/md_store.cpp
    src/core/tables/enemies/enemy_record.h
    src/core/tables/enemies/enemy_lists.h
    src/core/tables/enemies/enemy_lists.cpp
    src/core/tables/enemies/enemy_pages.h
    src/core/tables/enemies/enemy_pages.cpp
    src/core/compare/image_snapshot.h
    src/core/compare/image_snapshot.cpp
    src/core/compare/image_diff.h
    src/core/compare/image_diff.cpp
    src/core/history/history_file.h
    src/core/history/history_file.cpp
    src/core/world/npc_placements.h
    src/core/world/npc_placements.cpp
    src/core/world/placement_files.h
    src/core/world/placement_files.cpp
    src/core/world/people_layer.h
    src/core/world/people_layer.cpp
    src/core/world/present_boxes.h
    src/core/world/present_boxes.cpp
    src/core/merge/three_way_merge.h
    src/core/merge/three_way_merge.cpp
    src/core/merge/merge_inputs.h
    src/core/merge/merge_inputs.cpp
    src/core/history/image_history.h
    src/core/history/image_history.cpp
    src/core/history/image_history_parts.h
    src/core/history/history_recovery.cpp
    src/core/history/history_undo.cpp
    src/core/history/step_words.h
    src/core/history/step_words.cpp
    src/core/transfer/table_files.h
    src/core/transfer/table_files.cpp
    src/core/encounters/encounter_data.h
    src/core/encounters/encounter_data.cpp
    src/core/encounters/encounter_changes.h
    src/core/encounters/encounter_changes.cpp
    src/core/encounters/encounter_files.h
    src/core/encounters/encounter_files.cpp
    src/core/encounters/map_picture.h
    src/core/encounters/map_picture.cpp
    src/core/links/link_index.h
    src/core/links/link_index.cpp
    src/core/patch/patch_formats.h
    src/core/patch/patch_formats.cpp
    src/core/patch/patch_plan.h
    src/core/patch/patch_plan.cpp
    src/core/sample/sample_image.h
    src/core/sample/sample_image.cpp)
target_include_directories(tervik_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
# zlib's CRC-32 checks each line of the history; libcsv reads table files, nlohmann-json writes
# and reads the JSON ones.
find_package(ZLIB REQUIRED)
# libpng writes the encounter map as a picture.
find_package(PNG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_library(TERVIK_CSV_LIBRARY csv REQUIRED)
find_path(TERVIK_CSV_INCLUDE csv.h REQUIRED)
target_include_directories(tervik_core PRIVATE ${TERVIK_CSV_INCLUDE})
target_link_libraries(tervik_core PRIVATE ZLIB::ZLIB PNG::PNG ${TERVIK_CSV_LIBRARY}
                      nlohmann_json::nlohmann_json)

find_package(CLI11 CONFIG REQUIRED)
add_executable(tervik-sample tools/make_sample.cpp)
target_link_libraries(tervik-sample PRIVATE tervik_core CLI11::CLI11)

# The command-line program: the core and nothing of Qt.
add_library(tervik_cli_commands STATIC src/cli/commands.h src/cli/command_set.h src/cli/parser.cpp
    src/cli/diff_commands.cpp src/cli/table_commands.cpp src/cli/merge_commands.cpp
    src/cli/world_commands.cpp
    src/cli/image_access.h src/cli/image_access.cpp src/cli/history_commands.cpp
    src/cli/image_commands.cpp src/cli/patch_commands.cpp src/cli/encounter_commands.cpp
    src/cli/link_commands.cpp)
target_compile_definitions(tervik_cli_commands PRIVATE TERVIK_VERSION="${PROJECT_VERSION}")
target_link_libraries(tervik_cli_commands PUBLIC tervik_core PRIVATE CLI11::CLI11
                      nlohmann_json::nlohmann_json)
add_executable(tervik-cli src/cli/main.cpp)
target_link_libraries(tervik-cli PRIVATE tervik_cli_commands)
