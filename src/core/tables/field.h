#pragma once

#include "core/codec/field_input.h"
#include "core/data/label_tables.h"
#include "core/image/rom_position.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tervik::tables {

// The names a list can take from one image: the item names and the enemy rows, read once. Lists
// built from them (the enemy item list, the argument lists) are kept here too, so that a field's
// rows can be handed out by reference.
class NameLists
{
public:
    NameLists() = default;
    // From the bytes of items 1 to 253 and of the 230 enemy records.
    NameLists(std::span<const Byte> itemRecords, std::span<const Byte> enemyRecords,
              std::span<const Byte> psiRecords = {});

    // "Nothing", then items 1 to 253: row k is item k.
    [[nodiscard]] const LabelTable& itemsWithNothing() const { return m_itemsWithNothing; }
    // "(none)", then items 1 to 253: row k is item k.
    [[nodiscard]] const LabelTable& itemArguments() const { return m_itemArguments; }
    // The 256 values an item byte holds (a store's slot): "Nothing", items 1 to 253 by the
    // image's names, and the fixed item labels where the image holds no name (rows 254 and 255,
    // an item whose name is empty, and every row without an image).
    [[nodiscard]] const LabelTable& itemBytes() const;
    // The 230 enemy rows ("001: Insane Cultist"), record 0 first.
    [[nodiscard]] const LabelTable& enemyRows() const { return m_enemyRows; }
    // "(none)", then the 230 enemy rows: row k is enemy k.
    [[nodiscard]] const LabelTable& enemyArguments() const { return m_enemyArguments; }
    // Row k is PSI name k (1 to 17); row 0 has no label.
    [[nodiscard]] const LabelTable& psiNames() const { return m_psiNames; }
    // Row k is the name of enemy k (1 to 230); row 0 has no label.
    [[nodiscard]] const LabelTable& enemyNames() const { return m_enemyNames; }

private:
    LabelTable m_itemsWithNothing;
    LabelTable m_itemArguments;
    LabelTable m_itemBytes;
    LabelTable m_enemyRows;
    LabelTable m_enemyArguments;
    LabelTable m_psiNames;
    LabelTable m_enemyNames;
};

// How a field's bytes turn into the text a form shows and back.
enum class FieldKind
{
    Number,  // unsigned, low byte first, shown in decimal
    Address, // an address, low byte first, shown as two hexadecimal digits per byte
    Name,    // 25 bytes of game text, by the name rules
    List,    // a row index: the value is the row of a list; a value without a row is kept
    Bits,    // a byte of flags, each bit its own check box; shown as the byte in decimal
    // A word that is a row of a list below moneyFrom (an item), and from moneyFrom on money,
    // the word minus moneyFrom in dollars: shown "178: Bread roll" or "$1000".
    ItemOrMoney,
};

// Where a field's value points: a record of another table (its key and the game's number for the
// record).
struct Link
{
    std::string table; // "items", "battle_actions", "enemies", "psi", "battle_entries"
    int number = 0;
    friend bool operator==(const Link&, const Link&) = default;
};

// One field of a table's record, described once: what the forms show and take, what the
// comparison and the table files call it, and where its bytes lie.
struct Field
{
    std::string key;     // fixed: a column name and a JSON key ("hp", "byte_26")
    std::string label;   // as the form's label shows it, without the colon ("HP")
    std::string control; // the objectName of the form's control ("txtHP"); empty when unshown
    int offset = 0;      // in the record
    int width = 1;       // bytes
    FieldKind kind = FieldKind::Number;
    std::uint32_t max = 255; // the largest value the field takes (numbers and lists)
    // The rows of a list field, for a record (argument lists follow the action beside them).
    std::function<const LabelTable&(std::span<const Byte> record, const NameLists& names)> rows;
    // The caption of each bit of a Bits field, bit 0 first.
    std::vector<std::string> bitLabels;
    std::string page;    // the form's page that shows the field ("Stats"), where a form has pages
    std::string meaning; // what the field means, for a tooltip
    // A Bits field's bits: the mask of each and its caption.
    std::vector<std::pair<std::uint32_t, std::string>> bitMasks;
    // A field whose value is a record of another table: that table's key ("items"; for an
    // enemy's argument, whatever its action takes), and the record a record's value points at,
    // none for a value that means none (item 0 "Nothing", action 0).
    std::string refersTo;
    std::function<std::optional<Link>(std::span<const Byte> record)> link;
    // ItemOrMoney: the first word that is money, and the last row of its list that is a value.
    std::uint32_t moneyFrom = 0;
    std::uint32_t lastRow = 0;

    // The unsigned value of the field's bytes, low byte first (not for names).
    [[nodiscard]] std::uint32_t value(std::span<const Byte> record) const;
    void setValue(std::span<Byte> record, std::uint32_t value) const;
    // The name's 25 bytes.
    [[nodiscard]] std::span<const Byte> bytes(std::span<const Byte> record) const;

    // The text a form's box shows: a number in decimal, an address in hexadecimal, a name; a
    // list or a bit field as its value in decimal.
    [[nodiscard]] std::string text(std::span<const Byte> record) const;
    // The value in the words of the changes report and the table files: the form's text, and a
    // list field as "N: label" (a value without a row as the bare number).
    [[nodiscard]] std::string displayText(std::span<const Byte> record,
                                          const NameLists& names) const;

