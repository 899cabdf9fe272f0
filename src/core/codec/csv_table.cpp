/*
 * Turns a CSV text into one flat table with the help of libcsv. All cell texts stand end to end in
 * a single string, with the end offset of each cell and the first cell index of each row beside
 * it, so a row is only a small view worked out on request. Line numbers are stored only where they
 * do not simply go up by one from row to row. The functions at the end check a row's width and
 * match header names to columns, and hand problems back as text for the caller to report.
 */
#include "core/codec/csv_table.h"

#include <csv.h>

#include <algorithm>
#include <cctype>

namespace tervik {

namespace {

// libcsv asks this which characters it may trim from the edges of an unquoted cell; by default
// those are space and tab.
int noSpace(unsigned char)
{
    return 0; // spaces are part of a cell, as RFC 4180 has it
}

// The separator a header line uses: a comma, or the semicolon or tab that spreadsheets of many
// locales write, whichever stands most often outside quotes (a comma when none does).
char separatorOf(std::string_view contents)
{
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    std::size_t tabs = 0;
    bool quoted = false;
    // A doubled quote inside a quoted cell flips the flag twice and so leaves it as it was. A line
    // break inside quotes does not end the header.
    for (const char c : contents) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\n')
            break;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    // Ties go to the comma, and between semicolon and tab to the semicolon. "a;b;c,d" has two
    // semicolons against one comma and gives the semicolon.
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

// True for an empty text too, as there is no other character to find.
bool spacesOnly(std::string_view text)
{
    return text.find_first_not_of(" \t\r") == std::string_view::npos;
}

} // namespace

// A cell starts where the one before it ends, the very first at 0. A column past the row's end
// reads as an empty cell. The view points into the table's text, so the table must outlive it.
std::string_view CsvTable::Row::operator[](std::size_t c) const
{
    if (c >= m_count)
        return {};
    const std::size_t cell = m_first + c;
    const std::size_t from = cell == 0 ? 0 : m_table->m_cellEnd[cell - 1];
    return std::string_view(m_table->m_text).substr(from, m_table->m_cellEnd[cell] - from);
}

bool CsvTable::Row::blank() const
{
    return std::all_of(begin(), end(), spacesOnly);
}

// r must be below the number of rows; it is not checked. The row keeps a pointer to this table, so
// the table has to stay alive and in place while the row is used.
CsvTable::Row CsvTable::operator[](std::size_t r) const
{
    Row row;
    row.m_table = this;
    row.m_first = m_rowFirst[r];
    // A row runs to the first cell of the next one, and the last row to the end of all cells.
    row.m_count = (r + 1 < m_rowFirst.size() ? m_rowFirst[r + 1] : m_cellEnd.size()) - row.m_first;
    row.m_line = lineOf(r);
    return row;
}

std::size_t CsvTable::lineOf(std::size_t r) const
{
    const auto jump =
        std::upper_bound(m_lineJumps.begin(), m_lineJumps.end(), r,
                         [](std::size_t row, const std::pair<std::uint32_t, std::uint32_t>& j) {
                             return row < j.first;
                         });
    if (jump == m_lineJumps.begin())
        return r + 1;
    const auto& [row, line] = *std::prev(jump);
    return line + (r - row);
}

void CsvTable::addCell(std::string_view text)
{
    m_text.append(text);
    m_cellEnd.push_back(static_cast<std::uint32_t>(m_text.size()));
}

// Must run before the row is added to m_rowFirst, whose size is taken as the new row's index. A
// jump is stored for the first row and wherever the line is not the one after the previous row's.
void CsvTable::endRow(std::size_t line)
{
    const std::size_t r = m_rowFirst.size();
    if (r == 0 || lineOf(r - 1) + 1 != line)
        m_lineJumps.emplace_back(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(line));
}

CsvTable CsvTable::read(std::string_view contents, std::string& error)
{
    error.clear();
    // Every "CSV UTF-8" save of a spreadsheet begins with a byte-order mark.
    if (contents.starts_with("\xEF\xBB\xBF"))
        contents.remove_prefix(3);
    struct Reader
    {
        CsvTable table;
        std::size_t rowStart = 0; // the first cell of the row being read
        std::size_t line = 1;     // the line the parser has reached
        std::size_t rowLine = 1;  // the line the current row started on
        bool inRow = false;
    } reader;
    // Excel's first line "sep=;" names the separator and is no row.
    std::size_t firstLine = 1;
    char separator = 0;
    if (contents.size() >= 5 && contents.substr(0, 4) == "sep=") {
        const std::size_t end = contents.find('\n');
        std::string_view line = contents.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.size() == 5) {
            separator = line[4];
            contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
            firstLine = 2;
        }
    }
    reader.line = reader.rowLine = firstLine;
    reader.table.m_separator = separator ? separator : separatorOf(contents);

    // At most a cell a separator and a row a line: room for them at once, so that the table
    // never holds a grown copy beside the old one.
    std::size_t separators = 0;
    std::size_t lines = 1;
    for (const char c : contents) {
        separators += c == reader.table.m_separator;
        lines += c == '\n';
    }
    reader.table.m_text.reserve(contents.size());
    reader.table.m_cellEnd.reserve(separators + lines);
    reader.table.m_rowFirst.reserve(lines);

