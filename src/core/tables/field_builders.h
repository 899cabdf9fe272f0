#pragma once

#include "core/codec/ascii_control.h"
#include "core/tables/field.h"

#include <string>

namespace tervik::tables::build {

// Short ways to state the fields of a table's description.

[[nodiscard]] inline Field number(std::string key, std::string label, std::string control,
                                  int offset, int width, std::string page = {})
{
    Field f;
    f.key = std::move(key);
    f.label = std::move(label);
    f.control = std::move(control);
    f.offset = offset;
    f.width = width;
    f.kind = FieldKind::Number;
    f.max = width >= 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * width)) - 1;
    f.page = std::move(page);
    return f;
}

[[nodiscard]] inline Field address(std::string key, std::string label, std::string control,
                                   int offset, std::string page = {})
{
    Field f =
        number(std::move(key), std::move(label), std::move(control), offset, 3, std::move(page));
    f.kind = FieldKind::Address;
    return f;
}

[[nodiscard]] inline Field name(std::string key, std::string label, std::string control, int offset,
                                std::string page = {})
{
    Field f =
        number(std::move(key), std::move(label), std::move(control), offset, 1, std::move(page));
    f.kind = FieldKind::Name;
    f.width = 25;
    f.max = 0;
    return f;
}

// A list whose rows are a fixed label table.
[[nodiscard]] inline Field list(std::string key, std::string label, std::string control, int offset,
                                int width, const LabelTable& labels, std::string page = {})
{
    Field f = number(std::move(key), std::move(label), std::move(control), offset, width,
                     std::move(page));
    f.kind = FieldKind::List;
    const LabelTable* rows = &labels;
    f.rows = [rows](std::span<const Byte>, const NameLists&) -> const LabelTable& { return *rows; };
    return f;
}

// A list whose rows come from the image's names (or depend on the record).
template <typename Rows>
[[nodiscard]] Field listFrom(std::string key, std::string label, std::string control, int offset,
                             int width, Rows rows, std::string page = {})
{
    Field f = number(std::move(key), std::move(label), std::move(control), offset, width,
                     std::move(page));
    f.kind = FieldKind::List;
    f.rows = std::move(rows);
    return f;
}

// A byte that no form shows: "byte_26".
[[nodiscard]] inline Field unshown(int offset)
{
    const std::string n = std::to_string(offset);
    return number("byte_" + n, "Byte " + n, std::string(), offset, 1);
}

// The record name of a table whose records hold a name field: that name as the forms show it.
[[nodiscard]] inline std::function<std::string(int, std::span<const Byte>, const NameLists&)>
nameAt(int offset, int width = 25)
{
    return [offset, width](int, std::span<const Byte> record, const NameLists&) {
        return ASCIIControl::DecodeName(
            record.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(width)));
    };
}

// A description made once, its fields indexed by key.
template <typename Describe> [[nodiscard]] TableDescription indexed(Describe describe)
{
    TableDescription t = describe();
    t.indexFields();
    return t;
}

// The field's value is a record of the table, 0 meaning none.
inline Field linkedTo(Field f, std::string table)
{
    const int offset = f.offset;
    const int width = f.width;
    f.refersTo = table;
    f.link = [table, offset, width](std::span<const Byte> record) -> std::optional<Link> {
        std::uint32_t value = 0;
        for (int k = width - 1; k >= 0; --k)
            value = value << 8 | record[static_cast<std::size_t>(offset + k)];
        if (value == 0)
            return std::nullopt;
        return Link{table, static_cast<int>(value)};
    };
    return f;
}

} // namespace tervik::tables::build
