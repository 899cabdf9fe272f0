#pragma once

#include "core/image/rom_file.h"
#include "core/tables/field.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tervik::compare {

// The game image of one file, read whole in one go and addressed by RomPosition as the editors
// address it (position 513 is the first byte of the game image, with or without a copier
// header), with the names its lists show.
class ImageSnapshot
{
public:
    struct Loaded
    {
        std::unique_ptr<ImageSnapshot> snapshot; // null when the file was refused
        std::string error;                       // the editor's own refusal
    };
    // Opens the file read-only as the editor identifies it, refusing what the editor refuses.
    [[nodiscard]] static Loaded load(const std::string& path);
    // The image of a file open already.
    [[nodiscard]] static Loaded read(const RomFile& rom);
    // A game image held in memory (a patch's result), named after the file it would be.
    [[nodiscard]] static ImageSnapshot fromGame(std::vector<Byte> game, ImageLayout layout,
                                                const std::string& path);

    [[nodiscard]] ImageLayout layout() const { return m_layout; }
    [[nodiscard]] const std::vector<Byte>& game() const { return m_game; }
    // count bytes from a position; the caller keeps within the tables.
    [[nodiscard]] std::span<const Byte> at(RomPosition position, std::size_t count) const;
    // Whether the image reaches the end of a table.
    [[nodiscard]] bool holds(const tables::TableDescription& table) const;
    // Why it does not: "Deliveries lies past the end of short.smc: the file must be at least
    // 1,440,013 bytes long, and it has 1,048,576."; empty when it does.
    [[nodiscard]] std::string pastTheEnd(const tables::TableDescription& table) const;
    // A record of a table, by the game's record number.
    [[nodiscard]] std::span<const Byte> record(const tables::TableDescription& table,
                                               int number) const;
    [[nodiscard]] const tables::NameLists& names() const { return m_names; }
    // A copy with these bytes written into it, its names read again.
    [[nodiscard]] ImageSnapshot patched(const std::vector<PendingWrite>& writes) const;

private:
    void readNames();

    ImageLayout m_layout = ImageLayout::CopierHeader;
    std::string m_path;
    std::int64_t m_fileSize = 0;
    std::vector<Byte> m_game;
    tables::NameLists m_names;
};

// The sentence of ImageSnapshot::pastTheEnd, for a file of this layout and size.
[[nodiscard]] std::string pastTheEndSentence(const tables::TableDescription& table,
                                             const std::string& path, ImageLayout layout,
                                             std::int64_t fileSize);

} // namespace tervik::compare
