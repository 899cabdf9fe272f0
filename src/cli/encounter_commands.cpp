// tervik-cli encounters: where an enemy fights, from the image's encounter data.
#include "cli/commands.h"
#include "cli/image_access.h"
#include "core/encounters/encounter_data.h"
#include "core/encounters/map_picture.h"
#include "core/files/output_file.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace tervik::cli {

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
    if (lists.empty() || groups.empty() || map.empty()) {
        err << "tervik-cli: " << imagePath << " ends before the encounter data.\n";
        return kExitRefused;
    }
    const auto& names = image->names().enemyNames();
    const encounters::Appearance where = encounters::whereEnemy(map, lists, groups, enemy);
    nlohmann::ordered_json document = {{"enemy", enemy},
                                       {"battle_groups", nlohmann::ordered_json::array()},
                                       {"encounter_groups", nlohmann::ordered_json::array()}};
    for (const encounters::Appearance::InGroup& in : where.battleGroups) {
        const encounters::MemberList& l = lists[static_cast<std::size_t>(in.group)];
        document["battle_groups"].push_back({{"group", in.group},
                                             {"count", in.count},
                                             {"members", encounters::groupWords(l, names)}});
        if (!json)
            out << "battle group " << encounters::groupWords(l, names) << "\n";
    }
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
    if (json)
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    else
        out << cells << (cells == 1 ? " map cell" : " map cells") << "\n";
    return kExitSame;
}

int mapPicture(const std::string& imagePath, const std::string& output, int enemy, int scale,
               bool force, std::ostream& out, std::ostream& err)
{
    if (enemy != 0 && (enemy < 1 || enemy > 230)) {
        err << "tervik-cli: --enemy takes an enemy from 1 to 230, not " << enemy << ".\n";
        return kExitRefused;
    }
    if (scale < 1 || scale > 16) {
        err << "tervik-cli: --scale takes 1 to 16 pixels a cell, not " << scale << ".\n";
        return kExitRefused;
    }
    const files::OutputRules rules{force, {imagePath}};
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
    const encounters::MapPicture picture =
        encounters::drawMap(map, scale, enemy != 0 ? &highlighted : nullptr);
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
    out << ".\n";
    return kExitSame;
}

} // namespace tervik::cli
