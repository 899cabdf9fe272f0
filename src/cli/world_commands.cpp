// tervik-cli npcs: the people and objects of the world, what every present box holds and where
// everyone stands.
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/image_access.h"

#include "core/tables/field.h"
#include "core/world/npc_placements.h"
#include "core/world/people_layer.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <ostream>

namespace tervik::cli {

namespace {

// These words are also the values of --type and the "type" of a JSON entry. listNpcs compares them
// as text, so a word changed here must change in the IsMember list of addNpcsCommand too.
const char* kindWord(world::NpcKind kind)
{
    switch (kind) {
    case world::NpcKind::Person:
        return "person";
    case world::NpcKind::ItemBox:
        return "box";
    case world::NpcKind::Object:
        return "object";
    // Leaves the switch for the shared return below, which also answers a value outside the
    // enumeration.
    case world::NpcKind::Other:
        break;
    }
    return "other";
}

} // namespace

// Walks the NPC records in number order and keeps those that pass every filter given. Each one is
// then printed as a line or gathered into a JSON list that is printed once at the end.
int listNpcs(const NpcOptions& o, std::ostream& out, std::ostream& err)
{
    const auto image = loadImage(o.image, err);
    if (!image)
        return kExitRefused;
    // The result is dereferenced at once, so "npc_config" has to remain the key of a table.
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    // Records and placements are separate data, and a short image may lack either one; both are
    // checked before any is read.
    if (!image->holds(npcs) || !world::holdsPlacements(image->game())) {
        err << "tervik-cli: " << o.image << " ends before the people and objects.\n";
        return kExitRefused;
    }
    if (o.area >= world::kAreaCount) {
        err << "tervik-cli: --area takes an area from 0 to " << world::kAreaCount - 1 << ", not "
            << o.area << ".\n";
        return kExitRefused;
    }
    // Where each NPC stands.
    std::map<int, std::vector<std::pair<int, world::Placement>>> placed;
    // The image keeps placements by area. This turns them round to NPC number, since one NPC may
    // stand in several areas and the loop below needs all its places together.
    for (const world::AreaList& l : world::readPlacements(image->game()))
        for (const world::Placement& p : l.placements)
            placed[p.npc].emplace_back(l.area, p);
    const tables::Field& contents = npcs.field("contents");
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::size_t shown = 0;
    for (int n = npcs.firstNumber; n <= npcs.lastNumber(); ++n) {
        const auto record = image->record(npcs, n);
        const auto kind = world::kindOf(image->game(), n);
        if (kind == world::NpcKind::Other)
            continue; // no person, box or object
        if (!o.type.empty() && o.type != kindWord(kind))
            continue;
        const bool box = kind == world::NpcKind::ItemBox;
        // Only a box has contents to read; for the others 0 is a filler. The item filter therefore
        // tests box as well: without it, --item 0 would list every person and object.
        const std::uint32_t holds = box ? contents.value(record) : 0;
        if (o.item >= 0 && (!box || holds != static_cast<std::uint32_t>(o.item)))
            continue;
        // find rather than operator[], which would add an empty entry for each NPC that is placed
        // nowhere.
        const auto where = placed.find(n);
        // A negative area means no filter. One placement in the area is enough to pass, and the
        // NPC is then listed with all its places, those in other areas included.
        if (o.area >= 0 && (where == placed.end() ||
                            std::none_of(where->second.begin(), where->second.end(),
                                         [&](const auto& p) { return p.first == o.area; })))
            continue;
        ++shown;
        if (o.json) {
            nlohmann::ordered_json entry = {{"npc", n}, {"type", kindWord(kind)}};
            for (const tables::Field* f : npcs.fieldsOf(record)) {
                // The entry already has "type" as a word; the record's own field of that key would
                // overwrite it.
                if (f->key == "type")
                    continue;
                if (f->kind == tables::FieldKind::Address)
                    entry[f->key] = f->text(record);
                else
                    entry[f->key] = f->value(record);
                // These kinds get a second key ending in "_text", so a script can read the number
                // and a person the label.
                if (f->kind == tables::FieldKind::ItemOrMoney || f->kind == tables::FieldKind::List)
                    entry[f->key + "_text"] = f->displayText(record, image->names());
            }
            // Set before the lookup, so an NPC without a place has an empty array and not a
            // missing key.
            entry["placements"] = nlohmann::ordered_json::array();
            if (where != placed.end())
                for (const auto& [area, p] : where->second) {
                    // The entry gives both the stored position and the point on the whole map. By
                    // the footer's rule area 39 is row 1, column 7, so its top left corner lies at
                    // 1792, 256.
                    const world::MapPoint at = world::mapPoint(area, p);
                    entry["placements"].push_back(
                        {{"area", area}, {"x", p.x}, {"y", p.y}, {"map_x", at.x}, {"map_y", at.y}});
                }
            list.push_back(std::move(entry));
            continue;
        }
        // "1407 Item box: Bread roll, sprite 195; area 39, 1,904 x 424"
        std::string appears = npcs.field("appearance").displayText(record, image->names());
        // Drops the number in front of a label: "3: after dark" becomes "after dark". A text
        // without ": " is kept whole.
        if (const auto colon = appears.find(": "); colon != std::string::npos)
            appears = appears.substr(colon + 2);
        out << n << " " << npcs.recordName(n, record, image->names()) << ", sprite "
            << npcs.field("sprite").value(record) << ", " << appears << " (flag "
            << npcs.field("event_flag").value(record) << ")";
        if (where == placed.end())
            out << "; placed nowhere";
        else
            for (const auto& [area, p] : where->second)
                out << "; " << world::whereWords(area, p);
        out << "\n";
    }
    if (o.json) {
        // One tab of indent for each level, with characters outside ASCII written as they are. The
        // replace handler puts a replacement character where a text is not valid UTF-8; the
        // default handler would throw.
        out << nlohmann::ordered_json{{"npcs", std::move(list)}}.dump(
                   1, '\t', false, nlohmann::json::error_handler_t::replace)
            << "\n";
        return kExitSame;
    }
    out << shown << (shown == 1 ? " NPC" : " NPCs") << ".\n";
    return kExitSame;
}

// The options sit behind a shared pointer because CLI11 writes them after this function returns;
// the lambda's copy keeps them alive until the command runs.
void addNpcsCommand(CLI::App& app, CommandSet& commands)
{
    const auto o = std::make_shared<NpcOptions>();
    CLI::App* npcsCommand = app.add_subcommand(
        "npcs", "the people and objects: what each is, what a present box holds, where it stands");
    npcsCommand->add_option("IMAGE", o->image, "the image")->required();
    npcsCommand->add_option("--type", o->type, "person, box or object")
        ->check(CLI::IsMember({"person", "box", "object"}));
    npcsCommand->add_option("--item", o->item, "only the boxes that hold this item (0-253)");
    npcsCommand->add_option("--area", o->area, "only those placed in this area (0-1279)");
    npcsCommand->add_flag("--json", o->json, "print one JSON document");
    npcsCommand->footer("An area is 256 x 256 pixels of the map, row x 32 + column; a position is "
                        "in map pixels. Exit status: 0 listed, 2 refused.");
    commands.add(npcsCommand,
                 [o](std::ostream& out, std::ostream& err) { return listNpcs(*o, out, err); });
}

} // namespace tervik::cli
