#pragma once

// How the encounter targets lay their input over the sample image's encounter data: raw bytes
// over the areas (a first byte that is even), or (odd) lists the game could hold, each written
// where the record before it ended with its end mark and its address, so that the whole lists,
// their plans and every bound of what a list owns are reached and not only the damaged ones.
// Each run puts back what the one before changed, instead of copying the image.
#include "core/encounters/encounter_data.h"
#include "fuzz_support.h"

#include <algorithm>
#include <iterator>

namespace tervik::fuzz {

using namespace tervik::encounters;

// The areas the input reaches, in the game image.
inline constexpr std::pair<std::int64_t, std::int64_t> kAreas[] = {
    {kMemberArea, kMemberAreaEnd},
    {kEncounterArea, kEncounterAreaEnd},
    {kBattleGroups, kBattleGroups + kBattleGroupCount* kBattleGroupSize},
    {kEncounterPointers, kEncounterPointers + 4 * kEncounterGroupCount},
};

// The sample's game image, kept from run to run; each run puts back the areas it changed.
inline std::vector<Byte>& game()
{
    static std::vector<Byte> bytes(fuzz::sampleImage().begin() + 512, fuzz::sampleImage().end());
    return bytes;
}

inline void restoreAreas()
{
    static const std::vector<Byte> original(fuzz::sampleImage().begin() + 512,
                                            fuzz::sampleImage().end());
    for (const auto& [first, end] : kAreas)
        std::copy(original.begin() + first, original.begin() + end, game().begin() + first);
}

// Reads the input a byte at a time; 0 once it runs dry.
class Bytes
{
public:
    explicit Bytes(std::span<const std::uint8_t> input) : m_input(input) {}
    Byte next() { return m_at < m_input.size() ? m_input[m_at++] : Byte{0}; }
    [[nodiscard]] bool left() const { return m_at < m_input.size(); }

private:
    std::span<const std::uint8_t> m_input;
    std::size_t m_at = 0;
};

inline void putAddress(std::vector<Byte>& g, std::int64_t at, std::int64_t offset)
{
    const auto address = static_cast<std::uint32_t>(offset + kCpuBase);
    for (int k = 0; k < 4; ++k)
        g[static_cast<std::size_t>(at + k)] = static_cast<Byte>(address >> (8 * k));
}

// What a run reached: the stretch of each area from its start, and the records and addresses.
struct Reached
{
    std::int64_t membersEnd = kMemberArea;
    std::int64_t encountersEnd = kEncounterArea;
    int records = 0;   // battle group records, from the first
    int addresses = 0; // encounter group addresses, from the first
};

// Lists as the game holds them, one after another from the start of each area: a few entries
// each (counts and enemies mostly in range, sometimes not), their end marks, weights that share
// out 8 (sometimes not), and each record's address pointing at it.
inline Reached writeLists(std::vector<Byte>& g, Bytes& in)
{
    Reached reached;
    std::int64_t at = kMemberArea;
    for (int group = 0; group < kBattleGroupCount && in.left(); ++group) {
        const int entries = in.next() % 5;
        if (at + 3 * entries + 1 > kMemberAreaEnd)
            break;
        putAddress(g, kBattleGroups + group * kBattleGroupSize, at);
        for (int e = 0; e < entries; ++e) {
            const Byte count = in.next();
            const Byte pick = in.next();
            const std::uint16_t enemy = pick < 230 ? pick + 1 : pick * 3u;
            g[static_cast<std::size_t>(at)] = count == 0xFF ? 1 : count;
            g[static_cast<std::size_t>(at + 1)] = static_cast<Byte>(enemy);
            g[static_cast<std::size_t>(at + 2)] = static_cast<Byte>(enemy >> 8);
            at += 3;
        }
        g[static_cast<std::size_t>(at++)] = kEndOfMembers;
        at += in.next() % 4; // room to grow into, sometimes
        reached.records = group + 1;
    }
    reached.membersEnd = std::min(at, kMemberAreaEnd);
    at = kEncounterArea;
    for (int group = 0; group < kEncounterGroupCount && in.left(); ++group) {
        const Byte flagLow = in.next();
        const Byte chance = in.next() % 104;
        const Byte alternative = in.next() % 104;
        std::vector<Byte> record = {flagLow, 0, chance, alternative};
        for (const Byte listChance : {chance, alternative}) {
            if (listChance == 0)
                continue;
            int left = 8;
            const int entries = 1 + in.next() % 4;
            for (int e = 0; e < entries; ++e) {
                const Byte share = in.next();
                const int weight =
                    e + 1 == entries ? left : std::min(left, static_cast<int>(share % 9));
                left -= weight;
                const std::uint16_t battleGroup = static_cast<std::uint16_t>(in.next() * 2u);
                record.push_back(static_cast<Byte>(share == 0xFF ? 9 : weight));
                record.push_back(static_cast<Byte>(battleGroup));
                record.push_back(static_cast<Byte>(battleGroup >> 8));
            }
        }
        if (at + static_cast<std::int64_t>(record.size()) > kEncounterAreaEnd)
            break;
        putAddress(g, kEncounterPointers + 4 * group, at);
        std::copy(record.begin(), record.end(), g.begin() + at);
        at += static_cast<std::int64_t>(record.size()) + in.next() % 4;
        reached.addresses = group + 1;
    }
    reached.encountersEnd = std::min(at, kEncounterAreaEnd);
    return reached;
}

// The sample's own encounter data, read once.
inline const std::vector<Byte>& sampleGame()
{
    static const std::vector<Byte> bytes(sampleImage().begin() + 512, sampleImage().end());
    return bytes;
}

// Lays the input over the areas, as its first byte says; what it reached.
inline Reached layInput(std::span<const std::uint8_t> input)
{
    restoreAreas();
    std::vector<Byte>& g = game();
    const bool asLists = !input.empty() && (input[0] & 1) != 0;
    if (!input.empty())
        input = input.subspan(1);
    Reached reached;
    if (asLists) {
        Bytes in(input);
        return writeLists(g, in);
    }
    // The input fills the areas one after another, as far as it goes.
    std::size_t used = 0;
    std::int64_t filled[std::size(kAreas)] = {};
    for (std::size_t k = 0; k < std::size(kAreas); ++k) {
        const auto& [first, end] = kAreas[k];
        const std::size_t n =
            std::min<std::size_t>(input.size() - used, static_cast<std::size_t>(end - first));
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(used), n,
                    g.begin() + static_cast<std::ptrdiff_t>(first));
        used += n;
        filled[k] = static_cast<std::int64_t>(n);
    }
    reached.membersEnd = kMemberArea + filled[0];
    reached.encountersEnd = kEncounterArea + filled[1];
    reached.records = static_cast<int>((filled[2] + kBattleGroupSize - 1) / kBattleGroupSize);
    reached.addresses = static_cast<int>((filled[3] + 3) / 4);
    return reached;
}