    csv_parser parser{};
    // CSV_STRICT makes a misplaced quote an error instead of part of the cell, and CSV_STRICT_FINI
    // does the same for a quoted cell still open at the end of the text.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        error = "the CSV reader could not start";
        return {};
    }
    csv_set_space_func(&parser, noSpace);
    csv_set_delim(&parser, static_cast<unsigned char>(reader.table.m_separator));
    const auto onCell = [](void* text, std::size_t size, void* data) {
        auto* r = static_cast<Reader*>(data);
        // The first cell delivered opens the row and marks where its cells begin, which onRow
        // needs to test or remove them.
        if (!r->inRow) {
            r->inRow = true;
            r->rowStart = r->table.m_cellEnd.size();
        }
        // libcsv reuses its buffer for the next cell, so the text is copied into the table here.
        r->table.addCell(std::string_view(static_cast<const char*>(text), size));
    };
    const auto onRow = [](int, void* data) {
        auto* r = static_cast<Reader*>(data);
        CsvTable& t = r->table;
        if (!r->inRow)
            r->rowStart = t.m_cellEnd.size();
        r->inRow = false;
        // Blank rows before the first one that holds something are no rows.
        const bool leading = t.m_rowFirst.empty();
        bool blank = true;
        for (std::size_t c = r->rowStart; c < t.m_cellEnd.size() && blank; ++c) {
            const std::size_t from = c == 0 ? 0 : t.m_cellEnd[c - 1];
            blank = spacesOnly(std::string_view(t.m_text).substr(from, t.m_cellEnd[c] - from));
        }
        if (leading && blank) {
            // Takes the blank row's cells back out. The text is cut first, at the end of the last
            // cell before the row. Blank rows further down keep their cells, and Row::blank tells
            // them apart.
            t.m_text.resize(r->rowStart == 0 ? 0 : t.m_cellEnd[r->rowStart - 1]);
            t.m_cellEnd.resize(r->rowStart);
        } else {
            t.endRow(r->rowLine);
            t.m_rowFirst.push_back(static_cast<std::uint32_t>(r->rowStart));
        }
        r->rowLine = r->line;
    };
    // Fed a line at a time, so that each row knows the line it starts on.
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        end = end == std::string_view::npos ? contents.size() : end + 1;
        const std::string_view piece = contents.substr(start, end - start);
        // libcsv returns how many bytes it handled; fewer than it was given means an error in this
        // line.
        if (csv_parse(&parser, piece.data(), piece.size(), onCell, onRow, &reader) !=
            piece.size()) {
            error = "line " + std::to_string(reader.line) + ": " + csv_strerror(csv_error(&parser));
            csv_free(&parser);
            return {};
        }
        ++reader.line;
        if (!reader.inRow)
            reader.rowLine = reader.line;
        start = end;
    }
    // Also delivers the last row of a text that does not end in a line break, so the callbacks and
    // reader are needed once more.
    if (csv_fini(&parser, onCell, onRow, &reader) != 0) {
        error = "the file ends inside a quoted cell";
        csv_free(&parser);
        return {};
    }
    csv_free(&parser);
    reader.table.m_text.shrink_to_fit();
    reader.table.m_cellEnd.shrink_to_fit();
    reader.table.m_rowFirst.shrink_to_fit();
    // A member of a local is not moved on return by itself; without std::move the whole table
    // would be copied.
    return std::move(reader.table);
}

// Returns an empty text when the row fits. Spreadsheets often pad rows, so blank cells past the
// header's width are ignored: five cells with the last two blank fit three columns. A row with too
// few cells is refused.
std::string rowFitRefusal(const CsvTable::Row& row, std::size_t columns)
{
    std::size_t cells = row.size();
    while (cells > columns && spacesOnly(row[cells - 1]))
        --cells;
    if (cells == columns)
        return std::string();
    return "the row has " + std::to_string(cells) + (cells == 1 ? " cell" : " cells") +
           " and the header " + std::to_string(columns) +
           "; each row must have a cell for each column";
}

} // namespace tervik

namespace tervik {

// Maps each wanted name found in row 0 to its column index. Header names lose their spaces and are
// lowered before the comparison, so "Max HP" matches "maxhp", and the names in wanted must be in
// that form. Problems are added to refusals and the search goes on, so one call reports them all.
// A table without rows gives an empty map and no refusal.
std::map<std::string, std::size_t>
namedColumns(const CsvTable& rows, const std::vector<std::string>& wanted,
             const std::vector<std::string>& required, const std::string& firstLine,
             const std::string& key, std::vector<std::string>& refusals)
{
    std::map<std::string, std::size_t> column;
    if (rows.empty())
        return column;
    for (std::size_t c = 0; c < rows[0].size(); ++c) {
        std::string name(rows[0][c]);
        std::erase_if(name, [](char ch) { return ch == ' ' || ch == '\r'; });
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) {
            refusals.push_back(firstLine + ": the column \"" + std::string(rows[0][c]) +
                               "\" is no column of " + key + ".");
            continue;
        }
        // A name that stands twice in the header keeps the later column.
        column[name] = c;
    }
    for (const std::string& name : required) {
        if (!column.contains(name))
            refusals.push_back(firstLine + ": the column \"" + name + "\" is missing.");
    }
    return column;
}

} // namespace tervik
