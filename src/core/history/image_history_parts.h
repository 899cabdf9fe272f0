#pragma once

// What the parts of ImageHistory share (image_history.cpp: opening, writing and reading steps;
// history_recovery.cpp: settling and recovering steps cut short; history_undo.cpp: the stacks,
// undo, redo and revert). Not for use outside the history.
#include "core/history/image_history.h"

#include <string>
#include <vector>

namespace tervik::history::detail {

[[nodiscard]] std::string systemReason(int error);
[[nodiscard]] std::string plural(std::size_t count, const std::string& one,
                                 const std::string& many);
// The title of a step's table ("several tables" for a step over many).
[[nodiscard]] std::string tableWords(const std::string& key);
// Whether the History window lists a step in this state.
[[nodiscard]] bool isListed(Entry::State state);

// The runs of bytes a write changes, gaps of a few unchanged bytes kept inside a run.
void addChangedRuns(RomPosition first, const std::vector<Byte>& before,
                    const std::vector<Byte>& after, std::vector<Span>& spans);

// How a step's bytes stand in the image now: each byte the step changed holds its new value, its
// old one, or neither.
struct Tally
{
    std::size_t newBytes = 0;
    std::size_t oldBytes = 0;
    std::size_t foreignBytes = 0;
    std::vector<std::string> foreign; // the fields holding neither, in order, each once
    int recordsWritten = 0;
    int recordsTotal = 0;
};
[[nodiscard]] Tally tally(const RomFile& rom, const Entry& e);

// The bytes that take the image from what it holds at the step's positions to the step's bytes
// before it (towardsAfter false) or after it. Each position must hold the bytes at the other
// end, or for a step cut short either end; false and the position where it does not.
bool planTowards(const RomFile& rom, const Entry& step, bool towardsAfter, std::vector<Span>& out,
                 RomPosition& refused);

} // namespace tervik::history::detail
