/*
 * Splits the embedded texts into label tables and hands out references to them. Each accessor
 * passes its own text function to rowsOf, which makes a separate static table for it that lasts
 * until the program ends. MoreTablesJson alone returns its text whole.
 */
#include "core/data/label_tables.h"

#include <string_view>

namespace tervik {

namespace embedded {
std::string_view battle_actions();
std::string_view item_labels();
std::string_view store_names();
std::string_view battle_sprites();
std::string_view outside_pics();
std::string_view music();
std::string_view sample_enemy_names();
std::string_view sample_psi_names();
std::string_view game_characters();
std::string_view tables();
} // namespace embedded

namespace {

// One row per line; the last line's newline ends it rather than starting an empty row.
LabelTable splitRows(std::string_view text)
{
    // Blank lines inside the text stay as empty rows, since dropping one would shift the number of
    // each row after it: "a\n\nb\n" gives three rows, with b as row 2.
    LabelTable rows;
    while (!text.empty()) {
        const auto end = text.find('\n');
        rows.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return rows;
}

// Each table is split once, on first use.
template <std::string_view (*Text)()> const LabelTable& rowsOf()
{
    // The template argument gives each text its own static, and the language makes its first
    // initialisation happen once even with several threads.
    static const LabelTable rows = splitRows(Text());
    return rows;
}

} // namespace

const LabelTable& BattleActionLabels()
{
    return rowsOf<embedded::battle_actions>();
}
const LabelTable& ItemLabelList()
{
    return rowsOf<embedded::item_labels>();
}
const LabelTable& StoreNameList()
{
    return rowsOf<embedded::store_names>();
}
const LabelTable& BattleSpriteLabels()
{
    return rowsOf<embedded::battle_sprites>();
}
const LabelTable& OutsidePicLabels()
{
    return rowsOf<embedded::outside_pics>();
}
const LabelTable& MusicLabels()
{
    return rowsOf<embedded::music>();
}
const LabelTable& SampleEnemyNames()
{
    return rowsOf<embedded::sample_enemy_names>();
}
const LabelTable& SamplePsiNames()
{
    return rowsOf<embedded::sample_psi_names>();
}
std::string_view MoreTablesJson()
{
    return embedded::tables();
}

const LabelTable& GameCharacterLines()
{
    return rowsOf<embedded::game_characters>();
}

} // namespace tervik
