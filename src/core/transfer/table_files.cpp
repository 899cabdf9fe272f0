/*
 * Writes tables and encounter data out as CSV or JSON, and turns such files back into a plan of
 * byte writes. On import, the CSV or the JSON reader asks a Planner for a working copy of each
 * named record, and a CellReader checks and stores one value at a time in that copy. Refusals are
 * collected along the way, so one run can report many. Only when there are none does the Planner
 * compare the copies with the image and fill in the writes. The snapshot passed in is never
 * changed; the ImportPlan carries the result.
 */
#include "core/transfer/table_files.h"

#include "core/codec/csv_table.h"
#include "core/encounters/encounter_files.h"

#include "core/codec/ascii_control.h"
#include "core/codec/json_nesting.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <set>

namespace tervik::transfer {

namespace {

using tables::Field;
using tables::FieldKind;
using tables::TableDescription;

// RFC 4180: quoted where a comma, a quote, a line break or a space at either end asks for it.
std::string csvCell(const std::string& text)
{
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return text;
    std::string cell = "\"";
    // A quote inside the text is doubled: the cell say "hi" is written as "say ""hi""".
    for (const char c : text) {
        if (c == '"')
            cell += '"';
        cell += c;
    }
    return cell + "\"";
}

// One value of a file checked against its field; sets the record's bytes, or says why not.
class CellReader
{
public:
    // Works directly on the caller's bytes, so a value stored for one field is seen when the next
    // field is read. Both references must outlive the reader.
    CellReader(std::vector<Byte>& record, const tables::NameLists& names)
        : m_record(record), m_names(names)
    {}

    // Empty when stored; else the reason, to follow the quoted cell.
    std::string text(const Field& field, std::string_view cell)
    {
        // A cell that shows what the record holds changes nothing, also a value beyond what the
        // field takes (an export of the image imports back unchanged).
        if (field.kind != FieldKind::Name &&
            (cell == field.text(m_record) || cell == field.displayText(m_record, m_names)))
            return {};
        // Each case checks the whole value before it touches the record, so a refused cell leaves
        // the bytes as they were.
        switch (field.kind) {
        case FieldKind::Name: {
            // As in the forms, a name is written only when its text changed, so that an
            // untouched name keeps its 25 bytes, whatever follows its 0.
            if (cell == field.text(m_record))
                return {};
            // The field's width is the room the encoded text has; a text that does not encode
            // comes back with its reason in name.error.
            const ASCIIControl::EncodedName name =
                ASCIIControl::EncodeName(cell, static_cast<std::size_t>(field.width));
            if (!name.ok())
                return "cannot be stored: " + name.error;
            std::copy(name.bytes.begin(), name.bytes.end(), m_record.begin() + field.offset);
            return {};
        }
        case FieldKind::Address:
        case FieldKind::Number:
        case FieldKind::Bits: {
            InputCheck check;
            // Only addresses are padded here; for numbers and bits the cell reaches the parser
            // unaltered.
            const std::uint32_t value = field.parse(withLeadingZeros(field, cell), check);
            if (!check.ok())
                return "is not " + field.rule();
            field.setValue(m_record, value);
            return {};
        }
        case FieldKind::List:
            return listText(field, cell);
        case FieldKind::ItemOrMoney: {
            // "$1000" for money; an item as a list's row.
            if (const std::string_view t = trimSpaces(cell); !t.empty() && t.front() == '$') {
                // Money is told from items by the dollar sign alone, so a bare number goes on to
                // the list rules and is read as an item number.
                InputCheck check;
                const std::uint32_t value = field.parse(t, check);
                if (!check.ok())
                    return "is not " + field.rule();
                field.setValue(m_record, value);
                return {};
            }
            return listText(field, cell);
        }
        }
        // Reached only by a kind without a case above; each case returns by itself.
        return "cannot be read";
    }

    // The counterpart of text() for JSON numbers, which are raw stored values and not display
    // text.
    std::string number(const Field& field, std::uint64_t value)
    {
        if (field.kind == FieldKind::Name || field.kind == FieldKind::Address)
            return "is not text";
        // Comes before the range check on purpose: with a maximum of 3, a record that already
        // holds 4 accepts 4 again, while a record holding 2 refuses it.
        if (value == field.value(m_record))
            return {}; // what the record holds: nothing to store
        // Two separate bounds: nothing above the maximum, and for an item-or-money field nothing
        // between its last item row and its first money value.
        if (value > field.max || (field.kind == FieldKind::ItemOrMoney && value > field.lastRow &&
                                  value < field.moneyFrom))
            return "is not " +
                   (field.kind == FieldKind::List || field.kind == FieldKind::ItemOrMoney
                        ? field.rule()
                        : "a whole number from 0 to " + std::to_string(field.max));
        field.setValue(m_record, static_cast<std::uint32_t>(value));
        return {};
    }

private:
    // A spreadsheet drops an address's leading zeros ("C77EFF" for "00C77EFF"): fewer digits
    // than the field's are read as if the zeros were there. More stay refused.
    static std::string withLeadingZeros(const Field& field, std::string_view cell)
    {
        const std::string_view digits = trimSpaces(cell);
        // Two hexadecimal digits a byte: a field of width 4 wants 8, so "C77EFF" gets two zeros in
        // front.
        const auto wanted = static_cast<std::size_t>(2 * field.width);
        // Text that is empty, long enough or not hexadecimal is passed on as it came, so that the
        // field's own parser decides about it.
        if (field.kind != FieldKind::Address || digits.empty() || digits.size() >= wanted ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return hexDigitValue(c) >= 0; }))
            return std::string(cell);
        return std::string(wanted - digits.size(), '0') + std::string(digits);
    }