// The lists and groups the input changed: it reached their record or any byte they own, and
// they read otherwise than the sample's (a thorough run takes every one it reached). The others
// are the sample's, the same in every run.
struct Changed
{
    std::vector<MemberList> lists;      // all, as read
    std::vector<EncounterGroup> groups; // all, as read
    std::vector<int> listNumbers;       // the changed undamaged ones, ascending
    std::vector<int> groupNumbers;
};

inline Changed changedLists(const Reached& reached)
{
    static const std::vector<MemberList> sampleLists = readMemberLists(sampleGame());
    static const std::vector<EncounterGroup> sampleGroups = readEncounterGroups(sampleGame());
    const std::vector<Byte>& g = game();
    const auto changed = [&](std::int64_t offset, std::int64_t owned, std::int64_t areaStart,
                             std::int64_t areaEnd, bool recordReached, bool sameAsSample) {
        const bool reachedIt =
            recordReached ||
            (offset < areaEnd && offset + std::max<std::int64_t>(owned, 1) > areaStart);
        return reachedIt && (thorough() || !sameAsSample ||
                             !std::equal(g.begin() + offset, g.begin() + offset + owned,
                                         sampleGame().begin() + offset));
    };
    Changed c;
    c.lists = readMemberLists(g);
    c.groups = readEncounterGroups(g);
    TERVIK_FUZZ_CHECK(c.lists.size() == kBattleGroupCount);
    TERVIK_FUZZ_CHECK(c.groups.size() == kEncounterGroupCount);
    for (const MemberList& l : c.lists) {
        const MemberList& before = sampleLists[static_cast<std::size_t>(l.group)];
        if (l.damage.empty() &&
            changed(l.offset, l.owned, kMemberArea, reached.membersEnd, l.group < reached.records,
                    before.offset == l.offset && before.owned == l.owned && before.damage.empty()))
            c.listNumbers.push_back(l.group);
    }
    for (const EncounterGroup& e : c.groups) {
        const EncounterGroup& before = sampleGroups[static_cast<std::size_t>(e.number)];
        if (e.damage.empty() &&
            changed(e.offset, e.owned, kEncounterArea, reached.encountersEnd,
                    e.number < reached.addresses,
                    before.offset == e.offset && before.owned == e.owned && before.damage.empty()))
            c.groupNumbers.push_back(e.number);
    }
    return c;
}

} // namespace tervik::fuzz
