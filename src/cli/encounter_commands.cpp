// tervik-cli encounters: where an enemy fights, from the image's encounter data.
#include "cli/commands.h"
#include "cli/image_access.h"
#include "core/encounters/encounter_data.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <set>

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
    const auto& names = image->names().enemyNames();
    nlohmann::ordered_json document = {{"enemy", enemy},
                                       {"battle_groups", nlohmann::ordered_json::array()},
                                       {"encounter_groups", nlohmann::ordered_json::array()}};
    std::set<int> battleGroups;
    for (const encounters::MemberList& l : lists) {
        for (const encounters::Member& m : l.members) {
            if (m.enemy != enemy)
                continue;
            battleGroups.insert(l.group);
            document["battle_groups"].push_back({{"group", l.group},
                                                 {"count", m.count},
                                                 {"members", encounters::groupWords(l, names)}});
            if (!json)
                out << "battle group " << encounters::groupWords(l, names) << "\n";
            break;
        }
    }
    std::set<int> encounterGroups;
    for (const encounters::EncounterGroup& e : groups) {
        for (const auto& [list, chance, which] : {std::tuple{&e.listA, e.chance, "A"},
                                                  std::tuple{&e.listB, e.alternativeChance, "B"}}) {
            for (const encounters::Weighted& w : *list) {
                if (battleGroups.count(w.group) == 0)
                    continue;
                encounterGroups.insert(e.number);
                document["encounter_groups"].push_back({{"group", e.number},
                                                        {"list", which},
                                                        {"battle_group", w.group},
                                                        {"weight", w.weight},
                                                        {"chance", chance}});
                if (!json)
                    out << "encounter group " << e.number << " list " << which << ": battle group "
                        << w.group << ", " << int{w.weight} << " in 8 of " << int{chance} << "%\n";
            }
        }
    }
    int cells = 0;
    for (int row = 0; row < encounters::kMapRows; ++row) {
        for (int column = 0; column < encounters::kMapColumns; ++column) {
            const std::uint16_t cell = encounters::mapCell(game, column, row);
            cells += cell != 0 && encounterGroups.count(cell) != 0;
        }
    }
    document["map_cells"] = cells;
    if (json)
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    else
        out << cells << (cells == 1 ? " map cell" : " map cells") << "\n";
    return kExitSame;
}

} // namespace tervik::cli
