#pragma once

#include "core/image/rom_position.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tervik {

// The outcome of a read or write of the image: success, or the system's reason for the failure.
class [[nodiscard]] RomStatus
{
public:
    enum class Kind
    {
        Ok,
        Failed,    // the system's reason, or a refusal
        Shortened, // the file lost bytes since it was opened; the reason is a whole sentence
        Replaced,  // the file at the image's path is no longer the one opened; a whole sentence
    };
    static RomStatus success() { return RomStatus(std::string(), Kind::Ok); }
    static RomStatus failure(std::string reason)
    {
        return RomStatus(std::move(reason), Kind::Failed);
    }
    static RomStatus shortened(std::string sentence)
    {
        return RomStatus(std::move(sentence), Kind::Shortened);
    }
    static RomStatus replaced(std::string sentence)
    {
        return RomStatus(std::move(sentence), Kind::Replaced);
    }

    [[nodiscard]] bool ok() const { return m_kind == Kind::Ok; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isShortened() const { return m_kind == Kind::Shortened; }
    [[nodiscard]] bool isReplaced() const { return m_kind == Kind::Replaced; }
    [[nodiscard]] const std::string& reason() const { return m_reason; }

private:
    RomStatus(std::string reason, Kind kind) : m_reason(std::move(reason)), m_kind(kind) {}
    std::string m_reason;
    Kind m_kind;
};

// Bytes to be written at a position.
struct PendingWrite
{
    RomPosition position;
    std::vector<Byte> bytes;
};

// The writes of one step the user takes (an apply, an undo, ...), with what the history says of
// it: what wrote it, the table (its key) and the game's numbers of the records.
struct WriteSet
{
    std::string what = "apply";
    std::string table;
    std::vector<int> records;
    std::vector<PendingWrite> writes;
};

class RomFile;

// Takes the writes of a step in place of the plain writes, to keep them undoable.
class WriteJournal
{
public:
    virtual ~WriteJournal() = default;
    virtual RomStatus commit(RomFile& rom, const WriteSet& set) = 0;
};

// Where the game image stands inside the file, told by the internal title.
enum class ImageLayout
{
    CopierHeader,   // the title after a 512-byte copier header: the usual .smc file
    NoCopierHeader, // the title at the very start of the game image: a bare image
    Unrecognised,   // no title at either place: read and written as if it had the header
};

// The one open image file. Every read and write of the image goes through here, at the time of
// the call, with positioned system calls: nothing is buffered or cached, and the length of the
// file never changes.
class RomFile
{
public:
    // The game's internal title, 21 bytes at game-image offset 0xFFC0, and in a 6 MiB (ExHiROM)
    // image at 0x40FFC0, in the header that counts there.
    static constexpr std::string_view kTitle = "EARTH BOUND          ";
    static constexpr std::int64_t kTitleGameOffset = 0xFFC0;
    static constexpr std::int64_t kExHiRomTitleGameOffset = 0x40FFC0;
    static constexpr std::int64_t kCopierHeaderSize = 512;
    // The largest file opened as an image: 16 MiB of game image (what an IPS can address, four
    // times the largest expansion) after a copier header.
    static constexpr std::int64_t kLargestFile = 16 * 1024 * 1024 + kCopierHeaderSize;
    // The last byte any editor touches: the end of the enemy table.
    static constexpr RomPosition kLastEditedPosition{1436763};

    enum class Access
    {
        ReadWrite, // the editor's: locked against every other program
        ReadOnly,  // for comparing: no locks, no writes
    };

    // Where the game image starts in a file, told as the editor tells it: by the internal title
    // after a copier header or at the very start (in either header), else by the size, which has
    // a copier header when it is a whole number of 32 KiB and 512 bytes.
    struct Identity
    {
        ImageLayout layout = ImageLayout::Unrecognised;
        bool headerless = false; // the game image starts at the file's first byte
        std::string headerRule;  // how it was told, when the title and the size disagree
    };
    // titleAt(offset): whether the file holds the internal title at that file offset.
    [[nodiscard]] static Identity identify(std::int64_t size,
                                           const std::function<bool(std::int64_t)>& titleAt);
    // Whether a game image of this many bytes is a size the game's images have.
    [[nodiscard]] static bool isGameSizeRecognised(std::int64_t gameSize);

