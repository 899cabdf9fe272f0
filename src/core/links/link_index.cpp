/*
 * Keeps a two-way map between the places in a game image that point at a record and the records
 * they point at, and puts the answers into words. build derives every link through a Reader and
 * has to run first; update then derives again what the written runs overlap and leaves the rest.
 * Both use the derive methods, which decode bytes and hand each link to set, so that m_targetOf
 * and m_usersOf stay mirror images. Users and targets are packed 64-bit keys, which the queries
 * unpack into Use and Link. The text helpers at the end work from a Use.
 */
#include "core/links/link_index.h"

#include "core/encounters/encounter_changes.h"
#include "core/encounters/encounter_data.h"
#include "core/world/npc_placements.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace tervik::links {

namespace {

using tables::TableDescription;

// The largest 16-bit value, so it sorts after the real field places of the same record.
constexpr std::uint64_t kRecordField = 0xFFFF; // a whole record belongs to another's

// The users' and targets' tables: every table, then the sets of the encounter data.
const std::vector<std::string>& tableKeys()
{
    // A key's position here is its table id in the packed keys, and also the order in which usesOf
    // reports. The list is built once, on first use.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const TableDescription* t : tables::allTables())
            k.push_back(t->key);
        k.push_back(encounters::kMembersKey);
        k.push_back(encounters::kEncounterGroupsKey);
        k.push_back(encounters::kMapKey);
        k.push_back(world::kPlacementsKey);
        return k;
    }();
    return keys;
}

// The four sets follow the tables in the order tableKeys pushes them: with 20 tables, members are
// id 20, groups 21, the map 22 and placements 23. These offsets and that order have to change
// together, or uses come out under the wrong key.
std::size_t tableCount()
{
    return tables::allTables().size();
}
std::size_t membersId()
{
    return tableCount();
}
std::size_t groupsId()
{
    return tableCount() + 1;
}
std::size_t mapId()
{
    return tableCount() + 2;
}
std::size_t placementsId()
{
    return tableCount() + 3;
}

// Gives nullopt for a key that is neither a table nor one of the four sets; set then drops the
// link, and usesOf answers with no uses.
std::optional<std::size_t> idOf(const std::string& key)
{
    const auto& keys = tableKeys();
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - keys.begin());
}

// Table 2, record 31, field 5 becomes 0x00020000001F0005. Comparing keys as integers therefore
// compares table, then number, then field, which usesOf relies on. The cast through uint32_t keeps
// the sign bits of a negative number out of the table id. The field isn't masked, so it has to fit
// in 16 bits. Targets are packed with field 0.
std::uint64_t pack(std::size_t table, int number, std::uint64_t field)
{
    return static_cast<std::uint64_t>(table) << 48 |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(number)) & 0xFFFFFFFFu) << 16 |
           field;
}
std::size_t tableOf(std::uint64_t key)
{
    return static_cast<std::size_t>(key >> 48);
}
int numberOf(std::uint64_t key)
{
    return static_cast<int>((key >> 16) & 0xFFFFFFFFu);
}
std::uint64_t fieldOf(std::uint64_t key)
{
    return key & 0xFFFF;
}

// Lets build and update pass over tables that can't yield a link, without reading their bytes. A
// table with no linking field still counts if recordOf is set, because each of its records then
// links to the record of the same number.
bool linksAnything(const TableDescription& t)
{
    const std::vector<const tables::Field*> fields = t.allFields();
    return !t.recordOf.empty() ||
           std::any_of(fields.begin(), fields.end(),
                       [](const tables::Field* f) { return static_cast<bool>(f->link); });
}

// The four sets have ids past the end of allTables(), and kRecordField is no real field place, so
// both have to be dealt with before the lookup at the end. Members and encounter-group entries
// lose their place in the list here, so several can share one text, which usesOf merges;
// placements keep theirs, counted from 1.
std::string fieldWords(std::uint64_t user)
{
    const std::size_t table = tableOf(user);
    const std::uint64_t field = fieldOf(user);
    if (table == membersId())
        return "members";
    // deriveEncounters numbers list B from 256, so field 3 is list A's fourth entry and field 259
    // list B's fourth.
    if (table == groupsId())
        return field < 256 ? "list A" : "list B";
    if (table == mapId())
        return "cell";
    if (table == placementsId())
        return "placement " + std::to_string(field + 1);
    if (field == kRecordField)
        return "record";
    return tables::allTables()[table]->allFields()[static_cast<std::size_t>(field)]->key;
}

} // namespace

