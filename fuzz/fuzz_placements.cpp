// The placements reader: any offsets in the placement table and any bytes in the lists' area of
// the sample image, and any NPC types, laid as the input says. No list is read past the lists'
// area or past what it owns; every list that is not damaged plans in place within the bytes it
// owns, one entry more than fits is refused, never written past; the markers are the
// placements; and the placements exported and imported back change nothing.
#include "core/compare/image_snapshot.h"
#include "core/encounters/encounter_files.h"
#include "core/encounters/map_picture.h"
#include "core/transfer/table_files.h"
#include "core/world/npc_placements.h"
#include "core/world/people_layer.h"
#include "core/world/present_boxes.h"
#include "fuzz_support.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

using namespace tervik;
using namespace tervik::world;

constexpr std::int64_t kNpcTable = 0x0F8985;
constexpr std::int64_t kNpcTableEnd = kNpcTable + 17 * kNpcCount;

std::vector<Byte>& game()
{
    static std::vector<Byte> bytes(fuzz::sampleImage().begin() + 512, fuzz::sampleImage().end());
    return bytes;
}

void restore()
{
    static const std::vector<Byte> original(fuzz::sampleImage().begin() + 512,
                                            fuzz::sampleImage().end());
    std::copy(original.begin() + kPlacementTable, original.begin() + kNpcTableEnd,
              game().begin() + kPlacementTable);
}

// The input: a count of offsets to set, each an area (two bytes) and a value (two bytes: with its
// top bit clear a place inside the lists' area, set the raw value, so that damage is reached as
// well as the lists), then NPC types (an NPC and its type, a count of them first), then the rest
// laid over the lists' area from its start.
void layInput(std::span<const std::uint8_t> input)
{
    restore();
    std::vector<Byte>& g = game();
    std::size_t at = 0;
    const auto next = [&]() -> Byte { return at < input.size() ? input[at++] : Byte{0}; };
    const int offsets = next() % 64;
    for (int k = 0; k < offsets; ++k) {
        const int area = (next() | next() << 8) % kAreaCount;
        const std::uint16_t raw = static_cast<std::uint16_t>(next() | next() << 8);
        const std::uint16_t value =
            raw & 0x8000 ? raw
                         : static_cast<std::uint16_t>(kListArea - kListBank +
                                                      raw % (kListAreaEnd - kListArea));
        g[static_cast<std::size_t>(kPlacementTable + 2 * area)] = static_cast<Byte>(value);
        g[static_cast<std::size_t>(kPlacementTable + 2 * area + 1)] = static_cast<Byte>(value >> 8);
    }
    const int types = next() % 32;
    for (int k = 0; k < types; ++k) {
        const int npc = (next() | next() << 8) % kNpcCount;
        g[static_cast<std::size_t>(kNpcTable + 17 * npc)] = next() % 5;
    }
    const std::size_t rest =
        std::min<std::size_t>(input.size() - std::min(at, input.size()),
                              static_cast<std::size_t>(kListAreaEnd - kListArea));
    std::copy(input.begin() + static_cast<std::ptrdiff_t>(std::min(at, input.size())),
              input.begin() + static_cast<std::ptrdiff_t>(std::min(at, input.size()) + rest),
              g.begin() + kListArea);
}

void checkWithin(const Plan& plan, const AreaList& l)
{
    for (const PendingWrite& w : plan.step.writes) {
        const std::int64_t first = w.position.value() - 513;
        TERVIK_FUZZ_CHECK(first >= l.offset && first + static_cast<std::int64_t>(w.bytes.size()) <=
                                                   l.offset + l.owned,
                          "area " + std::to_string(l.area));
    }
}

void run(std::span<const std::uint8_t> input)
{
    layInput(input);
    const std::vector<Byte>& g = game();
    const std::vector<AreaList> lists = readPlacements(g);
    TERVIK_FUZZ_CHECK(lists.size() == static_cast<std::size_t>(kAreaCount));
    std::size_t placed = 0;
    for (const AreaList& l : lists) {
        if (l.offset == 0) {
            TERVIK_FUZZ_CHECK(l.placements.empty() && l.owned == 0);
            continue;
        }
        TERVIK_FUZZ_CHECK(l.offset >= kListArea && l.offset + l.owned <= kListAreaEnd);
        if (!l.damage.empty()) {
            TERVIK_FUZZ_CHECK(l.placements.empty());
            TERVIK_FUZZ_CHECK(!planPlacements(lists, l.area, {}).ok());
            continue;
        }
        TERVIK_FUZZ_CHECK(2 + kEntrySize * static_cast<std::int64_t>(l.placements.size()) <=
                          l.owned);
        placed += l.placements.size();
        const bool valid = std::all_of(l.placements.begin(), l.placements.end(),
                                       [](const Placement& p) { return p.npc < kNpcCount; });
        const Plan same = planPlacements(lists, l.area, l.placements);
        TERVIK_FUZZ_CHECK(same.ok() == valid, "area " + std::to_string(l.area));
        checkWithin(same, l);
        // As many more as fill what it owns, then one past that.
        std::vector<Placement> grown = l.placements;
        const std::int64_t room = (l.owned - 2) / kEntrySize;
        grown.resize(static_cast<std::size_t>(room), Placement{1, 2, 3});
        const Plan full = planPlacements(lists, l.area, grown);
        TERVIK_FUZZ_CHECK(full.ok() == valid);
        checkWithin(full, l);
        grown.push_back(Placement{1, 2, 3});
        const Plan past = planPlacements(lists, l.area, grown);
        TERVIK_FUZZ_CHECK(!past.ok() && past.step.writes.empty());
    }
    const std::vector<Marker> all = markers(g);
    TERVIK_FUZZ_CHECK(all.size() == placed);
    if (!fuzz::sampled(input, 8))
        return;
    encounters::MapPicture picture =
        encounters::drawMap(encounters::readMap(g), 1 + input.size() % 4, nullptr);
    drawMarkers(picture, all);
    const auto image = compare::ImageSnapshot::fromGame(g, ImageLayout::CopierHeader, "fuzz.smc");
    (void)presentBoxes(g, image.names());
    // An export read back is no change, in JSON and in CSV.
    const nlohmann::ordered_json document = {
        {"tables", {{kPlacementsKey, encounters::setJson(g, kPlacementsKey)}}}};
    const transfer::ImportPlan json = transfer::planImport(
        image, document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
        transfer::Format::Json);
    TERVIK_FUZZ_CHECK(json.ok() && json.step.writes.empty(),
                      json.refusals.empty() ? std::string() : json.refusals.front());
    const transfer::ImportPlan csv = transfer::planImport(
        image, encounters::setCsv(g, kPlacementsKey), transfer::Format::Csv, kPlacementsKey);
    TERVIK_FUZZ_CHECK(csv.ok() && csv.step.writes.empty(),
                      csv.refusals.empty() ? std::string() : csv.refusals.front());
}

} // namespace

TERVIK_FUZZ_TARGET(run)
