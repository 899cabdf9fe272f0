// The encounter lists reader: any bytes in the member-list area, the encounter-group area, the
// battle group records and the encounter-group addresses of the sample image, laid out as
// fuzz_encounter_input.h says. No list is read past its area; every list the input changed that
// is not damaged plans in place within the bytes it owns, and one that holds more than it owns
// is refused, never written past.
#include "fuzz_encounter_input.h"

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
    const fuzz::Changed c = fuzz::changedLists(fuzz::layInput(input));
    for (const int number : c.listNumbers) {
        const MemberList& l = c.lists[static_cast<std::size_t>(number)];
        TERVIK_FUZZ_CHECK(l.offset >= kMemberArea && l.offset + l.owned <= kMemberAreaEnd);
        // What the plans take: at least one enemy, each from 1 to 230 (the counts the image
        // holds stay as they are).
        const bool valid = !l.members.empty() &&
                           std::all_of(l.members.begin(), l.members.end(), [](const Member& m) {
                               return m.enemy >= 1 && m.enemy <= 230;
                           });
        // A list that runs into the next one owns less than it holds: it is refused, never
        // written past what it owns. (A list of enemies out of range is refused entry by entry:
        // nothing to check of its writes.)
        const bool overlong = 3 * static_cast<std::int64_t>(l.members.size()) + 1 > l.owned;
        if (!overlong && !valid)
            continue;
        // Just more entries than it owns room for, not all it holds: a list that runs on
        // through the area would make a refusal of every entry of every such list.
        const std::vector<Member> members =
            overlong ? std::vector<Member>(
                           l.members.begin(),
                           l.members.begin() +
                               static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                   l.members.size(), static_cast<std::size_t>(l.owned / 3 + 1))))
                     : l.members;
        const Plan same = planMembers(c.lists, l.group, members);
        if (overlong)
            TERVIK_FUZZ_CHECK(!same.ok() && same.step.writes.empty());
        else
            checkWritesWithin(same, l.offset, l.owned, l.group);
    }
    for (const int number : c.groupNumbers) {
        const EncounterGroup& e = c.groups[static_cast<std::size_t>(number)];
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
        if (needed <= e.owned && !valid)
            continue;
        const Plan same = planEncounterGroup(c.groups, e);
        if (needed > e.owned)
            TERVIK_FUZZ_CHECK(!same.ok() && same.step.writes.empty());
        else
            checkWritesWithin(same, e.offset, e.owned, e.number);
    }
}

} // namespace

TERVIK_FUZZ_TARGET(run)
