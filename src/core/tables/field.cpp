/*
 * Translates between the bytes of a game record and the text an editor shows, driven by field and
 * table descriptions. NameLists decodes the image's names once, and a Field reads its bytes, words
 * them with a row of those lists and parses typed text back. A TableDescription picks the fields
 * that apply to a record, since the value of one field can switch others to a different reading.
 * That choice looks fields up by key, so indexFields() has to run before it. The free functions at
 * the end compare copies of a record, to word a changed reading or find conflicting edits, and
 * look up the tables themselves.
 */
#include "core/tables/field.h"

#include "core/codec/ascii_control.h"
#include "core/codec/record_bytes.h"
#include "core/data/label_tables.h"
#include "core/tables/enemies/enemy_lists.h"
#include "core/tables/enemies/enemy_record.h"
#include "core/tables/items/item_record.h"

#include <algorithm>
#include <stdexcept>

namespace tervik::tables {

namespace {} // namespace

// The item and enemy spans must hold every record the two counts promise, because subspan() does
// not check its bounds. The PSI span may be empty, which leaves just the blank row 0.
NameLists::NameLists(std::span<const Byte> itemRecords, std::span<const Byte> enemyRecords,
                     std::span<const Byte> psiRecords)
{
    m_psiNames.emplace_back(); // PSI names are numbered from 1
    // The step is also the record size, and the bound admits whole names only: 60 bytes would give
    // two names and ignore the last 10.
    for (std::size_t k = 0; k + 25 <= psiRecords.size(); k += 25)
        m_psiNames.push_back(ASCIIControl::DecodeName(psiRecords.subspan(k, 25)));
    m_itemsWithNothing.reserve(items::kItemCount + 1);
    m_itemsWithNothing.emplace_back("Nothing");
    for (int k = 0; k < items::kItemCount; ++k) {
        const auto record = itemRecords.subspan(static_cast<std::size_t>(k * items::kRecordSize),
                                                items::kRecordSize);
        m_itemsWithNothing.push_back(ASCIIControl::DecodeName(
            record.subspan(items::kNameOffset, items::kNameLastOffset + 1)));
    }
    // The two lists differ in row 0 alone, so the copy must be taken after the last item name has
    // been added.
    m_itemArguments = m_itemsWithNothing;
    m_itemArguments.front() = "(none)";
    m_itemBytes = ItemLabelList();
    // The image's names are laid over the fixed labels up to the end of the shorter list. With 253
    // items they reach row 253, and the rows above keep their fixed labels.
    for (std::size_t k = 0; k < m_itemsWithNothing.size() && k < m_itemBytes.size(); ++k) {
        if (!m_itemsWithNothing[k].empty())
            m_itemBytes[k] = m_itemsWithNothing[k];
    }

    // These rows count from 0 while the names and arguments below count from 1: record 0 is row 0
    // here and row 1 there.
    m_enemyRows.reserve(enemies::kEnemyCount);
    for (int e = 0; e < enemies::kEnemyCount; ++e) {
        const auto record = enemyRecords.subspan(static_cast<std::size_t>(e * enemies::kRecordSize),
                                                 enemies::kRecordSize);
        m_enemyRows.push_back(enemies::EnemyRow(record, e));
    }
    m_enemyNames.reserve(m_enemyRows.size() + 1);
    m_enemyNames.emplace_back(); // enemies are numbered from 1
    for (int e = 0; e < enemies::kEnemyCount; ++e) {
        const auto record = enemyRecords.subspan(static_cast<std::size_t>(e * enemies::kRecordSize),
                                                 enemies::kRecordSize);
        m_enemyNames.push_back(ASCIIControl::DecodeName(record.subspan(enemies::kNameOffset, 25)));
    }
    m_enemyArguments.reserve(m_enemyRows.size() + 1);
    m_enemyArguments.emplace_back("(none)");
    m_enemyArguments.insert(m_enemyArguments.end(), m_enemyRows.begin(), m_enemyRows.end());
}

const LabelTable& NameLists::itemBytes() const
{
    // A default-constructed NameLists never fills its copy, so an empty table means that no image
    // was read.
    return m_itemBytes.empty() ? ItemLabelList() : m_itemBytes;
}

std::uint32_t Field::value(std::span<const Byte> record) const
{
    return numberAt(record, offset, width);
}

// Nothing here compares the value with max; that check belongs to parse(), which a caller runs
// first on typed text.
void Field::setValue(std::span<Byte> record, std::uint32_t v) const
{
    if (width == 2)
        putWord(record, offset, v); // through the binary-digit helpers, as the forms always did
    else
        putNumber(record, offset, width, v);
}

std::span<const Byte> Field::bytes(std::span<const Byte> record) const
{
    return record.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
}

std::string Field::text(std::span<const Byte> record) const
{
    switch (kind) {
    case FieldKind::Name:
        return ASCIIControl::DecodeName(bytes(record));
    case FieldKind::Address: {
        // Two digits a byte, the most significant byte first.
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string hex;
        // The low byte is stored first, so the walk goes down from the last byte: B2 A1 C7 00
        // becomes "00C7A1B2". Each byte gives its high half before its low half, and leading zeros
        // stay.
        for (int k = width - 1; k >= 0; --k) {
            const Byte b = record[static_cast<std::size_t>(offset + k)];
            hex += kDigits[b >> 4];
            hex += kDigits[b & 15];
        }
        return hex;
    }
    case FieldKind::Number:
    case FieldKind::List:
    case FieldKind::Bits:
        return decimalText(value(record));
    case FieldKind::ItemOrMoney: {
        const std::uint32_t v = value(record);
        // If moneyFrom were 1000, the word 1250 would read "$250" and the word 178 would stay
        // "178".
        return v >= moneyFrom ? "$" + decimalText(v - moneyFrom) : decimalText(v);
    }
    }
    return std::string();
}

std::string Field::displayText(std::span<const Byte> record, const NameLists& names) const
{
    // Money has to leave before the list is consulted, as its words are amounts and not row
    // numbers.
    if (kind == FieldKind::ItemOrMoney && value(record) >= moneyFrom)
        return text(record); // "$1000"
    // The other kinds must not get further: rows may be unset for them, and calling an empty
    // std::function throws.
    if (kind != FieldKind::List && kind != FieldKind::ItemOrMoney)
        return text(record);
    const std::uint32_t v = value(record);
    const LabelTable& labels = rows(record, names);
    // The size test comes first so that a value past the end of the list never indexes it. An
    // empty label counts as no row too.
    if (v >= labels.size() || labels[v].empty())
        return decimalText(v); // a value without a row
    return decimalText(v) + ": " + labelWords(labels[v]);
}

std::uint32_t Field::parse(std::string_view input, InputCheck& check) const
{
    if (kind == FieldKind::Address) {
        if (width == 3)
            return check.hexAddress(input, control, label);
        // Two digits a byte.
        const std::string_view digits = trimSpaces(input);
        std::uint32_t v = 0;
        // The exact length keeps a good value within its width: two bytes take four digits, so
        // "0C7A" passes and "C7A" is refused. Longer input may wrap v, but v is then discarded.
        bool valid = digits.size() == static_cast<std::size_t>(2 * width);
        for (const char c : digits) {
            const int d = hexDigitValue(c);
            valid = valid && d >= 0;
            // A character that is no digit counts as 0 here, and the text is already marked
            // invalid.
            v = v * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
        }
        if (!valid)
            check.refuse(control, label, rule());
        return valid ? v : 0;
    }
    if (kind == FieldKind::ItemOrMoney) {
        // "$1000" for money, else an item's number.
        const std::string_view t = trimSpaces(input);
        // A check of its own catches the number's refusal, so that the caller's check receives one
        // refusal, worded by rule() to cover both items and money.
        InputCheck local;
        std::uint32_t v = 0;
        if (!t.empty() && t.front() == '$') {
            // The limit is lowered by moneyFrom so that the sum cannot exceed max: with moneyFrom
            // 1000 and max 5000, "$4000" is the largest amount and is stored as 5000.
            v = local.number(t.substr(1), max - moneyFrom, control, label) + moneyFrom;
        } else {
            v = local.number(t, lastRow, control, label);
        }
        if (!local.ok()) {
            check.refuse(control, label, rule());
            return 0;
        }
        return v;
    }
    if (kind == FieldKind::List) {
        // A list's refusal says what its bytes hold, not what a box takes.
        InputCheck local;
        const std::uint32_t v = local.number(input, max, control, label);
        if (!local.ok())
            check.refuse(control, label, rule());
        return v;
    }
    return check.number(input, max, control, label);
}

std::vector<Byte> Field::parseName(std::string_view input, InputCheck& check) const
{
    return check.name(input, static_cast<std::size_t>(width), control, label);
}

std::string Field::rule() const
{
    switch (kind) {
    case FieldKind::Address:
        return width == 3
                   ? "exactly six hexadecimal digits (0-9, A-F)"
                   : "exactly " + std::to_string(2 * width) + " hexadecimal digits (0-9, A-F)";
    case FieldKind::Name:
        return "a name of at most " + std::to_string(width) + " bytes of the game's text";
    case FieldKind::List:
        // Widened before adding 1, since a four-byte field's max of 4294967295 would wrap to 0 in
        // 32 bits.
        return "one of the first " + std::to_string(std::uint64_t{max} + 1) +
               " rows of its list, as its " + (width == 1 ? "byte holds" : "bytes hold") +
               " 0 to " + std::to_string(max);
    case FieldKind::ItemOrMoney:
        return "an item from 0 to " + std::to_string(lastRow) +
               " (its number, \"N: name\" or its name) or money from $0 to $" +
               std::to_string(max - moneyFrom);
    case FieldKind::Number:
    case FieldKind::Bits:
        break;
    }
    return "a whole number from 0 to " + std::to_string(max);
}

// The index holds addresses of elements in the field vectors, so adding or removing fields
// afterwards leaves it dangling until it is rebuilt. Moving the whole description is fine, because
// a moved vector keeps its elements in place. emplace() keeps the first entry of a repeated key,
// so a field of the table wins over a variant's field with the same key.
void TableDescription::indexFields()
{
    m_byKey.clear();
    for (const Field& f : fields)
        m_byKey.emplace(f.key, &f);
    for (const Variant& v : variants)
        for (const Field& f : v.fields)
            m_byKey.emplace(f.key, &f);
}

const Field* TableDescription::findField(std::string_view wanted) const
{
    const auto found = m_byKey.find(wanted);
    return found == m_byKey.end() ? nullptr : found->second;
}

// The first variant that matches wins, so their order matters if two could match. Without the
// index no chooser is found and the answer is null.
const Variant* TableDescription::variantOf(std::span<const Byte> record) const
{
    for (const Variant& v : variants) {
        const Field* chooser = findField(v.when);
        // A record too short to hold the chooser matches nothing, and the test must precede
        // value(), which would read past the end.
        if (chooser &&
            static_cast<std::size_t>(chooser->offset + chooser->width) <= record.size() &&
            chooser->value(record) == v.value)
            return &v;
    }
    return nullptr;
}

// Returns pointers into this description, valid as long as its field vectors are unchanged.
// Without a variant the fields come in their declared order, unsorted.
std::vector<const Field*> TableDescription::fieldsOf(std::span<const Byte> record) const
{
    std::vector<const Field*> out;
    out.reserve(fields.size() + 2);
    const Variant* variant = variants.empty() ? nullptr : variantOf(record);
    for (const Field& f : fields) {
        if (!variant || std::find(variant->replaces.begin(), variant->replaces.end(), f.key) ==
                            variant->replaces.end())
            out.push_back(&f);
    }
    if (variant) {
        for (const Field& f : variant->fields)
            out.push_back(&f);
        // The variant's fields were appended at the end, so sorting moves them to where the
        // replaced ones stood.
        std::stable_sort(out.begin(), out.end(),
                         [](const Field* a, const Field* b) { return a->offset < b->offset; });
    }
    return out;
}

std::vector<const Field*> TableDescription::allFields() const
{
    std::vector<const Field*> out;
    for (const Field& f : fields)
        out.push_back(&f);
    for (const Variant& v : variants)
        for (const Field& f : v.fields)
            out.push_back(&f);
    return out;
}

// A variant's field is recognised by its address, not its key, so the argument has to be the
// table's own object and not a copy.
bool TableDescription::describes(const Field& field, std::span<const Byte> record) const
{
    if (variants.empty())
        return true;
    const Variant* variant = variantOf(record);
    const bool inFields = &field >= fields.data() && &field < fields.data() + fields.size();
    if (inFields)
        return !variant || std::find(variant->replaces.begin(), variant->replaces.end(),
                                     field.key) == variant->replaces.end();
    return variant && &field >= variant->fields.data() &&
           &field < variant->fields.data() + variant->fields.size();
}

// For keys the program itself names; findField() suits a key that may be absent, as it returns
// null.
const Field& TableDescription::field(std::string_view wanted) const
{
    if (const Field* f = findField(wanted))
        return *f;
    throw std::logic_error("no field " + std::string(wanted) + " in the table " + key);
}

// Needs no record: it asks whether the field could come or go, where describes() asks whether it
// applies to given bytes.
bool TableDescription::variantDecides(const Field& field) const
{
    for (const Variant& v : variants) {
        if (std::find(v.replaces.begin(), v.replaces.end(), field.key) != v.replaces.end())
            return true;
        for (const Field& f : v.fields)
            if (&f == &field)
                return true;
    }
    return false;
}

std::string readingChangeWords(const TableDescription& table, int number,
                               std::span<const Byte> before, std::span<const Byte> after,
                               const NameLists& names)
{
    const Variant* was = table.variantOf(before);
    const Variant* now = table.variantOf(after);
    // Both pointers lead into the same table, so equal addresses mean the same variant, or none
    // both times.
    if (was == now)
        return {};
    const std::vector<const Field*> old = table.fieldsOf(before);
    const std::vector<const Field*> fresh = table.fieldsOf(after);
    // Fields common to both readings drop out by address, leaving those that disappear and those
    // that take their place.
    const auto absent = [](const std::vector<const Field*>& from,
                           const std::vector<const Field*>& in) {
        std::vector<const Field*> out;
        for (const Field* f : from)
            if (std::find(in.begin(), in.end(), f) == in.end())
                out.push_back(f);
        return out;
    };
    const std::vector<const Field*> gone = absent(old, fresh);
    const std::vector<const Field*> come = absent(fresh, old);
    if (gone.empty() && come.empty())
        return {};
    // Both start outside the record so that the first field sets them. Fields at 13 and 15, two
    // bytes wide each, give 13-16, the last byte being 15 + 2 - 1.
    int first = table.recordSize;
    int last = -1;
    for (const Field* f : come) {
        first = std::min(first, f->offset);
        last = std::max(last, f->offset + f->width - 1);
    }
    const auto listed = [&](const std::vector<const Field*>& fields, std::span<const Byte> record) {
        std::string words;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            // Three entries read "A, B and C", two read "A and B".
            if (k > 0)
                words += k + 1 == fields.size() ? " and " : ", ";
            words += fields[k]->label + " " + fields[k]->displayText(record, names);
        }
        return words;
    };
    // What the record becomes: the label of the value that chose its reading.
    std::string becomes;
    // When the record falls back to the plain fields there is no new variant, so the old one tells
    // which field made the choice. Its value is still read from the new bytes.
    const Variant* chooser = now ? now : was;
    if (const Field* f = table.findField(chooser->when)) {
        // The label the value has ("Item box"), else the value.
        becomes = f->displayText(after, names);
        // Cuts at the first separator, so "3: Item box" gives "Item box" and a label with a colon
        // of its own stays whole. A bare number has no separator and is kept.
        if (const auto colon = becomes.find(": "); colon != std::string::npos)
            becomes = becomes.substr(colon + 2);
    }
    return table.title + " " + std::to_string(number) + " becomes " + becomes + ": bytes " +
           std::to_string(first) + "-" + std::to_string(last) + ", today " + listed(gone, before) +
           ", will be read as " + listed(come, after);
}

