/*
 * Holds one file's game bytes in memory and serves reads, bounds checks and trial edits from them.
 * Both load paths and fromGame fill the bytes, the layout and the file size first and read the
 * names last, because the names are taken out of those same bytes. at() does the address
 * arithmetic for the other readers without checking ranges, so holds() is to be asked before
 * record() is used on a table that may not fit.
 */
#include "core/compare/image_snapshot.h"

#include "core/tables/enemies/enemy_record.h"
#include "core/tables/items/item_record.h"
#include "core/tables/psi/psi_names.h"

namespace tervik::compare {

namespace {
// Subtracting this from a position gives an index into m_game: position 515 is index 2.
constexpr RomPosition kGameStart{513}; // the first byte of the game image
} // namespace

ImageSnapshot::Loaded ImageSnapshot::load(const std::string& path)
{
    RomFile::Opened opened = RomFile::open(path, RomFile::Access::ReadOnly);
    if (!opened.file)
        return Loaded{nullptr, opened.error};
    // The snapshot keeps its own copy of the bytes, so the file may close when this returns.
    return read(*opened.file);
}

ImageSnapshot::Loaded ImageSnapshot::read(const RomFile& rom)
{
    auto snapshot = std::make_unique<ImageSnapshot>();
    snapshot->m_layout = rom.layout();
    snapshot->m_path = rom.path();
    snapshot->m_fileSize = rom.size();
    // A failed read is reported ahead of a wrong length, and in either case the half-filled
    // snapshot is dropped.
    if (const RomStatus status = rom.readGameImage(snapshot->m_game); !status.ok())
        return Loaded{nullptr, "Could not read " + rom.path() + ": " + status.reason() + "."};
    if (const RomStatus status = rom.checkLength(); !status.ok())
        return Loaded{nullptr, status.reason() + "."};
    snapshot->readNames();
    return Loaded{std::move(snapshot), std::string()};
}

ImageSnapshot ImageSnapshot::fromGame(std::vector<Byte> game, ImageLayout layout,
                                      const std::string& path)
{
    ImageSnapshot snapshot;
    snapshot.m_layout = layout;
    snapshot.m_path = path;
    // The size the file would have on disk, taken before game is moved from below. With a header,
    // 1,048,576 game bytes count as 1,049,088.
    snapshot.m_fileSize =
        static_cast<std::int64_t>(game.size()) + (layout == ImageLayout::NoCopierHeader ? 0 : 512);
    snapshot.m_game = std::move(game);
    snapshot.readNames();
    return snapshot;
}

void ImageSnapshot::readNames()
{
    // A game image too short for a list (a patch's result) gives that list no names.
    const auto within = [this](RomPosition position, std::size_t count) {
        const auto first = static_cast<std::size_t>(position - kGameStart);
        return first + count <= m_game.size() ? at(position, count) : std::span<const Byte>();
    };
    const std::size_t enemyBytes = enemies::kEnemyCount * enemies::kRecordSize;
    const std::size_t itemBytes = items::kItemCount * items::kRecordSize;
    const auto itemRecords = within(items::recordPosition(items::kFirstItem), itemBytes);
    const auto enemyRecords = within(enemies::kTablePosition, enemyBytes);
    // Without both the item and the enemy records no names are kept at all; a missing PSI table
    // alone only passes an empty span.
    if (itemRecords.size() != itemBytes || enemyRecords.size() != enemyBytes) {
        m_names = tables::NameLists();
        return;
    }
    m_names = tables::NameLists(
        itemRecords, enemyRecords,
        within(psi::kTablePosition, static_cast<std::size_t>(psi::kEntryCount * psi::kEntrySize)));
}

bool ImageSnapshot::holds(const tables::TableDescription& table) const
{
    // Tests the end of the last record: one of 10 bytes at position 613 needs 110 game bytes.
    const auto end =
        static_cast<std::size_t>(table.recordPosition(table.lastNumber()) - kGameStart) +
        static_cast<std::size_t>(table.recordSize);
    return end <= m_game.size();
}

std::string ImageSnapshot::pastTheEnd(const tables::TableDescription& table) const
{
    return holds(table) ? std::string() : pastTheEndSentence(table, m_path, m_layout, m_fileSize);
}

namespace {
// 1440013 as "1,440,013".
std::string withThousands(std::int64_t number)
{
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in where the digits left are a multiple of three, but never straight after
        // a minus sign: -123456 becomes -123,456.
        if (k > 0 && (digits.size() - k) % 3 == 0 && digits[k - 1] != '-')
            grouped += ',';
        grouped += digits[k];
    }
    return grouped;
}
} // namespace

std::string pastTheEndSentence(const tables::TableDescription& table, const std::string& path,
                               ImageLayout layout, std::int64_t fileSize)
{
    // The sentence speaks of file bytes, so a copier header counts: a table ending after 1,439,501
    // game bytes needs a file of 1,440,013.
    const std::int64_t header = layout == ImageLayout::NoCopierHeader ? 0 : 512;
    const std::int64_t needed =
        header + (table.recordPosition(table.lastNumber()) - kGameStart) + table.recordSize;
    return table.title + " lies past the end of " + path + ": the file must be at least " +
           withThousands(needed) + " bytes long, and it has " + withThousands(fileSize) + ".";
}

ImageSnapshot ImageSnapshot::patched(const std::vector<PendingWrite>& writes) const
{
    // Works on a copy, so this snapshot stays as it was. Writes go in by order, a later one
    // winning where two overlap, and each must lie inside the image.
    ImageSnapshot copy = *this;
    for (const PendingWrite& w : writes) {
        std::copy(w.bytes.begin(), w.bytes.end(), copy.m_game.begin() + (w.position - kGameStart));
    }
    copy.readNames();
    return copy;
}

std::span<const Byte> ImageSnapshot::at(RomPosition position, std::size_t count) const
{
    // The span looks into m_game, so it must not outlive the snapshot.
    return std::span<const Byte>(m_game).subspan(static_cast<std::size_t>(position - kGameStart),
                                                 count);
}

std::span<const Byte> ImageSnapshot::record(const tables::TableDescription& table, int number) const
{
    return at(table.recordPosition(number), static_cast<std::size_t>(table.recordSize));
}

} // namespace tervik::compare