// The lambda holds a view, not a copy, so the image bytes have to outlive the reader.
LinkIndex::Reader LinkIndex::readerOf(std::span<const Byte> game)
{
    return [game](RomPosition first, std::span<Byte> bytes) {
        // Position 513 is offset 0, so position 520 reads from offset 7, and a position inside the
        // copier header gives a negative offset, which is refused.
        const std::int64_t at = first.value() - 513;
        if (at < 0 ||
            at + static_cast<std::int64_t>(bytes.size()) > static_cast<std::int64_t>(game.size()))
            return false;
        std::memcpy(bytes.data(), game.data() + at, bytes.size());
        return true;
    };
}

// Holds a reference, so the RomFile has to outlive the reader.
LinkIndex::Reader LinkIndex::readerOf(const RomFile& rom)
{
    return [&rom](RomPosition first, std::span<Byte> bytes) { return rom.read(first, bytes).ok(); };
}

// Gathered once: the names the encounter and placement code links to, plus the tables named by a
// field's refersTo or a table's recordOf. A target named by neither has to be listed by hand, or
// unused gives an empty list for it.
bool LinkIndex::isTarget(const std::string& table)
{
    static const std::set<std::string> targets = [] {
        std::set<std::string> t = {"enemies", "battle_entries", encounters::kEncounterGroupsKey,
                                   "npc_config"};
        for (const TableDescription* d : tables::allTables()) {
            for (const tables::Field* f : d->allFields()) {
                if (!f->refersTo.empty())
                    t.insert(f->refersTo);
            }
            if (!d->recordOf.empty())
                t.insert(d->recordOf);
        }
        t.insert("items"); // an argument's item
        return t;
    }();
    return targets.count(table) != 0;
}

// Replaces the user's link, or removes it when target is empty. A user has at most one target, a
// target any number of users. The old link leaves both maps first, so setting the same link twice
// still gives one entry, and a target that loses its last user loses its entry in m_usersOf too.
void LinkIndex::set(std::uint64_t user, std::optional<Link> target)
{
    const auto old = m_targetOf.find(user);
    if (old != m_targetOf.end()) {
        std::vector<std::uint64_t>& users = m_usersOf[old->second];
        users.erase(std::remove(users.begin(), users.end(), user), users.end());
        if (users.empty())
            m_usersOf.erase(old->second);
        m_targetOf.erase(old);
    }
    if (!target)
        return;
    const std::optional<std::size_t> id = idOf(target->table);
    if (!id)
        return;
    const std::uint64_t key = pack(*id, target->number, 0);
    m_targetOf.emplace(user, key);
    m_usersOf[key].push_back(user);
}

void LinkIndex::clearUsersOf(std::size_t userTable)
{
    // The users are collected first because set erases from m_targetOf, which would invalidate the
    // iterator of a loop running over it.
    std::vector<std::uint64_t> users;
    for (const auto& [user, target] : m_targetOf) {
        if (tableOf(user) == userTable)
            users.push_back(user);
    }
    for (const std::uint64_t user : users)
        set(user, std::nullopt);
}

// Replaces the links of records first to last, both included, with one read; first must not be
// above last. If the read fails, the links stay as they were.
void LinkIndex::deriveRecords(const Reader& read, std::size_t table, int first, int last)
{
    const TableDescription& t = *tables::allTables()[table];
    const auto size = static_cast<std::size_t>(t.recordSize);
    std::vector<Byte> bytes(size * static_cast<std::size_t>(last - first + 1));
    if (!read(t.recordPosition(first), bytes))
        return;
    // Every field a record can have, by its place among them; a variant's only where the
    // record chooses it (an item box's contents, not a person's).
    const std::vector<const tables::Field*> fields = t.allFields();
    for (int number = first; number <= last; ++number) {
        const std::span<const Byte> record(
            bytes.data() + size * static_cast<std::size_t>(number - first), size);
        // A linking field is set even when it holds nothing, so a link that a write has removed
        // goes away as well. The place f is what fieldWords later looks up in allFields().
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (fields[f]->link)
                set(pack(table, number, f),
                    t.describes(*fields[f], record) ? fields[f]->link(record) : std::nullopt);
        }
        if (!t.recordOf.empty())
            set(pack(table, number, kRecordField), Link{t.recordOf, number});
    }
}

