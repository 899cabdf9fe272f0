#include "core/sample/sample_image.h"

#include "core/encounters/encounter_data.h"

#include "core/image/checksum.h"
#include "core/image/image_facts.h"

#include "core/data/label_tables.h"
#include "core/image/rom_file.h"
#include "core/tables/enemies/enemy_record.h"
#include "core/tables/field.h"
#include "core/tables/items/item_record.h"
#include "core/tables/psi/psi_names.h"
#include "core/tables/stores/store_table.h"
#include "core/world/npc_placements.h"

#include <string_view>

namespace tervik::sample {

namespace {

class ImageWriter
{
public:
    explicit ImageWriter(std::vector<Byte>& image) : m_image(image) {}

    void byte(RomPosition position, int value)
    {
        m_image.at(static_cast<std::size_t>(position.value() - 1)) = static_cast<Byte>(value);
    }
    // Low byte first, as the game stores every multi-byte number.
    void number(RomPosition position, std::uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            byte(position + i, static_cast<int>((value >> (8 * i)) & 0xFF));
    }
    // Every printable character as its ASCII code plus 0x30, as the game does; so an underscore
    // or a grave accent lands on a code the game's text has no character for, shown as an
    // escape ("Yo[8F]yo").
    void name(RomPosition position, std::string_view text)
    {
        for (std::size_t k = 0; k < 25; ++k)
            byte(position + static_cast<int>(k), k < text.size() ? text[k] + 0x30 : 0);
    }

private:
    std::vector<Byte>& m_image;
};

void writePsiNames(ImageWriter& out)
{
    const LabelTable& names = SamplePsiNames();
    for (int i = 0; i < psi::kEntryCount; ++i)
        out.name(psi::entryPosition(i), names.at(i));
}

void writeItems(ImageWriter& out)
{
    using namespace items;
    const LabelTable& labels = ItemLabelList();
    for (int i = kFirstItem; i <= kLastItem; ++i) {
        const RomPosition record = recordPosition(i);
        out.name(record + kNameOffset, std::string_view(labels.at(i)).substr(1));
        out.byte(record + kTypeOffset, (i % 4) * 16 + 1);
        out.number(record + kCostOffset, static_cast<std::uint32_t>(i * 12 + 8), 2);
        // The first items are usable by everyone; later ones by one member each.
        const int who = i < 40 ? 0x0F : 1 << (i % 4);
        out.byte(record + kFlagsOffset, who | (i % 9 == 0 ? 0x60 : 0) | (i % 5 == 0 ? 0x80 : 0));
        out.number(record + kEffectOffset, static_cast<std::uint32_t>((i * 7) % 319), 2);
        out.byte(record + kStrengthOffset, (i * 3) % 100);
        out.byte(record + kEpOffset, i % 8);
        out.byte(record + kPowerOffset, (i * 5) % 60);
        out.byte(record + kSpecialOffset, i % 3);
        out.number(record + kHelpOffset, 0xC50000u + static_cast<std::uint32_t>(i) * 0x20, 3);
    }
}

void writeStores(ImageWriter& out)
{
    for (int s = 0; s < stores::kStoreCount; ++s) {
        for (int k = 0; k < stores::kSlotCount; ++k) {
            // Small stores sell fewer things; an empty slot holds 0.
            const bool used = k < 3 + s % 5;
            out.byte(stores::storePosition(s) + k, used ? 1 + (s * 11 + k * 17) % 253 : 0);
        }
    }
}

void writeEnemies(ImageWriter& out)
{
    using namespace enemies;
    const LabelTable& names = SampleEnemyNames();
    for (int e = 0; e < kEnemyCount; ++e) {
        const RomPosition record = recordPosition(e);
        const auto level = static_cast<std::uint32_t>(1 + e / 3);
        out.byte(record + kTheFlagOffset, e % 3 == 0 ? 1 : 0);
        out.name(record + kNameOffset, names.at(e));
        out.byte(record + kTypeOffset, e % 3);
        out.byte(record + kBattleSpriteOffset, e % 111);
        out.number(record + kOutsidePicOffset, static_cast<std::uint32_t>((e * 2) % 464), 2);
        out.number(record + kHpOffset, 20 + level * 37, 2);
        out.number(record + kPpOffset, e % 4 == 0 ? level * 5 : 0, 2);
        out.number(record + kExpOffset, level * level * 13, 4);
        out.number(record + kMoneyOffset, level * 9, 2);
        out.byte(record + kMovementOffset, e % 30);
        out.number(record + kStartTextOffset, 0xEF0000u + static_cast<std::uint32_t>(e) * 0x40, 3);
        out.number(record + kDeathTextOffset, 0xEF8000u + static_cast<std::uint32_t>(e) * 0x40, 3);
        out.byte(record + kPaletteOffset, e % 8);
        out.byte(record + kLevelOffset, static_cast<int>(level));
        out.byte(record + kMusicOffset, e % 192);
        out.number(record + kOffenseOffset, 5 + level * 3, 2);
        out.number(record + kDefenseOffset, 3 + level * 2, 2);
        out.byte(record + kSpeedOffset, static_cast<int>(2 + level) % 256);
        out.byte(record + kGutsOffset, static_cast<int>(level) % 40);
        out.byte(record + kLuckOffset, e % 20);
        out.byte(record + kIqOffset, (e * 3) % 30);
        out.byte(record + kMissRateOffset, e % 6);
        out.byte(record + kOrderOffset, e % 4);
        // Attack first; the second slot calls for help from the enemy itself, the third uses
        // PSI Fire 1 (argument row 4, stored as 5), the last prays.
        const int actions[kActionSlots] = {4, 62, 14, 7};
        const int arguments[kActionSlots] = {0, e + 1, 5, 0};
        for (int k = 0; k < kActionSlots; ++k) {
            out.number(record + kActionOffset + 2 * k, static_cast<std::uint32_t>(actions[k]), 2);
            out.byte(record + kArgumentOffset + k, arguments[k] % 256);
        }
        out.number(record + kFinalActionOffset, e % 10 == 0 ? 64 : 0, 2);
        out.byte(record + kItemFreqOffset, e % 8);
        out.byte(record + kItemOffset, e % 5 == 0 ? 0 : 1 + (e * 3) % 253);
        out.byte(record + kStatusOffset, 0);
        out.byte(record + kDeathSoundOffset, e % 25 == 24 ? 1 : 0);
        out.byte(record + kMaxCallOffset, e % 4);
    }
}

// Encounters of our own: every battle group a list of one or two enemies, every encounter
// group a list or two whose weights add up to 8, and the map in blocks of 8 x 8 cells.
void writeEncounters(std::span<Byte> game)
{
    using namespace encounters;
    const auto putNumber = [&game](std::int64_t at, std::uint32_t value, int width) {
        for (int k = 0; k < width; ++k)
            game[static_cast<std::size_t>(at + k)] = static_cast<Byte>(value >> (8 * k));
    };
    std::int64_t at = kMemberArea;
    for (int g = 0; g < kBattleGroupCount; ++g) {
        putNumber(kBattleGroups + g * kBattleGroupSize, static_cast<std::uint32_t>(at + kCpuBase),
                  4);
        const int entries = g % 5 == 0 ? 2 : 1;
        for (int k = 0; k < entries; ++k) {
            putNumber(at, 1 + static_cast<std::uint32_t>((g + k) % 3), 1);
            putNumber(at + 1, 1 + static_cast<std::uint32_t>((g * 7 + k * 31) % 230), 2);
            at += 3;
        }
        putNumber(at++, kEndOfMembers, 1);
        if (g == 0)
            at += 27; // bytes no address reaches, as in the game's own image
    }
    at = kEncounterArea;
    for (int n = 0; n < kEncounterGroupCount; ++n) {
        putNumber(kEncounterPointers + 4 * n, static_cast<std::uint32_t>(at + kCpuBase), 4);
        const bool alternative = n % 10 == 5;
        putNumber(at, alternative ? 100 + static_cast<std::uint32_t>(n) : 0, 2);
        putNumber(at + 2, n == 0 ? 0 : 5 + static_cast<std::uint32_t>(n % 16), 1);
        putNumber(at + 3, alternative ? 30 : 0, 1);
        at += 4;
        if (n == 0)
            continue;
        if (n % 2 == 0) {
            putNumber(at, 8, 1);
            putNumber(at + 1, static_cast<std::uint32_t>(n * 2 % kBattleGroupCount), 2);
            at += 3;
        } else {
            putNumber(at, 5, 1);
            putNumber(at + 1, static_cast<std::uint32_t>(n * 2 % kBattleGroupCount), 2);
            putNumber(at + 3, 3, 1);
            putNumber(at + 4, static_cast<std::uint32_t>((n * 2 + 1) % kBattleGroupCount), 2);
            at += 6;
        }
        if (alternative) {
            putNumber(at, 8, 1);
            putNumber(at + 1, static_cast<std::uint32_t>((n * 3) % kBattleGroupCount), 2);
            at += 3;
        }
    }
    for (int row = 0; row < kMapRows; ++row) {
        for (int column = 0; column < kMapColumns; ++column) {
            const int block = (row / 8) * (kMapColumns / 8) + column / 8;
            const int group = (row / 8 + column / 8) % 4 == 0 ? 0 : 1 + block % 202;
            putNumber(kEncounterMap + 2 * (row * kMapColumns + column),
                      static_cast<std::uint32_t>(group), 2);
        }
    }
}

// The world of our own: three teleport destinations, forty people, present boxes and objects
// (NPCs 1 to 40: every third a box, every fifth an object, the rest people), and the placement
// lists of six areas around the first destination, each with room to grow.
void writeWorld(ImageWriter& out, std::span<Byte> game)
{
    const tables::TableDescription& teleport = *tables::findTable("psi_teleport");
    const struct
    {
        const char* name;
        int x; // 8-pixel tiles
        int y;
    } places[] = {{"Hilltop", 240, 200}, {"Lakeside", 900, 700}, {"Dustbowl", 1800, 2400}};
    for (int k = 0; k < 3; ++k) {
        const RomPosition record = teleport.recordPosition(k + 1);
        out.name(record, places[k].name);
        out.number(record + teleport.field("dest_x").offset,
                   static_cast<std::uint32_t>(places[k].x), 2);
        out.number(record + teleport.field("dest_y").offset,
                   static_cast<std::uint32_t>(places[k].y), 2);
    }
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    for (int n = 1; n <= 40; ++n) {
        const RomPosition record = npcs.recordPosition(n);
        const int type = n % 3 == 0 ? 2 : n % 5 == 0 ? 3 : 1;
        out.byte(record, type);
        out.number(record + 1, static_cast<std::uint32_t>(type == 2 ? 195 : 10 + n * 7 % 400), 2);
        out.byte(record + 3, n % 9);
        out.number(record + 4, static_cast<std::uint32_t>(n * 13 % 895), 2);
        out.number(record + 6, static_cast<std::uint32_t>(100 + n), 2);
        out.byte(record + 8, type == 2 ? 1 : n % 3);
        out.number(record + 9, 0xC70000u + static_cast<std::uint32_t>(n) * 0x40, 4);
        if (type == 2) {
            // Items 1 to 12 in most boxes; every fourth box money.
            const std::uint32_t contents = n % 12 == 0 ? 256 + static_cast<std::uint32_t>(n) * 25
                                                       : static_cast<std::uint32_t>(n / 3);
            out.number(record + 13, contents, 2);
            out.number(record + 15, 0, 2);
        } else {
            out.number(record + 13, n % 2 == 0 ? 0xC78000u + static_cast<std::uint32_t>(n) : 0, 4);
        }
    }
    // Six areas from the first destination's: (240, 200) tiles is pixel (1920, 1600), area row
    // 6, column 7.
    using namespace world;
    std::int64_t at = kListArea;
    int npc = 1;
    for (int k = 0; k < 6; ++k) {
        const int area = (6 + k / 3) * kAreaColumns + 7 + k % 3;
        const int count = 4 + k % 3;
        const auto offset = static_cast<std::uint32_t>(at - kListBank);
        game[static_cast<std::size_t>(kPlacementTable + 2 * area)] =
            static_cast<Byte>(offset & 0xFF);
        game[static_cast<std::size_t>(kPlacementTable + 2 * area + 1)] =
            static_cast<Byte>(offset >> 8);
        game[static_cast<std::size_t>(at)] = static_cast<Byte>(count);
        game[static_cast<std::size_t>(at + 1)] = 0;
        for (int e = 0; e < count; ++e) {
            const std::int64_t entry = at + 2 + kEntrySize * e;
            game[static_cast<std::size_t>(entry)] = static_cast<Byte>(npc);
            game[static_cast<std::size_t>(entry + 1)] = 0;
            game[static_cast<std::size_t>(entry + 2)] = static_cast<Byte>(24 + 40 * e); // y
            game[static_cast<std::size_t>(entry + 3)] = static_cast<Byte>(32 + 36 * e); // x
            ++npc;
        }
        at += 2 + kEntrySize * count + 8; // room for two more
    }
}

} // namespace

std::vector<Byte> buildSampleImage(int mebibytes)
{
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::size_t gameSize = static_cast<std::size_t>(mebibytes) * kMiB;
    std::vector<Byte> image(RomFile::kCopierHeaderSize + gameSize, Byte{0});
    // The internal header at 0xFFC0: the title, map mode 0x31 (HiROM, FastROM), and the ROM
    // size byte, 2^N KiB.
    const auto header = [&image](std::int64_t offset, Byte mapMode, Byte romSize) {
        const auto at = static_cast<std::size_t>(RomFile::kCopierHeaderSize + offset);
        std::copy(RomFile::kTitle.begin(), RomFile::kTitle.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(at));
        image[at + kMapModeOffset] = mapMode;
        image[at + kRomSizeOffset] = romSize;
    };
    header(kHiRomHeaderOffset, 0x31, 0x0C); // 2^12 KiB: up to 4 MiB
    if (mebibytes > 4) {
        // ExHiROM: the header that counts 4 MiB further on (map mode 0x35); the one at 0xFFC0
        // stays as the expanding tool left it.
        header(kExHiRomHeaderOffset, 0x35, 0x0D);
    }

    ImageWriter out(image);
    writePsiNames(out);
    writeItems(out);
    writeStores(out);
    writeEnemies(out);
    writeEncounters(std::span<Byte>(image).subspan(RomFile::kCopierHeaderSize));
    writeWorld(out, std::span<Byte>(image).subspan(RomFile::kCopierHeaderSize));
    // The checksum right in the header that counts, as the game's own image has it.
    const std::span<const Byte> game(image.data() + RomFile::kCopierHeaderSize, gameSize);
    const std::int64_t counting = mebibytes > 4 ? kExHiRomHeaderOffset : kHiRomHeaderOffset;
    const Checksum sum = computeChecksum(game, counting);
    const auto at = static_cast<std::size_t>(RomFile::kCopierHeaderSize + counting +
                                             (kChecksumComplementOffset - kHiRomHeaderOffset));
    image[at] = static_cast<Byte>(sum.complement & 0xFF);
    image[at + 1] = static_cast<Byte>(sum.complement >> 8);
    image[at + 2] = static_cast<Byte>(sum.sum & 0xFF);
    image[at + 3] = static_cast<Byte>(sum.sum >> 8);
    return image;
}

} // namespace tervik::sample
