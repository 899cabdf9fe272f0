#pragma once

#include "core/image/rom_position.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tervik::testing {

// Builds an image file in a temporary folder for one test: full size by default (the 512-byte
// copier header, then 3 MiB of game image, zero-filled) with the internal title in place.
// Bytes and names are put at RomPositions; the folder goes with the object.
class TestImage
{
public:
    static constexpr std::size_t kFullSize = 512 + 3 * 1024 * 1024; // 3,146,240 bytes

    enum class Kind
    {
        CopierHeader,   // the title at file offset 0x101C0
        NoCopierHeader, // the title at file offset 0xFFC0; positions shift by 512
        NoTitle,        // no title anywhere; positions as with the header
    };

    explicit TestImage(Kind kind = Kind::CopierHeader, std::size_t size = kFullSize);
    // Adopts prepared bytes as the whole file, as with the copier header.
    explicit TestImage(const std::vector<Byte>& contents);
    ~TestImage();
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] const std::string& folder() const { return m_folder; }

    void put(RomPosition position, std::initializer_list<Byte> bytes);
    void put(RomPosition position, std::span<const Byte> bytes);
    // Each character as the game stores it (its ASCII code plus 0x30, so "-" and "'" land on
    // codes outside the editor's map), then 0 bytes up to fieldLength.
    void putName(RomPosition position, std::string_view text, std::size_t fieldLength = 25);
    // The raw game codes of a text, without padding.
    [[nodiscard]] static std::vector<Byte> gameCodes(std::string_view text);

    [[nodiscard]] std::vector<Byte> bytes() const;
    [[nodiscard]] std::vector<Byte> bytesAt(RomPosition position, std::size_t count) const;
    [[nodiscard]] Byte at(RomPosition position) const;

    // The file offset of a position in this image.
    [[nodiscard]] std::int64_t offsetOf(RomPosition position) const;
    // The RomPositions at which two copies of this file differ, ascending.
    [[nodiscard]] std::vector<std::int32_t> changedPositions(const std::vector<Byte>& before,
                                                             const std::vector<Byte>& after) const;

private:
    std::string m_folder;
    std::string m_path;
    Kind m_kind;
};

// While it lives, every write beyond the first few kilobytes of any file fails with EFBIG, as
// writes fail on a full disk: the process's file size limit is lowered (and the signal that limit
// raises ignored), then put back.
class WriteFailure
{
public:
    WriteFailure();
    // Writes fail past this many bytes of any file instead: a write that crosses the limit
    // writes the bytes before it and then fails, as a write cut short by a full disk does.
    explicit WriteFailure(std::uint64_t limit);
    ~WriteFailure();
    WriteFailure(const WriteFailure&) = delete;
    WriteFailure& operator=(const WriteFailure&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// A folder in the temporary directory, removed with everything in it when the object goes.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace tervik::testing