void LinkIndex::deriveEncounters(const Reader& read, bool lists, bool map,
                                 const std::vector<Run>& runs)
{
    using namespace encounters;
    // The member lists and encounter groups are derived as a whole, whatever the runs are; the
    // runs narrow the map part alone.
    if (lists) {
        // The encounter-group addresses come first of all it reads.
        const auto first = static_cast<std::size_t>(kEncounterPointers);
        // The buffer starts at game offset 0, so the decoders can work with offsets into the
        // image; the bytes before the addresses stay zero.
        std::vector<Byte> game(static_cast<std::size_t>(kEncounterDataEnd), 0);
        if (!read(RomPosition(static_cast<std::int32_t>(513 + first)),
                  std::span<Byte>(game).subspan(first)))
            return;
        // Cleared after the read, so a failed read keeps the old links. Cleared as a whole because
        // a list may have become shorter, and setting just the entries found would leave the links
        // of those that are gone.
        clearUsersOf(membersId());
        clearUsersOf(groupsId());
        for (const MemberList& l : readMemberLists(game)) {
            // A list marked as damaged gives no uses, and neither does a member whose enemy is 0.
            if (!l.damage.empty())
                continue;
            for (std::size_t k = 0; k < l.members.size(); ++k) {
                if (l.members[k].enemy != 0)
                    set(pack(membersId(), l.group, k), Link{"enemies", l.members[k].enemy});
            }
        }
        for (const EncounterGroup& e : readEncounterGroups(game)) {
            if (!e.damage.empty())
                continue;
            // A list whose chance is 0 gives no uses even if it has entries, so a battle group
            // that appears nowhere else counts as unused.
            for (std::size_t k = 0; e.chance != 0 && k < e.listA.size(); ++k)
                set(pack(groupsId(), e.number, k), Link{"battle_entries", e.listA[k].group});
            for (std::size_t k = 0; e.alternativeChance != 0 && k < e.listB.size(); ++k)
                set(pack(groupsId(), e.number, 256 + k), Link{"battle_entries", e.listB[k].group});
        }
    }
    if (!map)
        return;
    // The cells the runs reach, or all of them.
    const int cells = kMapColumns * kMapRows;
    int from = 0;
    int to = cells - 1;
    // Starts from an empty span and widens it over each run. It stays one span, so cells between
    // two distant runs are derived again too. With no runs, as from build, all cells are read.
    if (!runs.empty()) {
        from = cells;
        to = -1;
        for (const Run& r : runs) {
            // The run's first and last byte, counted from the start of the map. A cell takes two
            // bytes, so a run over map bytes 5 and 6 reaches cells 2 and 3. Runs wholly outside
            // the map are passed over, others are clamped to it.
            const std::int64_t a = r.first.value() - 513 - kEncounterMap;
            const std::int64_t b = a + r.length - 1;
            if (b < 0 || a >= 2 * cells)
                continue;
            from = std::min<int>(from, static_cast<int>(std::max<std::int64_t>(a, 0) / 2));
            to = std::max<int>(to, static_cast<int>(std::min<std::int64_t>(b, 2 * cells - 1) / 2));
        }
        if (to < from)
            return;
    }
    std::vector<Byte> bytes(2 * static_cast<std::size_t>(to - from + 1));
    if (!read(RomPosition(static_cast<std::int32_t>(513 + kEncounterMap + 2 * from)), bytes))
        return;
    for (int cell = from; cell <= to; ++cell) {
        const auto k = 2 * static_cast<std::size_t>(cell - from);
        // Low byte first: bytes 2 and 1 give group 258. Group 0 means no group and removes the
        // cell's link.
        const int group = bytes[k] | bytes[k + 1] << 8;
        set(pack(mapId(), cell, 0),
            group == 0 ? std::nullopt : std::optional(Link{kEncounterGroupsKey, group}));
    }
}