    // "N", "N: label" with N's own label, or a label that exactly one row has.
    std::string listText(const Field& field, std::string_view cell)
    {
        const std::string_view text = trimSpaces(cell);
        const LabelTable& rows = field.rows(m_record, m_names);
        // Without a colon, npos makes the substr below take the whole text, so "12" and "12:
        // label" share one path.
        const auto colon = text.find(':');
        const std::string_view digits = trimSpaces(text.substr(0, colon));
        const bool numbered =
            !digits.empty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        // An item-or-money field's rows end before its money starts.
        const std::uint64_t most =
            field.kind == FieldKind::ItemOrMoney ? field.lastRow : std::uint64_t{field.max};
        // Ten digits are enough for the largest 32-bit value, and the largest ten-digit number
        // still fits 64 bits, so stoull cannot overflow. A longer run of digits is looked up as a
        // label instead.
        if (numbered && digits.size() <= 10) {
            const std::uint64_t value = std::stoull(std::string(digits));
            if (value > most)
                return "is not " + field.rule();
            // The label is a cross-check on the number. If the row now has another name, the cell
            // is refused and the message gives the row's present label.
            if (colon != std::string_view::npos) {
                const std::string label = labelWords(text.substr(colon + 1));
                if (value >= rows.size() || labelWords(rows[value]) != label)
                    return "is not a row of its list: row " + std::to_string(value) +
                           (value < rows.size() ? " is \"" + labelWords(rows[value]) + "\""
                                                : " does not exist");
            }
            field.setValue(m_record, static_cast<std::uint32_t>(value));
            return {};
        }
        // The search runs through all rows even after a match, because a label that several rows
        // share does not say which value is meant.
        std::size_t found = rows.size();
        std::size_t count = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (labelWords(rows[r]) == labelWords(text)) {
                found = r;
                ++count;
            }
        }
        if (count == 0)
            return "is not a row of its list (give N, \"N: label\" or a row's label)";
        if (count > 1)
            return "is the label of " + std::to_string(count) + " rows; give its number";
        if (found > field.max)
            return "is not " + field.rule();
        field.setValue(m_record, static_cast<std::uint32_t>(found));
        return {};
    }

    // The caller's bytes, not a copy: the caller tests the same vector to see which fields the
    // record has after a change of type.
    std::vector<Byte>& m_record;
    const tables::NameLists& m_names;
};

// Collects refusals, the first kShownRefusals of them in words.
class Refusals
{
public:
    explicit Refusals(ImportPlan& plan) : m_plan(plan) {}
    void add(std::string sentence)
    {
        // The list of sentences is capped while the count goes on, so the total is still known for
        // a file with very many refusals.
        if (m_plan.refusals.size() < kShownRefusals)
            m_plan.refusals.push_back(std::move(sentence));
        ++m_plan.refusalCount;
    }

private:
    ImportPlan& m_plan;
};

