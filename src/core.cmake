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
    ${PROJECT_SOURCE_DIR}/data/game_characters.txt)
set(TERVIK_LABEL_SOURCE ${PROJECT_BINARY_DIR}/generated/label_text.cpp)
add_custom_command(
    OUTPUT ${TERVIK_LABEL_SOURCE}
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${TERVIK_LABEL_SOURCE}" "-DINPUTS=${TERVIK_LABEL_FILES}"
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_labels.cmake
    DEPENDS ${TERVIK_LABEL_FILES} ${PROJECT_SOURCE_DIR}/cmake/embed_labels.cmake
    COMMENT "Building the label tables in"
    VERBATIM)

add_library(tervik_core STATIC
    src/shell/rom_position.h
    src/shell/rom_file.h
    src/shell/rom_file.cpp
    src/codec/md_main.h
    src/codec/md_main.cpp
    src/codec/ascii_control.h
    src/codec/ascii_control.cpp
    src/codec/field_input.h
    src/codec/field_input.cpp
    src/codec/record_bytes.h
    src/codec/record_bytes.cpp
    src/data/label_tables.h
    src/data/label_tables.cpp
    ${TERVIK_LABEL_SOURCE}
    src/editors/psi/psi_names.h
    src/editors/psi/psi_names.cpp
    src/editors/items/item_record.h
    src/editors/items/item_form.h
    src/editors/items/item_form.cpp
    src/editors/stores/store_table.h
    src/editors/stores/md_store.h
    src/editors/stores/md_store.cpp
    src/editors/enemies/enemy_record.h
    src/editors/enemies/enemy_lists.h
    src/editors/enemies/enemy_lists.cpp
    src/editors/enemies/enemy_pages.h
    src/editors/enemies/enemy_pages.cpp
    src/sample/sample_image.h
    src/sample/sample_image.cpp)
target_include_directories(tervik_core PUBLIC ${PROJECT_SOURCE_DIR}/src)

find_package(CLI11 CONFIG REQUIRED)
add_executable(tervik-sample tools/make_sample.cpp)
target_link_libraries(tervik-sample PRIVATE tervik_core CLI11::CLI11)