// Works like the list part of deriveEncounters: a buffer that starts at offset 0, the read before
// the clear, damaged lists left out. A placement's key is its area and its place in that area's
// list.
void LinkIndex::derivePlacements(const Reader& read)
{
    using namespace world;
    std::vector<Byte> game(static_cast<std::size_t>(kListAreaEnd), 0);
    const auto first = static_cast<std::size_t>(kPlacementTable);
    if (!read(RomPosition(static_cast<std::int32_t>(513 + first)),
              std::span<Byte>(game).subspan(first)))
        return;
    clearUsersOf(placementsId());
    for (const AreaList& l : readPlacements(game)) {
        if (!l.damage.empty())
            continue;
        for (std::size_t k = 0; k < l.placements.size(); ++k)
            set(pack(placementsId(), l.area, k), Link{"npc_config", l.placements[k].npc});
    }
}

// Starts from empty maps, so an index can be built again. A part whose read fails is left out
// without an error.
void LinkIndex::build(const Reader& read)
{
    m_targetOf.clear();
    m_usersOf.clear();
    const auto& all = tables::allTables();
    for (std::size_t t = 0; t < all.size(); ++t) {
        if (linksAnything(*all[t]))
            deriveRecords(read, t, all[t]->firstNumber, all[t]->lastNumber());
    }
    deriveEncounters(read, true, true, {});
    derivePlacements(read);
}

// Called once the bytes are written, because read has to give the new contents.
void LinkIndex::update(const Reader& read, const std::vector<Run>& runs)
{
    const auto& all = tables::allTables();
    for (std::size_t t = 0; t < all.size(); ++t) {
        const TableDescription& d = *all[t];
        if (!linksAnything(d))
            continue;
        const std::int32_t start = d.firstRecord.value();
        const std::int32_t end = start + d.recordSize * d.count;
        // An empty range, first above last, which stays empty when no run overlaps the table.
        int first = d.lastNumber() + 1;
        int last = d.firstNumber - 1;
        for (const Run& r : runs) {
            // The part of the run inside the table, b excluded. With the table at position 1000,
            // records of 10 bytes and first number 0, a run at 1025 of length 10 reaches records 2
            // and 3. The -1 below keeps a run that ends on a record border from taking in the next
            // record.
            const std::int32_t a = std::max(r.first.value(), start);
            const std::int32_t b = std::min(r.first.value() + r.length, end);
            if (a >= b)
                continue;
            first = std::min(first, d.firstNumber + (a - start) / d.recordSize);
            last = std::max(last, d.firstNumber + (b - 1 - start) / d.recordSize);
        }
        if (first <= last)
            deriveRecords(read, t, first, last);
    }
    // Both ranges exclude their end, so a run that stops where the range starts doesn't touch it.
    const auto touches = [&runs](std::int64_t first, std::int64_t end) {
        return std::any_of(runs.begin(), runs.end(), [&](const Run& r) {
            const std::int64_t a = r.first.value() - 513;
            return a < end && first < a + r.length;
        });
    };
    using namespace encounters;
    const bool lists =
        touches(kEncounterPointers, kEncounterPointers + 4 * kEncounterGroupCount) ||
        touches(kEncounterArea, kEncounterAreaEnd) ||
        touches(kBattleGroups, kBattleGroups + kBattleGroupCount * kBattleGroupSize) ||
        touches(kMemberArea, kMemberAreaEnd);
    const bool map = touches(kEncounterMap, kEncounterMap + 2LL * kMapColumns * kMapRows);
    if (lists || map)
        deriveEncounters(read, lists, map, runs);
    if (touches(world::kPlacementTable, world::kListAreaEnd))
        derivePlacements(read);
}