std::string inQuotes(std::string_view text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// The record of a number, or a refusal.
std::optional<int> recordNumber(const TableDescription& table, std::string_view text)
{
    // Spaces around the number are ignored and leading zeros are accepted: " 007 " is record 7. An
    // empty text, a sign or a decimal point gives no record.
    const std::string_view digits = trimSpaces(text);
    // Six digits at most keep std::stoi well inside the range of int, so it cannot throw for size.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int number = std::stoi(std::string(digits));
    if (number < table.firstNumber || number > table.lastNumber())
        return std::nullopt;
    return number;
}

// Worded to follow "is not". For the 65 stores, numbered from 1, it reads "a record of stores (1
// to 65)".
std::string numbersOf(const TableDescription& table)
{
    return "a record of " + table.key + " (" + std::to_string(table.firstNumber) + " to " +
           std::to_string(table.lastNumber()) + ")";
}

// The work common to both formats: each record named once, then its bytes.
class Planner
{
public:
    // Refusals go into the same plan that finish() fills, so the plan has to outlive the planner.
    Planner(const compare::ImageSnapshot& image, ImportPlan& plan)
        : m_image(image), m_plan(plan), m_refusals(plan)
    {}

    void refuse(std::string sentence) { m_refusals.add(std::move(sentence)); }

    // The image's record, to be changed cell by cell; null when the number was named before.
    std::vector<Byte>* record(const TableDescription& table, int number, const std::string& where)
    {
        const auto key = std::make_pair(table.key, number);
        // A second mention is refused instead of merged, since the two could set the same field
        // differently. The message tells where the record was named first.
        if (const auto seen = m_where.find(key); seen != m_where.end()) {
            refuse(table.key + " " + where + " (number " + std::to_string(number) +
                   "): the record is named already at " + seen->second);
            return nullptr;
        }
        if (!m_image.holds(table)) {
            // The insert succeeds only the first time, so a table the image does not hold is
            // reported once and not once for each of its records.
            if (m_pastTheEnd.insert(table.key).second)
                refuse(m_image.pastTheEnd(table));
            return nullptr;
        }
        m_where.emplace(key, where);
        const auto bytes = m_image.record(table, number);
        // The copy starts with the image's bytes, so fields the file does not mention keep their
        // values.
        m_records.push_back(Pending{&table, number, std::vector<Byte>(bytes.begin(), bytes.end())});
        return &m_records.back().bytes;
    }

    void finish(const std::string& tableKey)
    {
        // One refusal anywhere in the file stops the whole import: no writes are planned, not even
        // for records that were read without trouble.
        if (!m_plan.ok())
            return;
        m_plan.step.what = "import";
        m_plan.step.table = tableKey;
        for (const Pending& p : m_records) {
            const auto now = m_image.record(*p.table, p.number);
            // Compared byte by byte, so a record that the file names but leaves with the same
            // content produces no write.
            if (std::equal(now.begin(), now.end(), p.bytes.begin()))
                continue;
            // The two lists grow together here: entry n of records belongs to write n, which
            // covers the whole record in one piece.
            m_plan.step.records.push_back(p.number);
            m_plan.step.writes.push_back(PendingWrite{p.table->recordPosition(p.number), p.bytes});
        }
        m_plan.changedRecords = m_plan.step.writes.size();
        if (m_plan.step.writes.empty())
            return;
        // The reported changes come from comparing the image before and after the writes, not from
        // the cells of the file, so they show what the bytes will really do.
        const compare::ImageSnapshot after = m_image.patched(m_plan.step.writes);
        m_plan.changes = compare::compareImages(m_image, after).changes;
        // A record now read otherwise (its type changed): its other bytes are written as they
        // stand, and said so.
        for (const Pending& p : m_records) {
            const auto before = m_image.record(*p.table, p.number);
            const std::string words =
                tables::readingChangeWords(*p.table, p.number, before, p.bytes, m_image.names());
            if (words.empty())
                continue;
            // Whether the file set those bytes too, or they stand as they were.
            bool set = false;
            // Goes through the fields the record has under its new reading. One that the old
            // reading lacked and whose bytes differ was set by the file; a single such field is
            // enough to choose the wording.
            for (const tables::Field* f : p.table->fieldsOf(p.bytes)) {
                const auto a = f->bytes(before);
                const auto b = f->bytes(p.bytes);
                set = set || (!p.table->describes(*f, before) &&
                              !std::equal(a.begin(), a.end(), b.begin()));
            }
            m_plan.notes.push_back(words +
                                   (set ? " (as the file sets them)." : " (as they stand)."));
        }
    }

    // These are the names of the unchanged image: a label in the file is matched against them even
    // when the same file renames the entry.
    [[nodiscard]] const tables::NameLists& names() const { return m_image.names(); }

private:
    struct Pending
    {
        // Points to a description the planner does not own; it must stay in place until finish()
        // has run.
        const TableDescription* table;
        int number;
        std::vector<Byte> bytes;
    };
    const compare::ImageSnapshot& m_image;
    ImportPlan& m_plan;
    Refusals m_refusals;
    // From table key and record number to the line or entry that named the record first.
    std::map<std::pair<std::string, int>, std::string> m_where;
    std::set<std::string> m_pastTheEnd;
    // A deque, because record() hands out pointers to the bytes of its elements: push_back on a
    // deque leaves earlier elements in place, where a growing vector would move them.
    std::deque<Pending> m_records;
};

bool sameWords(std::string_view a, std::string_view b)
{
    // The sizes are compared first, since std::equal with three iterators reads as many characters
    // from b as a has. The casts are needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Words without case or signs: "Help Text Address $:" and "help_text" are both "help text
// address" and "help text".
std::string plainWords(std::string_view text)
{
    std::string words;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            // Runs of other characters become a single space, and none is added at the start. In
            // "Help Text Address $:" the last space, the "$" and the ":" leave one space, which
            // the loop at the end removes.
            words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!words.empty() && words.back() != ' ') {
            words += ' ';
        }
    }
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}

