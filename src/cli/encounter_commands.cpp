// tervik-cli encounters: where an enemy fights, from the image's encounter data.
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/image_access.h"
#include "core/encounters/encounter_data.h"
#include "core/encounters/map_picture.h"
#include "core/files/output_file.h"
#include "core/world/people_layer.h"

#include <nlohmann/json.hpp>

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

namespace tervik::cli {

// Answers where an enemy fights, as text or JSON, and draws the encounter map as a PNG. Both
// commands check their numbers before opening the image, read the encounter data from its game
// bytes, and use whereEnemy to go from an enemy to map cells. mapPicture also checks the output
// path before loading, and writes the file only after drawing and encoding have succeeded. The two
// add functions register the commands, each with a shared options object that its handler reads
// after parsing.
int encountersOf(const std::string& imagePath, int enemy, bool json, std::ostream& out,
                 std::ostream& err)
{
    if (enemy < 1 || enemy > 230) {
        err << "tervik-cli: --enemy takes an enemy from 1 to 230, not " << enemy << ".\n";
        return kExitRefused;
    }
    const auto image = loadImage(imagePath, err);
    if (!image)
        return kExitRefused;
    const std::span<const Byte> game(image->game());
    const std::vector<encounters::MemberList> lists = encounters::readMemberLists(game);
    const std::vector<encounters::EncounterGroup> groups = encounters::readEncounterGroups(game);
    const std::vector<std::uint16_t> map = encounters::readMap(game);
    // An empty result from a reader is taken to mean that the image is too short, so one missing
    // part refuses the whole command before any output.
    if (lists.empty() || groups.empty() || map.empty()) {
        err << "tervik-cli: " << imagePath << " ends before the encounter data.\n";
        return kExitRefused;
    }
    const auto& names = image->names().enemyNames();
    // The result narrows in steps: battle groups containing the enemy, encounter groups able to
    // start those, then cells. Each can be empty while the one before it is not, which the closing
    // messages tell apart.
    const encounters::Appearance where = encounters::whereEnemy(map, lists, groups, enemy);
    nlohmann::ordered_json document = {{"enemy", enemy},
                                       {"battle_groups", nlohmann::ordered_json::array()},
                                       {"encounter_groups", nlohmann::ordered_json::array()}};
    for (const encounters::Appearance::InGroup& in : where.battleGroups) {
        // in.group is an index into the lists passed to whereEnemy, so the lookup must use that
        // same vector.
        const encounters::MemberList& l = lists[static_cast<std::size_t>(in.group)];
        document["battle_groups"].push_back({{"group", in.group},
                                             {"count", in.count},
                                             {"members", encounters::groupWords(l, names)}});
        if (!json)
            out << "battle group " << encounters::groupWords(l, names) << "\n";
    }
    // The weight counts eighths and the chance is a percentage: weight 2 and chance 10 print as "2
    // in 8 of 10%". The list letter is wrapped in a string because the JSON library would store a
    // bare char as a number, and int{} makes the stream print numbers even for byte-sized types.
    for (const encounters::Appearance::Start& s : where.starts) {
        document["encounter_groups"].push_back({{"group", s.encounterGroup},
                                                {"list", std::string(1, s.list)},
                                                {"battle_group", s.battleGroup},
                                                {"weight", s.weight},
                                                {"chance", s.chance}});
        if (!json)
            out << "encounter group " << s.encounterGroup << " list " << s.list << ": battle group "
                << s.battleGroup << ", " << int{s.weight} << " in 8 of " << int{s.chance} << "%\n";
    }
    const auto cells = static_cast<int>(where.cells.size());
    document["map_cells"] = cells;
    // Each cell as [column, row] of the 128 x 160 map.
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    std::string listed;
    for (const int cell : where.cells) {
        // Cells are numbered row by row. With 128 columns, cell 300 is column 300 - 256 = 44 in
        // row 2, listed as " 44,2"; the leading space separates the entries.
        const int column = cell % encounters::kMapColumns;
        const int row = cell / encounters::kMapColumns;
        pairs.push_back({column, row});
        listed += " " + std::to_string(column) + "," + std::to_string(row);
    }
    document["cells"] = std::move(pairs);
    // Empty when the name list is too short or the name is blank, so the messages then show the
    // number alone. The size test guards the indexing that follows it.
    const std::string name = static_cast<std::size_t>(enemy) < names.size() &&
                                     !names[static_cast<std::size_t>(enemy)].empty()
                                 ? " (" + names[static_cast<std::size_t>(enemy)] + ")"
                                 : std::string();
    // The loops above have already printed the group lines in text mode, so this adds just the
    // closing line. Battle groups are tested before starts, because an enemy in no group also has
    // no starts and would otherwise get the wrong reason. The last case still covers zero cells,
    // and then drops the coordinate list.
    if (json) {
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else if (where.battleGroups.empty()) {
        out << "Enemy " << enemy << name
            << " is in no battle group: no encounter starts a battle with it.\n";
    } else if (where.starts.empty()) {
        out << "Enemy " << enemy << name
            << " is in battle groups that no encounter group can start (with a weight of 1 or "
               "more): it is met on no map cell.\n";
    } else {
        out << cells << (cells == 1 ? " map cell" : " map cells")
            << (cells == 0 ? "" : " (column,row):" + listed) << "\n";
    }
    // An enemy met nowhere is still a successful answer, so the status is 0.
    return kExitSame;
}

int mapPicture(const std::string& imagePath, const std::string& output, int enemy, int scale,
               bool force, std::ostream& out, std::ostream& err, bool npcs)
{
    // 0 stands for no enemy chosen and passes, giving a map without highlighting; other values
    // outside 1 to 230 are refused.
    if (enemy != 0 && (enemy < 1 || enemy > 230)) {
        err << "tervik-cli: --enemy takes an enemy from 1 to 230, not " << enemy << ".\n";
        return kExitRefused;
    }
    // The limit bounds the picture size: at 16 pixels a cell the 128 x 160 map is 2048 x 2560
    // pixels, at 4 it is 512 x 640.
    if (scale < 1 || scale > 16) {
        err << "tervik-cli: --scale takes 1 to 16 pixels a cell, not " << scale << ".\n";
        return kExitRefused;
    }
    // The image is named here as a path the output must not replace. The same rules go to
    // writeNewFile later, so the early check and the write judge the path alike.
    const files::OutputRules rules{force, {imagePath}};
    // Asked before loading and drawing, so that a path that cannot be used is refused without
    // doing that work.
    if (const std::string why = files::refusalToWrite(output, rules); !why.empty()) {
        err << "tervik-cli: could not write " << output << ": " << why
            << "; nothing was written.\n";
        return kExitRefused;
    }
    const auto image = loadImage(imagePath, err);
    if (!image)
        return kExitRefused;
    const std::span<const Byte> game(image->game());
    const std::vector<std::uint16_t> map = encounters::readMap(game);
    if (map.empty()) {
        err << "tervik-cli: " << imagePath << " ends before the encounter map.\n";
        return kExitRefused;
    }
    std::vector<int> highlighted;
    if (enemy != 0) {
        highlighted = encounters::whereEnemy(map, encounters::readMemberLists(game),
                                             encounters::readEncounterGroups(game), enemy)
                          .cells;
    }
    // A null pointer means no highlighting was asked for, while a pointer to an empty list means
    // the chosen enemy appears nowhere. Passing the list in both cases would lose that difference.
    encounters::MapPicture picture =
        encounters::drawMap(map, scale, enemy != 0 ? &highlighted : nullptr);
    // The people layer: each placement a marker.
    std::vector<world::Marker> placed;
    // Markers are drawn into the finished map, so this has to follow drawMap and come before
    // encoding. The list is declared outside the block because the closing message counts it.
    if (npcs) {
        placed = world::markers(game);
        world::drawMarkers(picture, placed);
    }
    // An empty why means success. The write is tried only if encoding left it empty, so a failed
    // encode does not reach the file, and both failures share one message.
    std::string why;
    const std::vector<Byte> png = encounters::encodePng(picture, why);
    if (why.empty())
        why = files::writeNewFile(output, png, rules);
    if (!why.empty()) {
        err << "tervik-cli: could not write " << output << ": " << why
            << "; nothing was written.\n";
        return kExitRefused;
    }
    out << "Wrote " << output << ": " << picture.width << " x " << picture.height
        << " pixels, 128 x 160 cells";
    if (enemy != 0)
        out << ", " << highlighted.size() << (highlighted.size() == 1 ? " cell" : " cells")
            << " where enemy " << enemy << " can appear";
    if (npcs)
        out << ", " << placed.size() << (placed.size() == 1 ? " placement" : " placements")
            << " of people and objects";
    out << ".\n";
    return kExitSame;
}

void addEncountersCommand(CLI::App& app, CommandSet& commands)
{
    struct Encounters
    {
        std::string image;
        int enemy = 0;
        bool json = false;
    };
    // Shared for the same reason as in the other commands: the parser writes through references
    // after this function returns, and the captured pointer keeps the target alive.
    const auto e = std::make_shared<Encounters>();
    CLI::App* encountersCommand = app.add_subcommand(
        "encounters", "where an enemy fights: its battle groups, encounter groups and map cells");
    encountersCommand->add_option("IMAGE", e->image, "the image")->required();
    // The parser only requires an integer here; the range is enforced in encountersOf, which also
    // covers direct callers.
    encountersCommand->add_option("--enemy", e->enemy, "the enemy, 1 to 230")->required();
    encountersCommand->add_flag("--json", e->json, "print one JSON document");
    encountersCommand->footer("Exit status: 0 listed, 2 refused.");
    commands.add(encountersCommand, [e](std::ostream& out, std::ostream& err) {
        return encountersOf(e->image, e->enemy, e->json, out, err);
    });
}

void addMapCommand(CLI::App& app, CommandSet& commands)
{
    struct Map
    {
        std::string image;
        std::string output;
        // Leaving out --enemy keeps this 0, which mapPicture reads as no highlighting.
        int enemy = 0;
        int scale = encounters::kDefaultMapScale;
        bool force = false;
        bool npcs = false;
    };
    const auto m = std::make_shared<Map>();
    CLI::App* mapCommand =
        app.add_subcommand("map", "the encounter map as a PNG picture, a colour per group");
    mapCommand->add_option("IMAGE", m->image, "the image")->required();
    mapCommand->add_option("--output", m->output, "the PNG file to write")->required();
    mapCommand->add_option("--enemy", m->enemy, "highlight where this enemy (1 to 230) appears");
    // The limits and the default are repeated as plain text, so they must be kept in step with the
    // check in mapPicture and with kDefaultMapScale.
    mapCommand->add_option("--scale", m->scale, "pixels a cell, 1 to 16 (4)");
    mapCommand->add_flag("--npcs", m->npcs,
                         "draw the people and objects where they stand (people white squares, "
                         "item boxes yellow diamonds, objects blue frames)");
    mapCommand->footer("Exit status: 0 written, 2 refused (nothing is written).");
    mapCommand->add_flag("--force", m->force,
                         "write over an existing file (never over IMAGE or a locked image)");
    // npcs follows the streams because it is the defaulted last parameter; force sits before them,
    // and as both are bool, swapping the two would still compile.
    commands.add(mapCommand, [m](std::ostream& out, std::ostream& err) {
        return mapPicture(m->image, m->output, m->enemy, m->scale, m->force, out, err, m->npcs);
    });
}

} // namespace tervik::cli
