#pragma once

#include "core/merge/three_way_merge.h"

#include <optional>
#include <string>
#include <vector>

namespace tervik::merge {

// The largest patch a merge reads: no patch of this game's images needs more.
inline constexpr std::size_t kLargestPatch = 16 * 1024 * 1024;

// Whether a path names a patch (.bps, .ips, .ebp) rather than an image.
[[nodiscard]] bool isPatchPath(const std::string& path);

// What to do with an image the editor would ask about (no internal title, a size no image of
// the game has): refuse it (the command line), or take it (the user said yes).
enum class OddImages
{
    Refuse,
    Accept,
};
// An image as the editor would open it without asking: readable, with the internal title, of a
// size the game's images have; else nothing, and why in error (odd set when it was refused for
// being such an image, which the editor would ask about).
[[nodiscard]] std::optional<Side> readImage(const std::string& path, std::string& error,
                                            OddImages odd = OddImages::Refuse,
                                            bool* wasOdd = nullptr);
// OURS or THEIRS: an image, or a patch applied to BASE with every check patch apply makes (a BPS
// made for another base is refused naming both CRC-32s; an IPS is taken as made against BASE).
[[nodiscard]] std::optional<Side> readSide(const std::string& path, const Side& base,
                                           std::string& error, OddImages odd = OddImages::Refuse,
                                           bool* wasOdd = nullptr);

// A resolve file: {"resolve": [{"table": "enemies", "number": 7, "field": "hp", "take":
// "theirs"}, {"table": "encounter_map", "cell": [37, 12], "take": "ours"}, {"bytes":
// "0x2F0000-0x2F001F", "take": "base"}]} (the list may also stand under "conflicts", as the merge's
// JSON report writes it). take is ours, theirs, base, or a field's value as export writes it (a
// map cell's: its encounter group). Every entry must name an open conflict; refusals, a line
// each, when any does not or its value is refused (nothing is settled then).
[[nodiscard]] std::vector<std::string> applyResolveFile(Result& result, std::string_view text);

} // namespace tervik::merge