// Why a field is no field of this record: "is a field of the records whose type is 2; this one's
// type is 1: Person".
std::string notDescribed(const TableDescription& table, const Field& field,
                         std::span<const Byte> record, const tables::NameLists& names)
{
    for (const tables::Variant& v : table.variants) {
        // Variants are chosen by a field's key; if the table has no such field, the variant cannot
        // explain anything and is passed over.
        const Field* chooser = table.findField(v.when);
        if (!chooser)
            continue;
        const std::string its =
            "this one's " + v.when + " is " + chooser->displayText(record, names);
        // Compares addresses, not keys, because two variants may each have a field with the same
        // key. The caller therefore has to pass the table's own field and not a copy.
        for (const Field& f : v.fields)
            if (&f == &field)
                return "is a field of the records whose " + v.when + " is " +
                       std::to_string(v.value) + "; " + its;
        // The other case: a common field whose place is taken over by the fields of this variant.
        if (std::find(v.replaces.begin(), v.replaces.end(), field.key) != v.replaces.end())
            return "is no field of the records whose " + v.when + " is " + std::to_string(v.value) +
                   "; " + its;
    }
    return "is no field of this record";
}

// A table's fields in the order an import stores them: first those no variant decides (the one
// that chooses the variant among them), then those a variant decides, read against the record as
// the first have left it.
std::vector<const Field*> storingOrder(const TableDescription& table)
{
    std::vector<const Field*> first;
    std::vector<const Field*> then;
    // Both groups keep the order of allFields(), so within a group the description's order still
    // decides.
    for (const Field* f : table.allFields())
        (table.variantDecides(*f) ? then : first).push_back(f);
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The field a column's header names: a field's key, ignoring case; or, where only one field of
// the table has it, its label or key in plain words, as a form shows it ("HP", "PP Cost", "Help
// Text Address $").
const Field* columnField(const TableDescription& table, std::string_view header)
{
    const std::string_view name = trimSpaces(header);
    const std::string plain = plainWords(name);
    // Holds the latest match by words. It counts only if it stays the sole one, whereas a match by
    // key returns at once, even after matches by words.
    const Field* byLabel = nullptr;
    int labels = 0;
    for (const Field* described : table.allFields()) {
        const Field& f = *described;
        if (sameWords(f.key, name))
            return &f;
        // A header made of signs alone has no words, and must not match a field whose words are
        // empty as well.
        if (plain.empty())
            continue;
        if ((!f.label.empty() && plainWords(f.label) == plain) || plainWords(f.key) == plain) {
            byLabel = &f;
            ++labels;
        }
    }
    // Repeated fields can share one label; a header with that label fits several of them and
    // therefore names none.
    return labels == 1 ? byLabel : nullptr;
}

// How a header fits a table: the columns that are its fields, and those that are not.
struct Fit
{
    const TableDescription* table = nullptr;
    // Runs parallel to the header, so the position of a cell in a row leads straight to its field.
    std::vector<const Field*> columns; // per column; null for number and unknown ones
    std::vector<std::string> unknown;
    // Used to rank the tables when unknown columns are to be ignored.
    std::size_t known = 0;
};

// Judges a header against a single table without refusing anything; the caller decides whether
// unknown columns matter. The number column is counted neither as known nor as unknown.
Fit fitOf(const TableDescription& table, const std::vector<std::string>& header,
          std::size_t numberColumn)
{
    Fit fit;
    fit.table = &table;
    fit.columns.assign(header.size(), nullptr);
    for (std::size_t c = 0; c < header.size(); ++c) {
        if (c == numberColumn)
            continue;
        fit.columns[c] = columnField(table, header[c]);
        if (fit.columns[c])
            ++fit.known;
        else
            fit.unknown.emplace_back(trimSpaces(header[c]));
    }
    return fit;
}

void planCsv(Planner& planner, std::string_view contents, std::string_view tableKey,
             bool ignoreUnknown, std::string& tableUsed, ImportPlan& plan,
             encounters::EncounterEdits& edits)
{
    // The reader reports trouble through this text, which therefore has to be tested before the
    // rows are used.
    std::string error;
    const CsvTable csv = CsvTable::read(contents, error);
    if (!error.empty()) {
        planner.refuse("The file is not CSV: " + error + ".");
        return;
    }
    if (csv.empty()) {
        planner.refuse("The file is empty.");
        return;
    }
    // A set of the encounter data: named, or told by its header (the map's 160 rows of 128
    // numbers have none).
    std::string set(tableKey);
    // The header is examined only when no table was named; a name given by the caller is taken as
    // it is.
    if (set.empty()) {
        for (const std::string& key : encounterSets()) {
            std::vector<std::string> header;
            for (const std::string_view cell : csv[0])
                header.push_back(std::string(trimSpaces(cell)));
            // The whole header must match, cell by cell, in the same order and case. A set whose
            // header is empty is left to the next test.
            if (!encounters::csvHeader(key).empty() && header == encounters::csvHeader(key))
                set = key;
        }
        // The map is recognised by its shape: the first row must have exactly the map's number of
        // columns, each cell holding nothing but digits.
        if (set.empty() && csv[0].size() == encounters::kMapColumns &&
            std::all_of(csv[0].begin(), csv[0].end(), [](std::string_view c) {
                const std::string_view t = trimSpaces(c);
                return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
            }))
            set = encounters::kMapKey;
    }
    // Encounter sets have their own reader and skip the record handling below. Their refusals pass
    // through the planner, so that they block the import like those of the tables.
    if (encounters::isSetKey(set)) {
        std::vector<std::string> refusals;
        edits.readCsv(set, csv, refusals);
        for (std::string& r : refusals)
            planner.refuse(std::move(r));
        tableUsed = set;
        return;
    }
    std::vector<std::string> header;
    for (const std::string_view cell : csv[0])
        header.emplace_back(cell);
    // The header's size stands for "not found", since no column can have that index.
    std::size_t numberColumn = header.size();
    for (std::size_t c = 0; c < header.size(); ++c) {
        if (sameWords(trimSpaces(header[c]), "number"))
            numberColumn = c;
    }
    if (numberColumn == header.size()) {
        planner.refuse("The file has no \"number\" column: each row must name its record.");
        return;
    }

    Fit fit;
    if (!tableKey.empty()) {
        const TableDescription* table = tables::findTable(tableKey);
        if (!table) {
            planner.refuse("There is no table \"" + std::string(tableKey) + "\".");
            return;
        }
        fit = fitOf(*table, header, numberColumn);
    } else {
        // The header names its table when its columns are fields of one table only; a header
        // that several tables have ("number,name": the PSI names, the items, the enemies) is
        // refused rather than guessed.
        std::vector<Fit> fits;
        // The header is tried on each table. Without ignoreUnknown all columns must be known; with
        // it, one known column is enough to be considered.
        for (const TableDescription* t : tables::allTables()) {
            Fit each = fitOf(*t, header, numberColumn);
            if (each.unknown.empty() || (ignoreUnknown && each.known > 0))
                fits.push_back(std::move(each));
        }
        if (ignoreUnknown && !fits.empty()) {
            // The tables that know the most of its columns.
            const std::size_t most =
                std::max_element(fits.begin(), fits.end(), [](const Fit& x, const Fit& y) {
                    return x.known < y.known;
                })->known;
            // Tables that know fewer columns than the best are dropped, but a tie stays a tie and
            // is refused below.
            std::erase_if(fits, [most](const Fit& f) { return f.known < most; });
        }
        // Zero fits and several fits end here alike. A header with nothing but "number" has no
        // unknown columns, so it fits each table and is refused as ambiguous.
        if (fits.size() != 1) {
            std::string names;
            for (const Fit& f : fits) {
                names += (names.empty() ? "" : ", ") + f.table->key;
                // Kept as a list besides the sentence, so that a caller can offer the tables to
                // choose from without reading the message.
                plan.fittingTables.push_back(f.table->key);
            }
            // A column that is a field of no table at all is named.
            std::vector<std::string> strangers;
            for (std::size_t c = 0; c < header.size(); ++c) {
                if (c == numberColumn || trimSpaces(header[c]).empty())
                    continue;
                // Tested against all tables, because a column may be known to some table and still
                // not go together with the others. Only columns known to none are named in the
                // message.
                const bool known =
                    std::any_of(tables::allTables().begin(), tables::allTables().end(),
                                [&](const TableDescription* t) {
                                    return columnField(*t, header[c]) != nullptr;
                                });
                if (!known)
                    strangers.push_back(inQuotes(trimSpaces(header[c])));
            }
            std::string named;
            for (const std::string& stranger : strangers)
                named += (named.empty() ? "" : ", ") + stranger;
            planner.refuse(
                !fits.empty() ? "The header fits more than one table (" + names +
                                    "). Name the table with --table."
                : !strangers.empty()
                    ? "The header fits no table: " +
                          std::string(strangers.size() == 1 ? "the column " : "the columns ") +
                          named +
                          (strangers.size() == 1 ? " is a field of none" : " are fields of none") +
                          " (line " + std::to_string(csv[0].line()) +
                          "). Name the table with --table, or leave the column out."
                    : "The header fits no table: its columns are not all fields of one table. "
                      "Name the table with --table.");
            return;
        }
        fit = std::move(fits.front());
    }
    const TableDescription* table = fit.table;
    tableUsed = table->key;
    // Recorded also when they are ignored, so that the caller can tell which columns were left
    // out.
    plan.unknownColumns = fit.unknown;
    if (!ignoreUnknown) {
        for (const std::string& column : fit.unknown) {
            planner.refuse(table->key + " line " + std::to_string(csv[0].line()) + ": the column " +
                           column + " is no field of " + table->key +
                           " (--ignore-unknown-columns imports the rest).");
        }
    }

    std::vector<const Field*>& columns = fit.columns;
    std::set<const Field*> seen;
    for (std::size_t c = 0; c < header.size(); ++c) {
        // Two different headers can name one field, for instance its key and its label, so the
        // fields are compared and not the header texts.
        if (columns[c] && !seen.insert(columns[c]).second) {
            planner.refuse(table->key + " line " + std::to_string(csv[0].line()) + ": the column " +
                           inQuotes(columns[c]->key) + " is there twice.");
            // Only the first of the two columns is read on, which avoids follow-up refusals about
            // the same field.
            columns[c] = nullptr;
        }
    }
    // Fields in the description's order, so that an argument is read with its action, and a
    // variant's fields after the field that chooses them.
    std::vector<std::size_t> order;
    // The columns are read in storing order, not in the file's: a type placed at the right end of
    // the sheet is still stored before the fields that depend on it.
    for (const Field* f : storingOrder(*table)) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c] == f)
                order.push_back(c);
        }
    }

    // Row 0 is the header. A refused row does not end the loop, so later rows are checked as well.
    for (std::size_t r = 1; r < csv.size(); ++r) {
        const CsvTable::Row row = csv[r];
        const std::string line = "line " + std::to_string(row.line());
        if (row.blank())
            continue;
        // A row of another length than the header has its cells under the wrong columns.
        if (const std::string why = rowFitRefusal(row, header.size()); !why.empty()) {
            planner.refuse(table->key + " " + line + ": " + why);
            continue;
        }
        if (numberColumn >= row.size()) {
            planner.refuse(table->key + " " + line + ": the row has no number.");
            continue;
        }
        // The number cell is checked before the planner is asked, so a bad number does not mark
        // any record as named.
        const std::optional<int> number = recordNumber(*table, row[numberColumn]);
        if (!number) {
            planner.refuse(table->key + " " + line + " number: " + inQuotes(row[numberColumn]) +
                           " is not " + numbersOf(*table));
            continue;
        }
        std::vector<Byte>* record = planner.record(*table, *number, line);
        if (!record)
            continue;
        CellReader reader(*record, planner.names());
        for (const std::size_t c : order) {
            if (c >= row.size())
                continue; // a short row keeps the fields it does not reach
            // A field a variant decides, left empty (as an export leaves another type's), keeps
            // its bytes as they stand; one this record does not have is refused.
            if (table->variantDecides(*columns[c]) && trimSpaces(row[c]).empty())
                continue;
            // The test uses the working copy, in which a type given in this row is already stored.
            // A field is thus judged by the record's new type.
            if (!table->describes(*columns[c], *record)) {
                if (!trimSpaces(row[c]).empty())
                    planner.refuse(table->key + " " + line + " (number " + std::to_string(*number) +
                                   ") " + columns[c]->key + ": " + inQuotes(row[c]) + " " +
                                   notDescribed(*table, *columns[c], *record, planner.names()));
                continue;
            }
            // An empty answer means the value was stored or was there already. Otherwise the
            // reason completes a sentence that names line, record, field and cell.
            const std::string why = reader.text(*columns[c], row[c]);
            if (!why.empty()) {
                planner.refuse(table->key + " " + line + " (number " + std::to_string(*number) +
                               ") " + columns[c]->key + ": " + inQuotes(row[c]) + " " + why);
            }
        }
    }
}

