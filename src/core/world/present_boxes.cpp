/*
 * Lists the item boxes among the NPC records, with what each holds and where it stands.
 * presentBoxes first notes where NPCs are placed, then goes through the records, keeps those
 * kindOf calls an item box, and has contentsWords word the contents and nearestDestination name a
 * place close by. Records are read through recordIn, whose empty result ends the loops.
 */
#include "core/world/present_boxes.h"

#include "core/world/people_layer.h"

#include <limits>

namespace tervik::world {

namespace {

std::span<const Byte> recordIn(std::span<const Byte> game, const tables::TableDescription& t,
                               int number)
{
    const std::int64_t at = t.recordPosition(number).value() - 513;
    // The whole record must fit in the image, so a caller that gets a span that is not empty can
    // read any byte of it.
    if (at < 0 || at + t.recordSize > static_cast<std::int64_t>(game.size()))
        return {};
    return game.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(t.recordSize));
}

} // namespace

std::string nearestDestination(std::span<const Byte> game, MapPoint at)
{
    const tables::TableDescription* teleports = tables::findTable("psi_teleport");
    if (!teleports)
        return {};
    std::string best;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (int n = teleports->firstNumber; n <= teleports->lastNumber(); ++n) {
        const std::span<const Byte> record = recordIn(game, *teleports, n);
        if (record.empty())
            break;
        const std::string name = teleports->field("name").text(record);
        if (name.empty())
            continue; // record 0, and any other without a name
        // The arrival point is in 8-pixel tiles.
        const std::int64_t dx = std::int64_t{teleports->field("dest_x").value(record)} * 8 - at.x;
        const std::int64_t dy = std::int64_t{teleports->field("dest_y").value(record)} * 8 - at.y;
        // Squared distances order the same as real ones, so no root is needed. From 1904, 424, a
        // destination at tile 240, 50 is 16 and -24 pixels away: 256 + 576 = 832. On a tie the
        // earlier record stays.
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = name;
        }
    }
    return best;
}

std::string contentsWords(std::uint16_t contents, const tables::NameLists& names)
{
    // Money is tested first, since such values are amounts and not item numbers: kMoneyFrom itself
    // gives $0, and kMoneyFrom + 1500 gives $1,500.
    if (contents >= kMoneyFrom) {
        const std::string digits = std::to_string(contents - kMoneyFrom);
        std::string out = "$";
        for (std::size_t k = 0; k < digits.size(); ++k) {
            if (k > 0 && (digits.size() - k) % 3 == 0)
                out += ',';
            out += digits[k];
        }
        return out;
    }
    if (contents == 0)
        return "Nothing";
    const auto& items = names.itemBytes();
    // An item number past the names, or one whose name is empty, falls through to its plain
    // number.
    if (contents < items.size() && !items[contents].empty())
        return items[contents];
    return "item " + std::to_string(contents);
}

std::vector<PresentBox> presentBoxes(std::span<const Byte> game, const tables::NameLists& names)
{
    std::vector<PresentBox> boxes;
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    // Filled in one pass over the lists, so the loop below need not search them again for each
    // box. The area < 0 test keeps the first placement, by area and then by entry. The bound on
    // p.npc is needed because a list can hold any 16-bit number.
    std::vector<Found> firstPlace(static_cast<std::size_t>(npcs.count));
    if (holdsPlacements(game))
        for (const AreaList& l : readPlacements(game))
            for (const Placement& p : l.placements)
                if (p.npc < npcs.count && firstPlace[p.npc].area < 0)
                    firstPlace[p.npc] = Found{l.area, p};
    for (int n = npcs.firstNumber; n <= npcs.lastNumber(); ++n) {
        const std::span<const Byte> record = recordIn(game, npcs, n);
        if (record.empty())
            break;
        if (kindOf(game, n) != NpcKind::ItemBox)
            continue;
        PresentBox box;
        box.npc = n;
        // Two bytes, low byte first.
        box.contents =
            static_cast<std::uint16_t>(record[kContentsOffset] | record[kContentsOffset + 1] << 8);
        box.sprite = static_cast<int>(npcs.field("sprite").value(record));
        box.flag = static_cast<int>(npcs.field("event_flag").value(record));
        box.appearance = npcs.field("appearance").displayText(record, names);
        // Keeps what follows the first ": ", so "A: B" becomes "B"; a text without one stays
        // whole.
        if (const auto colon = box.appearance.find(": "); colon != std::string::npos)
            box.appearance = box.appearance.substr(colon + 2);
        box.holds = contentsWords(box.contents, names);
        const Found& found = firstPlace[static_cast<std::size_t>(n - npcs.firstNumber)];
        box.area = found.area;
        box.placement = found.placement;
        // An area of -1 has no map position, so it must not reach whereWords or mapPoint.
        if (found.area < 0) {
            box.where = "placed nowhere";
        } else {
            box.where = whereWords(found.area, found.placement);
            // With no named destination to be found, the text ends after the coordinates.
            if (const std::string near =
                    nearestDestination(game, mapPoint(found.area, found.placement));
                !near.empty())
                box.where += ", near " + near;
        }
        boxes.push_back(std::move(box));
    }
    return boxes;
}

} // namespace tervik::world
