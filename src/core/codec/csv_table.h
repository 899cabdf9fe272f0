#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tervik {

// A CSV file read whole (RFC 4180 and the dialects spreadsheets write: a byte-order mark, a
// semicolon or a tab as separator, Excel's "sep=;" first line), held compactly: the cells' text
// in one buffer and an offset a cell, so that a file of a million short rows takes a small
// multiple of its own size, not a string and a vector per cell.
class CsvTable
{
public:
    // One row: its cells as views into the table, and the line of the file it starts on.
    class Row
    {
    public:
        class Iterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::string_view;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = std::string_view;
            Iterator() = default;
            Iterator(const Row* row, std::size_t at) : m_row(row), m_at(at) {}
            std::string_view operator*() const { return (*m_row)[m_at]; }
            Iterator& operator++()
            {
                ++m_at;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator before = *this;
                ++m_at;
                return before;
            }
            bool operator==(const Iterator& other) const { return m_at == other.m_at; }

        private:
            const Row* m_row = nullptr;
            std::size_t m_at = 0;
        };

        [[nodiscard]] std::size_t size() const { return m_count; }
        [[nodiscard]] bool empty() const { return m_count == 0; }
        // The cell's text; empty past the row's end.
        [[nodiscard]] std::string_view operator[](std::size_t c) const;
        [[nodiscard]] Iterator begin() const { return Iterator(this, 0); }
        [[nodiscard]] Iterator end() const { return Iterator(this, m_count); }
        // Whether every cell is empty or spaces: no record.
        [[nodiscard]] bool blank() const;
        [[nodiscard]] std::size_t line() const { return m_line; }

    private:
        friend class CsvTable;
        const CsvTable* m_table = nullptr;
        std::size_t m_first = 0; // the index of its first cell
        std::size_t m_count = 0;
        std::size_t m_line = 0;
    };

    // Reads a file's text; on a syntax error the table is empty and error says where ("line 4:
    // ..."). Leading blank rows are no rows.
    [[nodiscard]] static CsvTable read(std::string_view contents, std::string& error);

    [[nodiscard]] std::size_t size() const { return m_rowFirst.size(); }
    [[nodiscard]] bool empty() const { return m_rowFirst.empty(); }
    [[nodiscard]] Row operator[](std::size_t r) const;
    [[nodiscard]] char separator() const { return m_separator; }

private:
    void addCell(std::string_view text);
    void endRow(std::size_t line);
    [[nodiscard]] std::size_t lineOf(std::size_t r) const;

    std::string m_text;
    std::vector<std::uint32_t> m_cellEnd;  // where each cell's text ends in m_text
    std::vector<std::uint32_t> m_rowFirst; // each row's first cell
    // Rows whose line is not the one after the row before (a quoted line break, blank lines):
    // (row, line) pairs in row order; every other row starts on the next line.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_lineJumps;
    char m_separator = ',';
};

// Why a row does not fit a header of this many columns: fewer cells, or more that hold
// something (the empty cells a spreadsheet leaves after the last column are no cells); empty when
// it fits.
[[nodiscard]] std::string rowFitRefusal(const CsvTable::Row& row, std::size_t columns);

// The columns of a file's header row by name, in any order, as spreadsheets write them (any
// case, spaces left out): each wanted name's column. A column that is none of them is refused,
// "<firstLine>: the column "x" is no column of <key>.", and so is a wanted one that is missing
// when required lists it.
[[nodiscard]] std::map<std::string, std::size_t>
namedColumns(const CsvTable& rows, const std::vector<std::string>& wanted,
             const std::vector<std::string>& required, const std::string& firstLine,
             const std::string& key, std::vector<std::string>& refusals);

} // namespace tervik
