/*
 * Turns the table layouts held as JSON into table descriptions and hands them out as one list,
 * built on first use. Each layout becomes fields and variants; then extra value limits are set,
 * the fields are indexed, and a function that names a record is chosen. That order matters,
 * because the naming step looks fields up by key and copies them with their limits. Rows that
 * depend on the image are fetched through functions given the image's name lists at call time, so
 * a description holds no image data. A layout with an unknown field kind or an unknown table
 * reference ends the build with an exception.
 */
#include "core/codec/ascii_control.h"
#include "core/codec/record_bytes.h"
#include "core/data/label_tables.h"
#include "core/tables/field.h"
#include "core/tables/field_builders.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include <set>

namespace tervik::tables {

namespace {

// The description of every further table is data/tables.json itself, read once: there is no
// second copy of a layout that could drift from it.

constexpr std::int32_t kGameStart = 513; // RomPosition of game-image offset 0

// Row 0 is the first character. The naming functions below turn a record number into a row of this
// list, so its order has to match the order of the characters' records.
const LabelTable& characterNames()
{
    static const LabelTable names = {"Ness", "Paula", "Jeff", "Poo"};
    return names;
}

// A list's labels as rows: row v is the label of value v; values without one stay empty.
LabelTable rowsOf(const nlohmann::json& labels)
{
    // The pairs [0, "A"] and [3, "B"] give four rows, of which rows 1 and 2 are empty strings.
    LabelTable rows;
    for (const auto& pair : labels) {
        const auto value = pair.at(0).get<std::size_t>();
        // Growing only when the value lies past the end lets the pairs come in any order: a small
        // value after a large one must not shorten the list.
        if (value >= rows.size())
            rows.resize(value + 1);
        // If a value is listed twice, the later label replaces the earlier one.
        rows[value] = pair.at(1).get<std::string>();
    }
    return rows;
}

using RowsOf = std::function<const LabelTable&(std::span<const Byte>, const NameLists&)>;

// Returns a function instead of a list, because the names are known only once an image is given.
// The returned functions hand out references, so the lists behind them must outlive the use of the
// result.
RowsOf referredRows(const std::string& table)
{
    if (table == "items")
        return [](std::span<const Byte>, const NameLists& names) -> const LabelTable& {
            return names.itemsWithNothing();
        };
    if (table == "enemies")
        return [](std::span<const Byte>, const NameLists& names) -> const LabelTable& {
            return names.enemyNames();
        };
    if (table == "psi_names")
        return [](std::span<const Byte>, const NameLists& names) -> const LabelTable& {
            return names.psiNames();
        };
    if (table == "battle_actions")
        return [](std::span<const Byte>, const NameLists&) -> const LabelTable& {
            return BattleActionLabels();
        };
    // Thrown while the descriptions are being built, so a misspelt table name in the layout shows
    // at the first use of the tables and not when a cell is displayed.
    throw std::logic_error("tables.json: a field refers to an unknown table " + table);
}

// A field's label in words when the layout gives none: "pp_cost" is "PP Cost", "dest_x" "Dest X".
std::string labelOf(const std::string& key)
{
    // The abbreviations the game's tables use, written as the game's players write them.
    static const std::set<std::string> kCapitals = {"pp", "psi", "hp", "ep", "epi",
                                                    "iq", "sfx", "x",  "y"};
    std::string label;
    std::size_t start = 0;
    // The comparison includes key.size(), where substr still gives an empty word. The loop ends
    // because start is then set to one past the size.
    while (start <= key.size()) {
        // For the last word find returns npos, which std::min turns into the key's length. In
        // "dest_x" the words are cut at 0 to 4 and at 5 to 6.
        const auto end = std::min(key.find('_', start), key.size());
        std::string word = key.substr(start, end - start);
        if (kCapitals.count(word) != 0) {
            for (char& c : word)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        }
        // The space goes before each word but the first, so "pp_cost" grows from "PP" to "PP Cost"
        // with nothing to trim at the end.
        label += (label.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return label;
}

// Builds one field from its layout entry. The key is passed separately because a repeated field
// has a number added to it that the entry's own key lacks. Most kinds start as a plain number
// field and then have their kind and rows changed, so offset and width are set the same way for
// them.
Field fieldOf(const nlohmann::json& spec, const std::string& key, int offset)
{
    const std::string kind = spec.at("kind").get<std::string>();
    const int width = spec.at("width").get<int>();
    Field f;
    if (kind == "number") {
        f = build::number(key, key, std::string(), offset, width);
    } else if (kind == "address") {
        f = build::number(key, key, std::string(), offset, width);
        f.kind = FieldKind::Address;
    } else if (kind == "name") {
        f = build::name(key, key, std::string(), offset);
        f.width = width;
    } else if (kind == "list") {
        f = build::number(key, key, std::string(), offset, width);
        f.kind = FieldKind::List;
        if (spec.contains("labels")) {
            // Shared ownership keeps the rows alive for as long as a copy of the field's function
            // exists. Fields are copied into the naming functions below, and those copies share
            // this one list.
            auto rows = std::make_shared<LabelTable>(rowsOf(spec.at("labels")));
            f.rows = [rows](std::span<const Byte>, const NameLists&) -> const LabelTable& {
                return *rows;
            };
        } else {
            f.rows = referredRows(spec.at("refers_to").get<std::string>());
        }
        // Separate from the choice of rows above: a list can carry labels of its own and still
        // link to another table.
        if (spec.contains("refers_to")) {
            const std::string table = spec.at("refers_to").get<std::string>();
            // The layout calls the table "psi_names", while its description has the key "psi"; the
            // link has to use the description's key.
            f = build::linkedTo(std::move(f), table == "psi_names" ? "psi" : table);
        }
    } else if (kind == "bits") {
        f = build::number(key, key, std::string(), offset, width);
        f.kind = FieldKind::Bits;
        for (const auto& bit : spec.at("bits")) {
            // Each entry is a mask followed by its label. The label goes into both lists, in the
            // same order, so that position n means the same bit in each.
            f.bitMasks.emplace_back(bit.at(0).get<std::uint32_t>(), bit.at(1).get<std::string>());
            f.bitLabels.push_back(bit.at(1).get<std::string>());
        }
    } else if (kind == "item_or_money") {
        // Below money_from a row of the table it refers to; from there on dollars.
        f = build::number(key, key, std::string(), offset, width);
        f.kind = FieldKind::ItemOrMoney;
        f.rows = referredRows(spec.at("refers_to").get<std::string>());
        f.moneyFrom = spec.at("money_from").get<std::uint32_t>();
        // Item rows end just below the first money value. The subtraction is unsigned, so
        // money_from has to be at least 1.
        f.lastRow = f.moneyFrom - 1;
        // Plain copies for the function below, which outlives this call; a reference to the local
        // field would dangle after the return.
        const std::uint32_t moneyFrom = f.moneyFrom;
        const std::string table = spec.at("refers_to").get<std::string>();
        f.refersTo = table;
        f.link = [offset, moneyFrom, table](std::span<const Byte> record) -> std::optional<Link> {
            const std::uint32_t value = numberAt(record, offset, 2);
            if (value == 0 || value >= moneyFrom)
                return std::nullopt; // nothing, or money
            return Link{table, static_cast<int>(value)};
        };
    } else {
        throw std::logic_error("tables.json: unknown kind " + kind + " of " + key);
    }
    // Meaning and label are optional in the layout. Without a label, "items_3" becomes "Items 3";
    // with one, the repeats of a field share that same label and differ only by key.
    f.meaning = spec.value("meaning", std::string());
    f.label = spec.value("label", labelOf(key));
    return f;
}

// What the game takes of a few fields, which the layouts do not state: the values beyond them
// are refused as every field's are. People and Objects: the sprites, event scripts and event
// flags there are, and an item box's items (0 "Nothing" to 253; the words 254 and 255 are
// neither an item nor money).
void limitValues(TableDescription& t)
{
    if (t.key != "npc_config")
        return;
    // Looks through the common fields and those of the variants, since a key may occur in several
    // variants. A key found nowhere changes nothing and raises no error.
    const auto limit = [&t](const char* key, std::uint32_t most) {
        for (Field& f : t.fields)
            if (f.key == key)
                f.max = most;
        for (Variant& v : t.variants)
            for (Field& f : v.fields)
                if (f.key == key)
                    f.max = most;
    };
    limit("type", 3);
    limit("sprite", 463);
    limit("direction", 8);
    limit("event_script", 894);
    limit("event_flag", 1023);
    limit("appearance", 2);
    // Until here lastRow was moneyFrom - 1. Lowering it separates the end of the items from the
    // start of the money, and the import checks a number against both bounds.
    for (Variant& v : t.variants)
        for (Field& f : v.fields)
            if (f.kind == FieldKind::ItemOrMoney)
                f.lastRow = 253;
}

// What names a record in the table window and the reports.
void nameRecords(TableDescription& t)
{
    // These pointers lead into the description, which is moved into a vector later. They serve
    // only inside this function; the naming functions capture copies of what they need.
    const Field* nameField = nullptr;
    const Field* itemField = nullptr;
    for (const Field& f : t.fields) {
        if (f.kind == FieldKind::Name && !nameField)
            nameField = &f;
    }
    // A field of kind Name takes precedence; the tests on the key below apply only to tables that
    // have none.
    const std::string key = t.key;
    if (nameField) {
        const int offset = nameField->offset;
        const int width = nameField->width;
        t.recordName = [offset, width](int, std::span<const Byte> record, const NameLists&) {
            return ASCIIControl::DecodeName(
                record.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(width)));
        };
    } else if (key == "npc_config") {
        // "Person", "Object", "Item box: Bread roll", "Item box: $1000".
        const Field type = *t.findField("type");
        // The search does not stop at a match, so the last item-or-money field among the variants
        // is used.
        const Field* contents = nullptr;
        for (const Variant& v : t.variants)
            for (const Field& f : v.fields)
                if (f.kind == FieldKind::ItemOrMoney)
                    contents = &f;
        // The type field merely fills the place when there are no contents, because the function
        // needs some Field to capture; hasBox keeps it from being displayed as contents.
        const Field box = contents ? *contents : type;
        const bool hasBox = contents != nullptr;
        t.recordName = [type, box, hasBox](int, std::span<const Byte> record,
                                           const NameLists& names) {
            const std::uint32_t v = type.value(record);
            const LabelTable& rows = type.rows(record, names);
            std::string name = v < rows.size() ? rows[v] : std::string();
            // Only type 2 has its contents added. A row shown as "N: label" loses its number,
            // while money such as "$1000" contains no ": " and stays whole.
            if (hasBox && v == 2) {
                std::string holds = box.displayText(record, names);
                if (const auto colon = holds.find(": "); colon != std::string::npos)
                    holds = holds.substr(colon + 2);
                name += ": " + holds;
            }
            return name;
        };
    } else if (key == "battle_actions") {
        t.recordName = [](int number, std::span<const Byte>, const NameLists&) {
            const LabelTable& labels = BattleActionLabels();
            // The record number is itself the row. The sign is tested before the cast, which would
            // turn a negative number into a huge index.
            return number >= 0 && static_cast<std::size_t>(number) < labels.size()
                       ? labels[static_cast<std::size_t>(number)]
                       : std::string();
        };
    } else if (key == "psi_abilities") {
        const Field name = *t.findField("name");
        const Field level = *t.findField("level");
        t.recordName = [name, level](int, std::span<const Byte> record, const NameLists& names) {
            const std::uint32_t n = name.value(record);
            const std::uint32_t l = level.value(record);
            const LabelTable& psi = names.psiNames();
            const LabelTable& letters = level.rows(record, names);
            std::string text = n < psi.size() ? psi[n] : std::string();
            // A level without a label adds nothing, and a missing name leaves no leading space, so
            // the text can be the name alone, the level alone or both.
            if (l < letters.size() && !letters[l].empty())
                text += (text.empty() ? "" : " ") + letters[l];
            return text;
        };
    } else if (key == "exp_table") {
        // Record = character x 100 + level.
        t.recordName = [](int number, std::span<const Byte>, const NameLists&) {
            // Record 205 gives character 2 and level 5, so it is named "Jeff level 5". A character
            // number past the list gives an empty name.
            const auto character = static_cast<std::size_t>(number / 100);
            return character < characterNames().size()
                       ? characterNames()[character] + " level " + std::to_string(number % 100)
                       : std::string();
        };
    } else if (key == "stats_growth" || key == "initial_stats") {
        t.recordName = [](int number, std::span<const Byte>, const NameLists&) {
            // Records count from 1, rows from 0. Number 0 would become a very large unsigned
            // value, fail the comparison and give an empty name.
            const auto character = static_cast<std::size_t>(number - 1);
            return character < characterNames().size() ? characterNames()[character]
                                                       : std::string();
        };
    } else {
        // Tables of items (condiments, timed items) are named by their first item.
        for (const Field& f : t.fields) {
            // The kind is tested as well as the key, since only a list field has rows to take a
            // name from. The first match is kept.
            if (f.kind == FieldKind::List && !itemField && f.key.find("item") != std::string::npos)
                itemField = &f;
        }
        if (itemField) {
            const Field item = *itemField;
            t.recordName = [item](int, std::span<const Byte> record, const NameLists& names) {
                const std::uint32_t v = item.value(record);
                const LabelTable& rows = item.rows(record, names);
                return v < rows.size() ? rows[v] : std::string();
            };
        } else {
            t.recordName = [](int, std::span<const Byte>, const NameLists&) {
                return std::string();
            };
        }
    }
}

std::vector<TableDescription> describe()
{
    const nlohmann::json document = nlohmann::json::parse(MoreTablesJson());
    std::vector<TableDescription> tables;
    for (const auto& spec : document.at("tables")) {
        TableDescription t;
        t.key = spec.at("key").get<std::string>();
        t.title = spec.at("title").get<std::string>();
        // The layout counts from the start of the game image. An offset of 0x155000 gives 1396736
        // + 513 = 1397249, the position item_record.h states for the item table.
        t.firstRecord = RomPosition(kGameStart + spec.at("offset").get<std::int32_t>());
        t.recordSize = spec.at("record_size").get<int>();
        t.count = spec.at("record_count").get<int>();
        t.firstNumber = spec.at("first_number").get<int>();
        t.notes = spec.value("notes", std::string());
        // Row n of the battle backgrounds is battle group n's.
        if (t.key == "battle_bg_layers")
            t.recordOf = "battle_entries";
        for (const auto& field : spec.at("fields")) {
            const std::string key = field.at("key").get<std::string>();
            const int offset = field.at("offset").get<int>();
            const int count = field.value("count", 1);
            // The width is also the distance between repeats: with offset 4 and width 1, the third
            // repeat has the suffix "_3" and the offset 4 + 2 * 1 = 6.
            const int width = field.at("width").get<int>();
            if (count == 1) {
                t.fields.push_back(fieldOf(field, key, offset));
                continue;
            }
            // A repeated field: items_1 to items_10, one after another.
            for (int k = 0; k < count; ++k)
                t.fields.push_back(
                    fieldOf(field, key + "_" + std::to_string(k + 1), offset + k * width));
        }
        // Other fields for the records whose bytes choose them.
        if (spec.contains("variants")) {
            for (const auto& v : spec.at("variants")) {
                Variant variant;
                // "when" is an object whose first pair is read: the key of the field that chooses,
                // and the value it must have.
                const auto& when = v.at("when");
                variant.when = when.begin().key();
                variant.value = when.begin().value().get<std::uint32_t>();
                for (const auto& field : v.at("fields"))
                    variant.fields.push_back(fieldOf(field, field.at("key").get<std::string>(),
                                                     field.at("offset").get<int>()));
                for (const auto& key : v.at("replaces"))
                    variant.replaces.push_back(key.get<std::string>());
                t.variants.push_back(std::move(variant));
            }
        }
        // The limits go first because nameRecords copies whole fields: a limit set afterwards
        // would be missing from those copies. The index comes before the naming, which finds
        // fields by key.
        limitValues(t);
        t.indexFields();
        nameRecords(t);
        tables.push_back(std::move(t));
    }
    return tables;
}

} // namespace

const std::vector<TableDescription>& moreTables()
{
    // Initialised once, on the first call, even with several threads. If the build throws, the
    // list stays unset and the next call tries again. References to the descriptions stay valid
    // until the program ends.
    static const std::vector<TableDescription> tables = describe();
    return tables;
}

} // namespace tervik::tables