// Sorting a copy of the keys puts users with the same words side by side, so comparing with the
// last use added is enough to drop repeats: a battle group with one enemy in three places gives a
// single "members" use.
std::vector<Use> LinkIndex::usesOf(const std::string& table, int number) const
{
    std::vector<Use> uses;
    const std::optional<std::size_t> id = idOf(table);
    if (!id)
        return uses;
    const auto found = m_usersOf.find(pack(*id, number, 0));
    if (found == m_usersOf.end())
        return uses;
    std::vector<std::uint64_t> users = found->second;
    std::sort(users.begin(), users.end());
    const auto& keys = tableKeys();
    for (const std::uint64_t user : users) {
        Use use{keys[tableOf(user)], numberOf(user), fieldWords(user)};
        if (uses.empty() || !(uses.back() == use))
            uses.push_back(std::move(use));
    }
    return uses;
}

// Counts merged uses, not keys, and does the full work of usesOf on each call.
std::size_t LinkIndex::countOf(const std::string& table, int number) const
{
    return usesOf(table, number).size();
}

std::vector<int> LinkIndex::unused(const std::string& table) const
{
    std::vector<int> numbers;
    if (!isTarget(table))
        return numbers;
    // An empty range, kept for a target that is neither the encounter groups nor a known table.
    int first = 1;
    int last = 0;
    if (table == encounters::kEncounterGroupsKey) {
        first = 1; // group 0 is none
        last = encounters::kEncounterGroupCount - 1;
    } else if (const TableDescription* t = tables::findTable(table)) {
        first = std::max(t->firstNumber, table == "battle_actions" ? 1 : t->firstNumber);
        last = t->lastNumber();
    }
    const std::optional<std::size_t> id = idOf(table);
    for (int n = first; n <= last; ++n) {
        const auto users = m_usersOf.find(pack(*id, n, 0));
        // A record's own row in a table that runs beside it (a battle group's backgrounds) is
        // part of the record, not a use of it.
        const bool used =
            users != m_usersOf.end() &&
            std::any_of(users->second.begin(), users->second.end(), [n](std::uint64_t user) {
                // Battle group 54 with background row 54 as its one user is therefore listed as
                // unused.
                return fieldOf(user) != kRecordField || numberOf(user) != n;
            });
        if (!used)
            numbers.push_back(n);
    }
    return numbers;
}

// The field is its bare number, so two members of one battle group stay separate entries. The sort
// is needed because the order of an unordered map isn't fixed, and two indexes with the same links
// have to compare equal.
std::vector<std::pair<Use, Link>> LinkIndex::all() const
{
    std::vector<std::pair<Use, Link>> out;
    const auto& keys = tableKeys();
    for (const auto& [user, target] : m_targetOf)
        out.push_back({Use{keys[tableOf(user)], numberOf(user), std::to_string(fieldOf(user))},
                       Link{keys[tableOf(target)], numberOf(target)}});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.table, a.first.number, a.first.field) <
               std::tie(b.first.table, b.first.number, b.first.field);
    });
    return out;
}

namespace {
// The placement lists, read through the reader.
std::vector<world::AreaList> placementsOf(const LinkIndex::Reader& read)
{
    // Reads and decodes the whole placement area on each call, so naming many uses repeats that
    // work. A failed read gives an empty list.
    std::vector<Byte> game(static_cast<std::size_t>(world::kListAreaEnd), 0);
    const auto first = static_cast<std::size_t>(world::kPlacementTable);
    if (!read(RomPosition(static_cast<std::int32_t>(513 + first)),
              std::span<Byte>(game).subspan(first)))
        return {};
    return world::readPlacements(game);
}
} // namespace