void planJson(Planner& planner, std::string_view contents, std::string& tableUsed,
              encounters::EncounterEdits& edits)
{
    // Measured on the raw text before parsing, so a file nested too deeply is refused before a
    // document is built from it.
    if (!jsonNestsWithin(contents)) {
        planner.refuse("The file nests its lists and objects more than " +
                       std::to_string(kJsonNestingLimit) +
                       " levels deep; a table file nests six at most.");
        return;
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(contents);
    } catch (const nlohmann::json::exception& error) {
        // Not only a syntax error: a number too large for a double (1e400) is refused too.
        planner.refuse(std::string("The file is not JSON: ") + error.what() + ".");
        return;
    }
    if (!document.is_object() || !document.contains("tables") || !document["tables"].is_object()) {
        planner.refuse("The file is not a table file: it has no \"tables\" object.");
        return;
    }
    // Format and version are optional: a file without them is read, but one that states another
    // value is refused.
    if (document.contains("format") && document["format"] != "tervik-tables") {
        planner.refuse("The file's \"format\" is not \"tervik-tables\".");
        return;
    }
    if (document.contains("version") && document["version"] != 1) {
        planner.refuse("The file is of version " + document["version"].dump() +
                       " of the table files; this program reads version 1.");
        return;
    }
    std::vector<std::string> used;
    // Goes by the program's tables and not by the file's keys. Keys that are no table are dealt
    // with after this loop.
    for (const TableDescription* table : tables::allTables()) {
        if (!document["tables"].contains(table->key))
            continue;
        used.push_back(table->key);
        const nlohmann::json& list = document["tables"][table->key];
        if (!list.is_array()) {
            planner.refuse(table->key + ": the table is not a list of records.");
            continue;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const nlohmann::json& entry = list[i];
            const std::string where = "entry " + std::to_string(i + 1);
            if (!entry.is_object() || !entry.contains("number")) {
                planner.refuse(table->key + " " + where + ": the entry has no \"number\".");
                continue;
            }
            const nlohmann::json& n = entry["number"];
            // Numbers and strings take the same path through recordNumber, so 7 and "7" name the
            // same record. A negative number, a fraction or any other type gives no record.
            const std::optional<int> number =
                n.is_number_unsigned()
                    ? recordNumber(*table, std::to_string(n.get<std::uint64_t>()))
                : n.is_string() ? recordNumber(*table, n.get<std::string>())
                                : std::nullopt;
            if (!number) {
                planner.refuse(table->key + " " + where + " number: " + n.dump() + " is not " +
                               numbersOf(*table));
                continue;
            }
            std::vector<Byte>* record = planner.record(*table, *number, where);
            if (!record)
                continue;
            // An unknown key is refused, yet the entry's other fields are still checked, so one
            // run shows their errors too.
            for (const auto& [key, value] : entry.items()) {
                if (key != "number" && !table->findField(key)) {
                    planner.refuse(table->key + " " + where + ": " + inQuotes(key) +
                                   " is not a field of " + table->key + ".");
                }
            }
            CellReader reader(*record, planner.names());
            // The order of keys within an entry has no effect: fields are stored in the table's
            // own order, the one that chooses a variant before those the variant decides.
            for (const Field* described : storingOrder(*table)) {
                const Field& field = *described;
                // A field the entry leaves out keeps its bytes.
                if (!entry.contains(field.key))
                    continue;
                const nlohmann::json& value = entry[field.key];
                // Stricter than the CSV path: an empty string for a field this record lacks is
                // refused too, since a JSON entry can simply leave the key out.
                if (!table->describes(field, *record)) {
                    planner.refuse(table->key + " " + where + " (number " +
                                   std::to_string(*number) + ") " + field.key + ": " +
                                   value.dump() + " " +
                                   notDescribed(*table, field, *record, planner.names()));
                    continue;
                }
                // Strings follow the same rules as CSV cells, so "N: label" works here as well.
                // Negative numbers, fractions, true, false, null and lists get the field's rule as
                // their answer.
                std::string why;
                if (value.is_string())
                    why = reader.text(field, value.get<std::string>());
                else if (value.is_number_unsigned())
                    why = reader.number(field, value.get<std::uint64_t>());
                else
                    why = "is not " + field.rule();
                if (!why.empty()) {
                    planner.refuse(table->key + " " + where + " (number " +
                                   std::to_string(*number) + ") " + field.key + ": " +
                                   value.dump() + " " + why);
                }
            }
        }
    }
    // Second pass, now by the file's keys: it picks up the encounter sets and refuses names that
    // are neither a set nor a table.
    for (const auto& [key, value] : document["tables"].items()) {
        if (encounters::isSetKey(key)) {
            std::vector<std::string> refusals;
            edits.readJson(key, value, refusals);
            for (std::string& r : refusals)
                planner.refuse(std::move(r));
            used.push_back(key);
        } else if (!tables::findTable(key)) {
            planner.refuse("There is no table \"" + key + "\".");
        }
    }
    // A file with several tables belongs to none in particular, so the step's table is left empty.
    tableUsed = used.size() == 1 ? used.front() : std::string();
}

} // namespace