    struct Opened
    {
        std::unique_ptr<RomFile> file; // null when the file was refused
        std::string error;             // why it was refused, in a sentence naming the file
    };

    // Opens the file for reading and writing in place, takes exclusive locks on it of both kinds
    // programs use (a flock lock and a POSIX record lock, as an open-file-description lock) and
    // identifies the image. Refuses files that cannot be opened, are not regular files, are held
    // by another program with either kind of lock, or are too short for the tables the editors
    // touch.
    // Read-only, it takes no lock and every write fails.
    [[nodiscard]] static Opened open(const std::string& path, Access access = Access::ReadWrite);

    ~RomFile();
    RomFile(const RomFile&) = delete;
    RomFile& operator=(const RomFile&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] ImageLayout layout() const { return m_layout; }
    // How the copier header was told, when the internal title and the size disagree ("by the
    // internal title; the size, 3,145,728 bytes, is a whole number of 32 KiB and says none");
    // empty when they agree.
    [[nodiscard]] const std::string& headerRule() const { return m_headerRule; }
    // Whether the game image is a size the game's images have: 3 MiB as sold, 4 or 6 MiB
    // expanded.
    [[nodiscard]] bool isSizeRecognised() const;

    // The file offset of a position: position - 1 with the copier header, position - 513 without.
    [[nodiscard]] std::int64_t fileOffset(RomPosition position) const;
    // The current length of the file, asked of the system.
    [[nodiscard]] std::int64_t size() const;
    // Whether the file still reaches the end of the tables the editors touch; when it does not,
    // why, as a sentence naming the file ("... is now N bytes, shorter than when it was opened").
    [[nodiscard]] RomStatus checkLength() const;
    // Whether this is the file at a path (the same file, not merely the same name).
    [[nodiscard]] bool isFileAt(const std::string& path) const;

    // The byte at a position; 0 past either end of the file or when the system refuses the read.
    [[nodiscard]] Byte ReadRomByte(RomPosition position) const;
    // Stores one byte at once. Refused past either end of the file.
    RomStatus WriteRomByte(RomPosition position, Byte value);

    // Reads bytes.size() consecutive bytes in one call. A read that reaches past the end of the
    // file fails (the file was shortened since it was opened); positions before its start read
    // as 0. On failure every byte is 0.
    RomStatus read(RomPosition first, std::span<Byte> bytes) const;
    // The whole game image (the file after its copier header, if it has one) in one read.
    RomStatus readGameImage(std::vector<Byte>& game) const;

    // Writes consecutive bytes in one call; refused whole if any of them lies past either end.
    RomStatus write(RomPosition first, std::span<const Byte> bytes);

    // Writes one step: first checks that the file at the image's path is still the file opened
    // (not deleted, not replaced by a new file of the same name), then hands the step to the
    // journal when there is one, or writes it as it stands.
    RomStatus commit(const WriteSet& set);
    void setJournal(WriteJournal* journal) { m_journal = journal; }
    [[nodiscard]] WriteJournal* journal() const { return m_journal; }
    // Whether the file at the image's path is still the file opened.
    [[nodiscard]] RomStatus checkStillAtPath() const;
    // Flushes what was written to the disk.
    RomStatus sync();
    // Becomes the file other was opened on (its descriptor, locks, layout and length), so that
    // everything that refers to this object goes on with the file now at the path; other is
    // left holding this object's old file, which it closes.
    void takeOver(RomFile& other);

private:
    RomFile(std::string path, int descriptor, ImageLayout layout);
    [[nodiscard]] RomStatus pastTheEnd() const;

    std::string m_path;
    std::string m_headerRule;
    std::int64_t m_openedSize = 0;
    WriteJournal* m_journal = nullptr;
    int m_descriptor;
    ImageLayout m_layout;
    bool m_headerless = false; // the game image starts at the file's first byte
};

} // namespace tervik