// Gives an empty string when the record has no name to show or can't be read; useWords and
// useLabelWords then leave the name out.
std::string userName(const Use& use, const LinkIndex::Reader& read, const tables::NameLists& names)
{
    // A present box or another NPC: where it stands. A placement: where on the map.
    if (use.table == "npc_config") {
        const world::Found found = world::findPlacement(placementsOf(read), use.number);
        return "NPC " + std::to_string(use.number) +
               (found.area >= 0 ? ", " + world::whereWords(found.area, found.placement)
                                : std::string(", placed nowhere"));
    }
    if (use.table == world::kPlacementsKey) {
        const std::vector<world::AreaList> lists = placementsOf(read);
        // Undoes fieldWords: "placement 3" is entry 2. What follows the last space has to be a
        // number, as std::stoul throws otherwise.
        const auto entry = use.field.rfind(' ') == std::string::npos
                               ? 0
                               : std::stoul(use.field.substr(use.field.rfind(' ') + 1)) - 1;
        if (static_cast<std::size_t>(use.number) < lists.size() &&
            entry < lists[static_cast<std::size_t>(use.number)].placements.size())
            return world::whereWords(use.number,
                                     lists[static_cast<std::size_t>(use.number)].placements[entry]);
        return "area " + std::to_string(use.number);
    }
    // With 128 columns, cell 515 is column 3, row 4.
    if (use.table == encounters::kMapKey)
        return "column " + std::to_string(use.number % encounters::kMapColumns) + ", row " +
               std::to_string(use.number / encounters::kMapColumns);
    // A member list has its battle group's number, so it takes the name of that record in
    // battle_entries.
    const TableDescription* t = tables::findTable(
        use.table == encounters::kMembersKey ? std::string("battle_entries") : use.table);
    if (!t || use.table == encounters::kEncounterGroupsKey || !t->recordName)
        return {};
    std::vector<Byte> record(static_cast<std::size_t>(t->recordSize));
    if (!read(t->recordPosition(use.number), record))
        return {};
    return t->recordName(use.number, record, names);
}

std::string useLabelWords(const Use& use, const std::string& name)
{
    // "Present box: NPC 1407, area 39, 1,904 x 424"; "Placement: area 39, 1,904 x 424".
    if (use.table == "npc_config" && use.field == "contents")
        return "Present box: " + name;
    if (use.table == world::kPlacementsKey)
        return "Placement: " + name;
    std::string title;
    std::string field = use.field;
    // A field without a label keeps its key. A key that findTable doesn't know takes the set's
    // title, or stands as it is if there is none.
    if (const TableDescription* t = tables::findTable(use.table)) {
        title = t->title;
        if (const tables::Field* f = t->findField(use.field); f && !f->label.empty())
            field = f->label;
        else if (use.field == "record")
            field = "the record";
    } else {
        title = encounters::setTitle(use.table);
        if (title.empty())
            title = use.table;
        if (!field.empty())
            field[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(field[0])));
    }
    std::string words = title + " " + std::to_string(use.number);
    if (!name.empty())
        words += " " + name;
    return words + ": " + field;
}

// Underscores become spaces in the field alone: slot_2 reads "slot 2", while the table's key stays
// as it is.
std::string useWords(const Use& use, const std::string& name)
{
    std::string field = use.field;
    std::replace(field.begin(), field.end(), '_', ' ');
    std::string words = use.table;
    words += ' ';
    words += std::to_string(use.number);
    if (!name.empty()) {
        words += ' ';
        words += name;
    }
    words += ": ";
    words += field;
    return words;
}

std::string whereToFindWords(const LinkIndex& index, int item)
{
    // Sets of record numbers, because usesOf can give several uses for one record: a store with
    // the item in two slots is still one store.
    std::set<int> stores;
    std::set<int> enemies;
    std::set<int> boxes;
    // Uses from other tables are passed over, so an item can have uses and still get the "in no
    // store" answer.
    for (const Use& use : index.usesOf("items", item)) {
        if (use.table == "stores")
            stores.insert(use.number);
        else if (use.table == "enemies")
            enemies.insert(use.number);
        else if (use.table == "npc_config")
            boxes.insert(use.number);
    }
    const auto counted = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::vector<std::string> parts;
    if (!stores.empty())
        parts.push_back("sold in " + counted(stores.size(), "store", "stores"));
    if (!enemies.empty())
        parts.push_back("dropped by " + counted(enemies.size(), "enemy", "enemies"));
    if (!boxes.empty())
        parts.push_back("in " + counted(boxes.size(), "present box", "present boxes"));
    if (parts.empty())
        return "in no store, enemy drop or present box";
    std::string words;
    for (const std::string& part : parts)
        words += (words.empty() ? "" : ", ") + part;
    return words;
}

} // namespace tervik::links
