#pragma once

#include <iosfwd>
#include <string>

namespace tervik::cli {

// The exit statuses of tervik-cli.
inline constexpr int kExitSame = 0;    // diff: no difference; other commands: done
inline constexpr int kExitDiffers = 1; // diff: the images differ
inline constexpr int kExitRefused = 2; // bad arguments, or a file the editor would refuse

// `tervik-cli diff REFERENCE IMAGE [--json]`: what changed from REFERENCE to IMAGE, one line per
// differing field in table order, then record, then field; then a line counting the differing
// bytes outside the tables, when there are any.
int diff(const std::string& referencePath, const std::string& imagePath, bool json,
         std::ostream& out, std::ostream& err, bool impact = false);

// What every command that writes into an image is told: --no-history writes even when the
// history cannot be written; --force writes into a file the editor would ask about (no internal
// title, or a size no image of the game has).
struct WriteOptions
{
    bool noHistory = false;
    bool force = false;
};

// `tervik-cli history IMAGE [--json]`: the steps of the image's history, newest first.
int history(const std::string& imagePath, bool json, std::ostream& out, std::ostream& err);
// `tervik-cli undo IMAGE` and `tervik-cli redo IMAGE`: 0 done, 1 nothing to do, 2 refused.
int undo(const std::string& imagePath, const WriteOptions& w, std::ostream& out, std::ostream& err);
int redo(const std::string& imagePath, const WriteOptions& w, std::ostream& out, std::ostream& err);
// `tervik-cli recover IMAGE --finish|--roll-back`: finishes or rolls back a step cut short;
// 0 done, 1 nothing to recover, 2 refused.
int recover(const std::string& imagePath, bool finish, const WriteOptions& w, std::ostream& out,
            std::ostream& err);

// `tervik-cli export IMAGE [--table T] [--format csv|json] [--output FILE [--force]]`: never
// over the image, a locked image, or (without force) any existing file.
int exportTables(const std::string& imagePath, const std::string& table, const std::string& format,
                 const std::string& output, bool force, std::ostream& out, std::ostream& err);
// `tervik-cli import IMAGE FILE [--dry-run] [--format csv|json] [--table T]`: 0 imported (or
// nothing to change), 2 refused, nothing written.
struct ImportOptions
{
    bool dryRun = false;
    std::string format; // csv, json, or empty for the extension
    std::string table;  // a CSV's table, or empty for its header
    bool noHistory = false;
    bool ignoreUnknown = false; // --ignore-unknown-columns
    bool force = false;         // into a file the editor would ask about
};
int importTables(const std::string& imagePath, const std::string& file,
                 const ImportOptions& options, std::ostream& out, std::ostream& err);

// `tervik-cli info IMAGE [--json]`: the size, mapping, headers, checksum and CRC-32.
int info(const std::string& imagePath, bool json, std::ostream& out, std::ostream& err);
// `tervik-cli fix-checksum IMAGE`: the checksum of the header that counts, as one step; "right
// already" writes nothing. 0 done or right, 2 refused.
int fixChecksum(const std::string& imagePath, const WriteOptions& w, std::ostream& out,
                std::ostream& err);

// `tervik-cli patch create --clean CLEAN IMAGE --output FILE [--format bps|ips|ebp]
// [--title T] [--author A] [--description D] [--force]`: the patch that turns CLEAN into IMAGE.
// A BPS carries a description as its metadata; an .ebp is an IPS followed by a JSON object of its
// title, author and description; a plain IPS carries none, and what a format cannot carry is
// refused.
struct PatchCreateOptions
{
    std::string output;
    std::string format; // bps, ips, ebp; empty: by the output's extension, else BPS
    std::string title;
    std::string author;
    std::string description;
    bool force = false;
};
int patchCreate(const std::string& cleanPath, const std::string& imagePath,
                const PatchCreateOptions& o, std::ostream& out, std::ostream& err);
struct PatchOptions
{
    std::string output; // a new file for the result; empty: in place
    bool dryRun = false;
    bool force = false; // --output may write over an existing file; the image may be one the
                        // editor would ask about
    bool headeredPatch = false; // an IPS made against a file with the copier header
    bool noHistory = false;
};
// `tervik-cli patch apply PATCH IMAGE [--output FILE] [--dry-run]`: checked first, the changes
// printed in the words of diff; in place as one step of the history. 0 done, 1 nothing to do
// (applied already), 2 refused.
int patchApply(const std::string& patchPath, const std::string& imagePath, const PatchOptions& o,
               std::ostream& out, std::ostream& err);
// `tervik-cli patch info PATCH [--clean CLEAN] [--json]`.
int patchInfo(const std::string& patchPath, const std::string& cleanPath, bool json,
              std::ostream& out, std::ostream& err);

// `tervik-cli merge --base BASE OURS THEIRS [--output FILE] [--prefer ours|theirs] [--resolve
// FILE] [--dry-run] [--json] [--force] [--no-history]`: 0 merged with no conflict left, 1
// conflicts left (nothing written), 2 refused.
struct MergeOptions
{
    std::string base;
    std::string ours;
    std::string theirs;
    std::string output; // empty: in place into OURS
    std::string prefer; // "ours", "theirs" or empty
    std::string resolve;
    bool dryRun = false;
    bool json = false;
    bool force = false;
    bool noHistory = false;
};
int mergeImages(const MergeOptions& options, std::ostream& out, std::ostream& err);

// `tervik-cli encounters IMAGE --enemy N [--json]`: the battle groups holding enemy N, the
// encounter groups that can start them (weight and chance), and the number of map cells.
int encountersOf(const std::string& imagePath, int enemy, bool json, std::ostream& out,
                 std::ostream& err);
// `tervik-cli map IMAGE --output FILE.png [--enemy N] [--scale N]`: the encounter map as a PNG
// picture, a cell a square of N pixels (4 unless told), the cells where enemy N can appear
// highlighted and the others dimmed.
// `tervik-cli refs IMAGE TABLE NUMBER [--json]`: every use of the record (table, record number
// and name, field), exit 0; with `--unused TABLE`, the records of TABLE nothing uses.
int refs(const std::string& imagePath, const std::string& table, int number,
         const std::string& unusedTable, bool json, std::ostream& out, std::ostream& err);
int mapPicture(const std::string& imagePath, const std::string& output, int enemy, int scale,
               bool force, std::ostream& out, std::ostream& err, bool npcs = false);
// `tervik-cli npcs IMAGE [--type person|box|object] [--item N] [--area N] [--json]`: each NPC
// with its type, what a box holds, and where it stands (area and map position).
struct NpcOptions
{
    std::string image;
    std::string type; // person, box, object; empty: all three
    int item = -1;    // only the boxes holding this item
    int area = -1;    // only the NPCs placed in this area
    bool json = false;
};
int listNpcs(const NpcOptions& options, std::ostream& out, std::ostream& err);

// `tervik-cli tables [--roff]`: every table, a line each (key, title, records, first number),
// or as the lines of a man page.
int listTables(bool roff, std::ostream& out);

// The whole command line; what main() runs.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace tervik::cli
