#include "core/compare/image_snapshot.h"

#include "core/tables/enemies/enemy_record.h"
#include "core/tables/items/item_record.h"
#include "core/tables/psi/psi_names.h"

namespace tervik::compare {

namespace {
constexpr RomPosition kGameStart{513}; // the first byte of the game image
} // namespace

ImageSnapshot::Loaded ImageSnapshot::load(const std::string& path)
{
    RomFile::Opened opened = RomFile::open(path, RomFile::Access::ReadOnly);
    if (!opened.file)
        return Loaded{nullptr, opened.error};
    return read(*opened.file);
}

ImageSnapshot::Loaded ImageSnapshot::read(const RomFile& rom)
{
    auto snapshot = std::make_unique<ImageSnapshot>();
    snapshot->m_layout = rom.layout();
    if (const RomStatus status = rom.readGameImage(snapshot->m_game); !status.ok())
        return Loaded{nullptr, "Could not read " + rom.path() + ": " + status.reason() + "."};
    if (const RomStatus status = rom.checkLength(); !status.ok())
        return Loaded{nullptr, status.reason() + "."};
    snapshot->readNames();
    return Loaded{std::move(snapshot), std::string()};
}

void ImageSnapshot::readNames()
{
    m_names = tables::NameLists(
        at(items::recordPosition(items::kFirstItem),
           static_cast<std::size_t>(items::kItemCount * items::kRecordSize)),
        at(enemies::kTablePosition,
           static_cast<std::size_t>(enemies::kEnemyCount * enemies::kRecordSize)),
        at(psi::kTablePosition, static_cast<std::size_t>(psi::kEntryCount * psi::kEntrySize)));
}

bool ImageSnapshot::holds(const tables::TableDescription& table) const
{
    const auto end =
        static_cast<std::size_t>(table.recordPosition(table.lastNumber()) - kGameStart) +
        static_cast<std::size_t>(table.recordSize);
    return end <= m_game.size();
}

ImageSnapshot ImageSnapshot::patched(const std::vector<PendingWrite>& writes) const
{
    ImageSnapshot copy = *this;
    for (const PendingWrite& w : writes) {
        std::copy(w.bytes.begin(), w.bytes.end(), copy.m_game.begin() + (w.position - kGameStart));
    }
    copy.readNames();
    return copy;
}

std::span<const Byte> ImageSnapshot::at(RomPosition position, std::size_t count) const
{
    return std::span<const Byte>(m_game).subspan(static_cast<std::size_t>(position - kGameStart),
                                                 count);
}

std::span<const Byte> ImageSnapshot::record(const tables::TableDescription& table, int number) const
{
    return at(table.recordPosition(number), static_cast<std::size_t>(table.recordSize));
}

} // namespace tervik::compare
