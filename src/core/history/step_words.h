#pragma once

#include "core/history/image_history.h"
#include "core/tables/field.h"

#include <map>
#include <string>
#include <vector>

namespace tervik::history {

// One step of the history in the words of the changes report.
struct StepWords
{
    std::string what;  // "Apply", "Undo", "Redo", "Revert", "Import"
    std::string table; // the table's title, "Enemies"; empty for several tables
    // "1 Insane Cultist", "1 Insane Cultist, 2 Spook", "... and 227 more"; for several tables
    // "233 records in 2 tables"
    std::string records;
    std::vector<std::string> fieldChanges; // "hp 94 -> 120"
    // A step of the checksum alone (a fix, its undo): told by its change, not a count of fields.
    bool checksumOnly = false;
    [[nodiscard]] std::string changes() const; // "hp 94 -> 120; exp 353 -> 400"
    // The first of them, then "and N more": "hp 94 -> 120; exp 353 -> 400 and 228 more"
    [[nodiscard]] std::string summary(std::size_t shown = 10) const;
    // "Enemies 1 Insane Cultist"
    [[nodiscard]] std::string subject() const;
};

// The image as it stood at one point of its history: the bytes now, and where later steps wrote,
// the bytes from before those steps. Listing the history newest first, each step is described
// against the view and then steps it back, so that a step's words come from the bytes as the
// step found and left them, whatever later steps wrote over or beside them.
class HistoryView
{
public:
    explicit HistoryView(const RomFile& rom) : m_rom(rom) {}
    [[nodiscard]] const RomFile& rom() const { return m_rom; }
    // Bytes as of this point of the history.
    RomStatus read(RomPosition first, std::span<Byte> bytes) const;
    // Puts this point's bytes into a copy of a stretch of the game image read now (game[k] is
    // game-image offset k).
    void overlay(std::vector<Byte>& game) const;
    // The view moves to just before this step (the next older one to describe).
    void stepBack(const Entry& entry);
    // A step written after every step the view went back over: where none of those touched a
    // byte, the view reads this step's byte before it (the view stays where it stood in the
    // history). Given oldest first.
    void stepUnder(const Entry& newer);

private:
    const RomFile& m_rom;
    std::map<std::int32_t, Byte> m_before; // position -> its byte before a later step
    // The image's bytes, a block at a time as they are first read, so that describing many
    // steps reads each stretch of the file once. A block read after later steps were written
    // reads their bytes where they wrote, which stepUnder has put under the view already.
    mutable std::map<std::int32_t, std::vector<Byte>> m_blocks;
};

// The words of a step: its record bytes before and after it are the view's bytes with the
// step's own before- and after-bytes put in. Without a view, the image as it is now: right for
// the newest step.
[[nodiscard]] StepWords describeStep(const Entry& entry, const HistoryView& view,
                                     const tables::NameLists& names);
[[nodiscard]] StepWords describeStep(const Entry& entry, const RomFile& rom,
                                     const tables::NameLists& names);

// The names the lists of the image show now, read in one go.
[[nodiscard]] tables::NameLists currentNames(const RomFile& rom);

} // namespace tervik::history
