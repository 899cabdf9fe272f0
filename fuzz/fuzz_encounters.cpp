// The encounter lists reader: any bytes in the member-list area, the encounter-group area, the
// battle group records and the encounter-group addresses of the sample image. No list is read
// past its area; an undamaged list plans in place within the bytes it owns; an export of the
// encounter data imports back without a change, in JSON and in CSV.
#include "core/compare/image_snapshot.h"
#include "core/encounters/encounter_changes.h"
#include "core/encounters/encounter_data.h"
#include "core/transfer/table_files.h"
#include "fuzz_support.h"

#include <algorithm>

namespace {

using namespace tervik;
using namespace tervik::encounters;

void checkWritesWithin(const Plan& plan, std::int64_t first, std::int64_t owned, int number)
{
    TERVIK_FUZZ_CHECK(plan.ok(), std::to_string(number) + ": " + plan.refusals.front());
    for (const PendingWrite& w : plan.step.writes) {
        const std::int64_t at = w.position.value() - 513;
        TERVIK_FUZZ_CHECK(at >= first &&
                              at + static_cast<std::int64_t>(w.bytes.size()) <= first + owned,
                          std::to_string(number));
    }
}

void run(std::span<const std::uint8_t> input)
{
    std::vector<Byte> game(fuzz::sampleImage().begin() + 512, fuzz::sampleImage().end());
    // The input fills the areas one after another, as far as it goes.
    std::size_t used = 0;
    for (const auto& [first, end] :
         {std::pair{kMemberArea, kMemberAreaEnd}, std::pair{kEncounterArea, kEncounterAreaEnd},
          std::pair{kBattleGroups, kBattleGroups + kBattleGroupCount * kBattleGroupSize},
          std::pair{kEncounterPointers, kEncounterPointers + 4 * kEncounterGroupCount}}) {
        const std::size_t n =
            std::min<std::size_t>(input.size() - used, static_cast<std::size_t>(end - first));
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(used), n,
                    game.begin() + static_cast<std::ptrdiff_t>(first));
        used += n;
    }
    const std::vector<MemberList> lists = readMemberLists(game);
    TERVIK_FUZZ_CHECK(lists.size() == kBattleGroupCount);
    for (const MemberList& l : lists) {
        if (!l.damage.empty())
            continue;
        TERVIK_FUZZ_CHECK(l.offset >= kMemberArea && l.offset + l.owned <= kMemberAreaEnd);
        const bool valid = std::all_of(l.members.begin(), l.members.end(), [](const Member& m) {
            return m.enemy >= 1 && m.enemy <= 230;
        });
        const Plan same = planMembers(lists, l.group, l.members);
        // A list that runs into the next one owns less than it holds: it is refused, never
        // written past what it owns.
        if (3 * static_cast<std::int64_t>(l.members.size()) + 1 > l.owned)
            TERVIK_FUZZ_CHECK(!same.ok() && same.step.writes.empty());
        else if (valid)
            checkWritesWithin(same, l.offset, l.owned, l.group);
    }
    const std::vector<EncounterGroup> groups = readEncounterGroups(game);
    TERVIK_FUZZ_CHECK(groups.size() == kEncounterGroupCount);
    for (const EncounterGroup& e : groups) {
        if (!e.damage.empty())
            continue;
        TERVIK_FUZZ_CHECK(e.offset >= kEncounterArea && e.offset + e.owned <= kEncounterAreaEnd);
        const bool valid =
            e.chance <= 100 && e.alternativeChance <= 100 &&
            std::all_of(e.listA.begin(), e.listA.end(),
                        [](const Weighted& w) { return w.group < kBattleGroupCount; }) &&
            std::all_of(e.listB.begin(), e.listB.end(),
                        [](const Weighted& w) { return w.group < kBattleGroupCount; });
        const std::int64_t needed =
            4 + 3 * static_cast<std::int64_t>((e.chance != 0 ? e.listA.size() : 0) +
                                              (e.alternativeChance != 0 ? e.listB.size() : 0));
        const Plan same = planEncounterGroup(groups, e);
        if (needed > e.owned)
            TERVIK_FUZZ_CHECK(!same.ok() && same.step.writes.empty());
        else if (valid)
            checkWritesWithin(same, e.offset, e.owned, e.number);
    }
    TERVIK_FUZZ_CHECK(encounterChanges(game, game, {}, {}).empty());

    const compare::ImageSnapshot image =
        compare::ImageSnapshot::fromGame(game, ImageLayout::CopierHeader, "fuzz.smc");
    // The lists it wrote (the map, which the input does not reach, is left to the unit tests:
    // its 20,480 cells would slow every run).
    const std::string json = transfer::exportJson(
        image, {}, {std::string(kMembersKey), std::string(kEncounterGroupsKey)});
    const transfer::ImportPlan back = transfer::planImport(image, json, transfer::Format::Json);
    TERVIK_FUZZ_CHECK(back.ok(), back.refusals.empty() ? std::string() : back.refusals.front());
    TERVIK_FUZZ_CHECK(back.step.writes.empty());
    for (const std::string& set : {std::string(kMembersKey), std::string(kEncounterGroupsKey)}) {
        const transfer::ImportPlan csv = transfer::planImport(
            image, transfer::exportSetCsv(image, set), transfer::Format::Csv, set);
        TERVIK_FUZZ_CHECK(csv.ok(),
                          set + ": " + (csv.refusals.empty() ? "" : csv.refusals.front()));
        TERVIK_FUZZ_CHECK(csv.step.writes.empty(), set);
    }
}

} // namespace

TERVIK_FUZZ_TARGET(run)