    // Reads a form's text for this field as the forms do, refusing (into check) what it cannot
    // store; a refused text reads as 0. Not for names.
    [[nodiscard]] std::uint32_t parse(std::string_view text, InputCheck& check) const;
    // A name's text as its 25 bytes, refused into check as the name rules say.
    [[nodiscard]] std::vector<Byte> parseName(std::string_view text, InputCheck& check) const;
    // What the field takes, in the words of a refusal ("a whole number from 0 to 255").
    [[nodiscard]] std::string rule() const;
};

// Other fields for some records of a table: for a record whose field `when` (outside the
// variant's bytes) holds `value`, `fields` stand for the fields named in `replaces`, covering the
// same bytes exactly once (an item box's contents where a person has a text address).
struct Variant
{
    std::string when;
    std::uint32_t value = 0;
    std::vector<Field> fields;
    std::vector<std::string> replaces;
};

// A table of the image described once: where its records lie, how the game numbers them, what
// names each, and its fields. Every byte of a record belongs to exactly one field, of `fields` or
// of the variant the record's bytes choose.
struct TableDescription
{
    std::string key;            // "enemies"
    std::string title;          // "Enemies"
    RomPosition firstRecord{0}; // the position of record number firstNumber
    int recordSize = 0;
    int count = 0;
    int firstNumber = 1; // the game's number of the first record the editors reach
    std::vector<Field> fields;
    // The record's name as the editor shows it.
    std::function<std::string(int number, std::span<const Byte> record, const NameLists& names)>
        recordName;
    std::string notes; // what the game does with the table
    // A table whose record n belongs to record n of another (the battle backgrounds of battle
    // group n): that table's key.
    std::string recordOf;
    std::vector<Variant> variants;

    // The index by key points into the fields: a description moves, and is never copied.
    TableDescription() = default;
    TableDescription(TableDescription&&) = default;
    TableDescription& operator=(TableDescription&&) = default;
    TableDescription(const TableDescription&) = delete;
    TableDescription& operator=(const TableDescription&) = delete;

    // The fields of one record, in offset order: `fields`, and where the record's bytes choose a
    // variant, its fields in place of those it replaces.
    [[nodiscard]] std::vector<const Field*> fieldsOf(std::span<const Byte> record) const;
    // The variant a record's bytes choose, or null.
    [[nodiscard]] const Variant* variantOf(std::span<const Byte> record) const;
    // Every field a record can have: `fields`, then each variant's (the columns of a table file
    // and of the table window).
    [[nodiscard]] std::vector<const Field*> allFields() const;
    // Whether a field describes this record (a variant's field only where the record chooses it).
    [[nodiscard]] bool describes(const Field& field, std::span<const Byte> record) const;
    // Whether a variant decides that: a variant's own field, or one a variant stands for.
    [[nodiscard]] bool variantDecides(const Field& field) const;

    [[nodiscard]] RomPosition recordPosition(int number) const
    {
        return firstRecord + recordSize * (number - firstNumber);
    }
    [[nodiscard]] int lastNumber() const { return firstNumber + count - 1; }
    // The field with this key, of `fields` or of a variant; a missing key is a fault of the
    // program.
    [[nodiscard]] const Field& field(std::string_view key) const;
    [[nodiscard]] const Field* findField(std::string_view key) const;
    // Builds the index by key; called once the fields are all in place.
    void indexFields();

private:
    std::map<std::string, const Field*, std::less<>> m_byKey;
};

// When a change of a record's bytes chooses another variant (an NPC's type made an item box):
// what its other bytes are read as before and after, "People and Objects 1410 becomes Item box:
// bytes 13-16, today Item Text 00C7A1B2, will be read as Contents 178: Bread roll and Unused 0".
// Empty when the record keeps its reading.
[[nodiscard]] std::string readingChangeWords(const TableDescription& table, int number,
                                             std::span<const Byte> before,
                                             std::span<const Byte> after, const NameLists& names);

// A field another program changed in the file since a form loaded it, which an apply would
// write over.
struct StaleField
{
    const Field* field = nullptr;
    std::string inFile; // the value now in the file, in the words of the changes report
    std::string typed;  // the value the form would write
};
// Among these fields of a record: those whose bytes in the file now differ both from what the
// form loaded and from what it would write.
[[nodiscard]] std::vector<StaleField>
staleFields(const std::vector<const Field*>& fields, std::span<const Byte> loaded,
            std::span<const Byte> now, std::span<const Byte> typed, const NameLists& names);

// Every table: the four the form editors edit (enemies, items, stores, PSI names), then the
// further ones of data/tables.json; the comparison lists them in this order.
[[nodiscard]] const std::vector<const TableDescription*>& allTables();
[[nodiscard]] const TableDescription* findTable(std::string_view key);

[[nodiscard]] const TableDescription& enemyTable();
[[nodiscard]] const TableDescription& itemTable();
[[nodiscard]] const TableDescription& storeTable();
[[nodiscard]] const TableDescription& psiTable();
// The further tables of data/tables.json, in the file's order.
[[nodiscard]] const std::vector<TableDescription>& moreTables();

} // namespace tervik::tables