// Compares three copies of a record. With 5 loaded and 7 now in the file, typing 9 is a conflict
// and typing 7 is not. A field left at 5 is reported as well, because applying it would put the 5
// back over the 7.
std::vector<StaleField> staleFields(const std::vector<const Field*>& fields,
                                    std::span<const Byte> loaded, std::span<const Byte> now,
                                    std::span<const Byte> typed, const NameLists& names)
{
    std::vector<StaleField> stale;
    for (const Field* field : fields) {
        const auto a = field->bytes(loaded);
        const auto b = field->bytes(now);
        const auto c = field->bytes(typed);
        if (std::equal(a.begin(), a.end(), b.begin()) || std::equal(c.begin(), c.end(), b.begin()))
            continue;
        stale.push_back(
            StaleField{field, field->displayText(now, names), field->displayText(typed, names)});
    }
    return stale;
}

const std::vector<const TableDescription*>& allTables()
{
    // Built on the first call and kept for the rest of the run. It stores addresses, so the tables
    // behind it must stay where they are.
    static const std::vector<const TableDescription*> tables = [] {
        std::vector<const TableDescription*> all = {&enemyTable(), &itemTable(), &storeTable(),
                                                    &psiTable()};
        for (const TableDescription& t : moreTables())
            all.push_back(&t);
        return all;
    }();
    return tables;
}

// The key must match exactly, and an unknown one gives null, which the caller has to test.
const TableDescription* findTable(std::string_view wanted)
{
    for (const TableDescription* table : allTables()) {
        if (table->key == wanted)
            return table;
    }
    return nullptr;
}

} // namespace tervik::tables
