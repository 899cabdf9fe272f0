#pragma once

#include "core/image/rom_position.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tervik::patch {

// Hacks are shared as patches against the clean image: BPS (version 1, which checks its base)
// and IPS (which does not). Both describe the game image without the copier header.
enum class Format
{
    Bps,
    Ips,
};

// A patch read and checked, before it is applied.
struct Patch
{
    Format format = Format::Bps;
    std::uint64_t sourceSize = 0; // BPS: the base's size; IPS: unknown (0)
    std::uint64_t targetSize = 0; // BPS: the result's size; IPS: 0 unless the patch truncates
    std::uint32_t sourceCrc = 0;  // BPS only
    std::uint32_t targetCrc = 0;  // BPS only
    std::uint32_t patchCrc = 0;   // BPS only
    std::string metadata;         // BPS: the text it carries; .ebp: its JSON object
    std::size_t actions = 0;      // BPS actions, IPS records
    std::optional<std::uint64_t> truncateTo; // IPS: the length after "EOF"
    std::vector<Byte> bytes;                 // the whole patch file
};

// The patch in a file's bytes, every length checked against the file; the reason when it is not
// one ("the patch is cut short: ..."). No base is needed to read it.
struct Read
{
    std::optional<Patch> patch;
    std::string error;
};
[[nodiscard]] Read readPatch(std::vector<Byte> bytes);

// Applies a patch to a base: the result, or the reason it cannot be made (a BPS made for another
// base names its CRC-32 and the base's).
struct Applied
{
    std::vector<Byte> result;
    std::string error;
    std::size_t leftOut = 0; // IPS bytes that fell before the base's start (see ipsShift)
};
// ipsShift: an IPS's offsets are moved back by this many bytes (512 for one made against a file
// with the copier header, applied to the game image alone); what then falls before the base's
// start (the copier header) is left out and counted.
[[nodiscard]] Applied applyPatch(const Patch& patch, std::span<const Byte> base,
                                 std::uint64_t ipsShift = 0);

// The patch that turns source into target: only what changed, runs of one byte as one run.
// An IPS cannot describe a result over 16 MiB: empty, with the reason in error.
[[nodiscard]] std::vector<Byte>
createBps(std::span<const Byte> source, std::span<const Byte> target, const std::string& metadata);
[[nodiscard]] std::vector<Byte> createIps(std::span<const Byte> source,
                                          std::span<const Byte> target, std::string& error);

[[nodiscard]] std::uint32_t crc32Of(std::span<const Byte> bytes);
// "DC9BB451"
[[nodiscard]] std::string crcText(std::uint32_t crc);

} // namespace tervik::patch