std::optional<Format> formatOfPath(std::string_view path)
{
    // The last dot counts: "items.old.CSV" is CSV. If only a folder has a dot, what follows it
    // includes the rest of the path and matches no format.
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string extension(path.substr(dot + 1));
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "csv")
        return Format::Csv;
    if (extension == "json")
        return Format::Json;
    return std::nullopt;
}

std::string exportCsv(const compare::ImageSnapshot& image, const TableDescription& table)
{
    // A column for every field a record can have; a record's cells of fields it does not have
    // (another type's) stay empty.
    const std::vector<const Field*> columns = table.allFields();
    // The import needs this column to know which record a row belongs to.
    std::string text = "number";
    for (const Field* f : columns)
        text += "," + f->key;
    text += "\r\n";
    for (int number = table.firstNumber; number <= table.lastNumber(); ++number) {
        const auto record = image.record(table, number);
        text += std::to_string(number);
        for (const Field* f : columns) {
            // The comma is written even when the cell stays empty, so each row has as many cells
            // as the header and the import does not refuse its length.
            text += ',';
            if (table.describes(*f, record))
                text += csvCell(f->displayText(record, image.names()));
        }
        text += "\r\n";
    }
    return text;
}

// planCsv tries these keys in turn when it looks for the set a header belongs to.
const std::vector<std::string>& encounterSets()
{
    static const std::vector<std::string> sets = {encounters::kMembersKey,
                                                  encounters::kEncounterGroupsKey,
                                                  encounters::kMapKey, world::kPlacementsKey};
    return sets;
}

