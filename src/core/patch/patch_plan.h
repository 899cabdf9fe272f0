#pragma once

#include "core/image/rom_file.h"
#include "core/patch/patch_formats.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tervik::patch {

// The CRC-32 of the retail US image as sold, without a copier header.
inline constexpr std::uint32_t kRetailCrc = 0xDC9BB451;
// "DC9BB451 (the retail image)", or the CRC alone.
[[nodiscard]] std::string crcWords(std::uint32_t crc);

// A file's game image (without its copier header) and the header, as the editor tells them,
// read without a lock.
struct GameFile
{
    std::vector<Byte> header; // 512 bytes, or none
    std::vector<Byte> game;
    ImageLayout layout = ImageLayout::CopierHeader;
    std::unique_ptr<RomFile> rom; // open for reading only
};
// The file, or nothing and the editor's sentence in error.
[[nodiscard]] std::optional<GameFile> readGameFile(const std::string& path, std::string& error);
// The game image and the copier header of a file already open (held locked by a command that
// writes into it); false and the sentence in error when it cannot be read.
[[nodiscard]] bool readGame(const RomFile& rom, std::vector<Byte>& header, std::vector<Byte>& game,
                            std::string& error);

// A patch applied to an image as the editor holds it: the game image and its copier header.
struct Outcome
{
    std::vector<Byte> header; // of the result: the image's own, or the result's when the patch
                              // was made against the whole headered file
    std::vector<Byte> game;
    std::string note;  // "made against a file with the copier header; applied to the whole file"
    std::string error; // why it does not fit; nothing else is set then
    bool alreadyApplied = false; // the image holds the patch's result already
};

// Patches of this game describe the game image without the copier header; a BPS made against a
// whole headered file is told by its base CRC (and applied to the whole file), and an IPS so made
// has its offsets moved back by 512 when headeredIps, whatever the image holds: what falls in the
// copier header it was made against is left out, and the note says so.
[[nodiscard]] Outcome applyToImage(const Patch& patch, const std::vector<Byte>& header,
                                   const std::vector<Byte>& game, bool headeredIps);

// What a patch says of itself, a line each: an .ebp's title, author and description ("Title:
// Hard mode"), a BPS's metadata text ("Metadata: ...").
[[nodiscard]] std::vector<std::string> metadataLines(const Patch& patch);

// The step that writes a result of the same length in place: the changed runs of the game image.
[[nodiscard]] WriteSet inPlaceStep(const std::vector<Byte>& game, const std::vector<Byte>& result);

} // namespace tervik::patch