std::string exportSetCsv(const compare::ImageSnapshot& image, const std::string& set)
{
    return encounters::setCsv(image.game(), set);
}

std::string exportJson(const compare::ImageSnapshot& image,
                       const std::vector<const TableDescription*>& tablesToWrite,
                       const std::vector<std::string>& encounterSetsToWrite)
{
    // The ordered variant keeps keys in the order they are added, so format and version stand
    // before the tables and the fields follow the description.
    nlohmann::ordered_json document;
    document["format"] = "tervik-tables";
    document["version"] = 1;
    document["tables"] = nlohmann::ordered_json::object();
    for (const TableDescription* table : tablesToWrite) {
        nlohmann::ordered_json records = nlohmann::ordered_json::array();
        for (int number = table->firstNumber; number <= table->lastNumber(); ++number) {
            const auto record = image.record(*table, number);
            nlohmann::ordered_json entry;
            entry["number"] = number;
            // Only the fields this record has are written, because the import refuses a field that
            // the record's type lacks.
            for (const Field* described : table->fieldsOf(record)) {
                const Field& f = *described;
                // Names and addresses are written as text and the rest as raw numbers. This
                // matches CellReader::number, which refuses a number for these two kinds.
                if (f.kind == FieldKind::Name || f.kind == FieldKind::Address)
                    entry[f.key] = f.text(record);
                else
                    entry[f.key] = f.value(record);
            }
            records.push_back(std::move(entry));
        }
        document["tables"][table->key] = std::move(records);
    }
    // Encounter sets stand beside the tables in the same object; the import tells them apart by
    // their keys.
    for (const std::string& set : encounterSetsToWrite)
        document["tables"][set] = encounters::setJson(image.game(), set);
    // Indented by one tab a level. The replace handler puts a substitute character in place of
    // invalid UTF-8, where the default would throw.
    return document.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

ImportPlan planImport(const compare::ImageSnapshot& image, std::string_view contents, Format format,
                      std::string_view tableKey, bool ignoreUnknownColumns)
{
    // Declared before the planner, which keeps a reference to it and writes refusals and results
    // into it.
    ImportPlan plan;
    Planner planner(image, plan);
    encounters::EncounterEdits edits(image.game());
    std::string tableUsed;
    if (format == Format::Csv)
        planCsv(planner, contents, tableKey, ignoreUnknownColumns, tableUsed, plan, edits);
    else
        planJson(planner, contents, tableUsed, edits);
    encounters::EncounterEdits::Planned encounterPlan;
    if (edits.any()) {
        // Planned before finish(), so that a refusal from the encounter data also stops the writes
        // to the tables: the file is imported whole or not at all.
        encounterPlan = edits.plan();
        for (std::string& refusal : encounterPlan.refusals)
            planner.refuse(std::move(refusal));
    }
    planner.finish(tableUsed);
    // Without encounter writes, the plan that finish() left is already complete.
    if (!plan.ok() || encounterPlan.writes.empty())
        return plan;
    // The encounter data's writes join the tables' in the one step.
    if (encounters::isSetKey(plan.step.table))
        plan.step.records = encounterPlan.records;
    std::vector<PendingWrite> encounterWrites = encounterPlan.writes;
    // The table writes are applied first, so the comparison shows only what the encounter writes
    // add, and it uses the enemy names as the table writes leave them.
    const compare::ImageSnapshot before = image.patched(plan.step.writes);
    const compare::ImageSnapshot after = before.patched(encounterWrites);
    plan.encounterChanges = encounters::encounterChanges(
        before.game(), after.game(), before.names().enemyNames(), after.names().enemyNames());
    // Appended after the table writes, the same order in which the two snapshots above were
    // patched.
    for (PendingWrite& w : encounterWrites)
        plan.step.writes.push_back(std::move(w));
    plan.step.what = "import";
    return plan;
}

// Applies the import's rules to a single value outside a file. An empty result means the record
// now holds the value; otherwise the text is the reason and the record is unchanged.
std::string storeCell(const tables::Field& field, std::string_view text, std::vector<Byte>& record,
                      const tables::NameLists& names)
{
    CellReader reader(record, names);
    return reader.text(field, text);
}

std::string importChanges(const ImportPlan& plan)
{
    std::string text;
    // Counts changed fields, which can be more than the records: three fields in two records give
    // "3 fields in 2 records".
    const std::size_t fields = plan.changes.size();
    if (fields > 0) {
        text += std::to_string(fields) + (fields == 1 ? " field" : " fields") + " in " +
                std::to_string(plan.changedRecords) +
                (plan.changedRecords == 1 ? " record" : " records");
    }
    // The semicolon is written only between two parts. importSummary relies on it to find where
    // the part about the tables ends.
    if (const std::size_t others = plan.encounterChanges.size(); others > 0) {
        if (!text.empty())
            text += "; ";
        text += std::to_string(others);
        text += others == 1 ? " change" : " changes";
        text += " to the encounter data";
    }
    return text;
}

std::string importSummary(const ImportPlan& plan)
{
    // Tests the changes, not the writes, so the answer follows what a reader would see as
    // different.
    if (plan.changes.empty() && plan.encounterChanges.empty())
        return "No change: the image holds these values already.";
    // "3 fields in 2 records changed; 1 change to the encounter data."
    std::string text = importChanges(plan);
    // The word belongs to the part about the tables, so it goes before the semicolon, or at the
    // end if there is none. With encounter changes alone it is left out: "1 change to the
    // encounter data."
    if (!plan.changes.empty()) {
        const auto semicolon = text.find(';');
        text.insert(semicolon == std::string::npos ? text.size() : semicolon, " changed");
    }
    return text + ".";
}

} // namespace tervik::transfer
