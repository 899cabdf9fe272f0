#include "core/patch/patch_formats.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tervik::patch {

namespace {

constexpr std::string_view kBpsMagic = "BPS1";
constexpr std::string_view kIpsMagic = "PATCH";
constexpr std::string_view kIpsEnd = "EOF";
// An IPS record's offset is three bytes: nothing at or past 16 MiB can be described, and a
// record may not start where its offset would read as "EOF".
constexpr std::uint64_t kIpsLimit = 0x1000000;
constexpr std::uint64_t kIpsEofOffset = 0x454F46;
constexpr std::size_t kIpsMaxRecord = 0xFFFF;
// A run of one byte this long costs less as a run-length record (8 bytes) than inside a record
// of plain bytes, the next record's 5-byte start counted.
constexpr std::size_t kIpsRunWorthARecord = 16;
// The largest base or result a BPS may declare: what an image of this game can be (16 MiB, as
// an IPS can address, and a copier header when made against the whole file). Checked before
// anything is allocated.
constexpr std::uint64_t kBpsLargest = 16 * 1024 * 1024 + 512;

enum BpsAction
{
    SourceRead = 0,
    TargetRead = 1,
    SourceCopy = 2,
    TargetCopy = 3,
};

// The numbers of BPS: seven bits a byte, the last byte marked by its top bit, each further byte
// counting from where the shorter forms end (so every number has one encoding).
class Reader
{
public:
    // The end is given apart from the bytes so that reading stops before the BPS footer. The bytes
    // are only viewed and must outlive the reader.
    Reader(std::span<const Byte> bytes, std::size_t end) : m_bytes(bytes), m_end(end) {}

    // The bytes 0x2C 0x81 give 44 from the first, then 128 for having gone on, then 1 * 128 from
    // the second: 300. On failure the value is partly summed and must not be used.
    bool number(std::uint64_t& value)
    {
        value = 0;
        std::uint64_t shift = 1;
        for (int k = 0; k < 10; ++k) {
            if (m_at >= m_end)
                return false;
            const Byte x = m_bytes[m_at++];
            value += (x & 0x7F) * shift;
            if (x & 0x80)
                return true;
            shift <<= 7;
            value += shift;
        }
        return false; // a number that never ends, or longer than 64 bits
    }
    // Compares with what is left instead of adding to the position, so a huge count cannot wrap
    // around. The position never passes the end, which keeps the subtraction from wrapping too.
    bool skip(std::uint64_t count)
    {
        if (count > m_end - m_at)
            return false;
        m_at += static_cast<std::size_t>(count);
        return true;
    }
    [[nodiscard]] std::size_t at() const { return m_at; }
    [[nodiscard]] std::size_t left() const { return m_end - m_at; }

private:
    std::span<const Byte> m_bytes;
    std::size_t m_end;
    std::size_t m_at = 0;
};

// The inverse of Reader::number(). Taking one off after each byte but the last matches the amount
// the reader adds there: 300 leaves 0x2C and 2, and 2 - 1 = 1 is then written as 0x81.
void putNumber(std::vector<Byte>& out, std::uint64_t value)
{
    for (;;) {
        const Byte x = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(static_cast<Byte>(0x80 | x));
            return;
        }
        out.push_back(x);
        --value;
    }
}

// The lowest bit is the sign and the rest the magnitude, so -3 becomes 3 * 2 + 1 = 7. applyBps()
// takes it apart in offsetOf.
void putSigned(std::vector<Byte>& out, std::int64_t value)
{
    putNumber(out, (static_cast<std::uint64_t>(value < 0 ? -value : value) << 1) |
                       (value < 0 ? 1u : 0u));
}

void putWord(std::vector<Byte>& out, std::uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<Byte>(value >> (8 * k)));
}

std::uint32_t wordAt(std::span<const Byte> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
        value = value << 8 | bytes[at + static_cast<std::size_t>(k)];
    return value;
}

std::uint32_t bigEndian(std::span<const Byte> bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int k = 0; k < count; ++k)
        value = value << 8 | bytes[at + static_cast<std::size_t>(k)];
    return value;
}

// False when the text would run past the end, so callers may ask at any position up to the end.
bool startsWith(std::span<const Byte> bytes, std::size_t at, std::string_view text)
{
    return bytes.size() >= at + text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char c, Byte b) { return static_cast<Byte>(c) == b; });
}

// Moves a copy's offset by a BPS signed number (its low bit the sign), refused when the offset
// would leave [0, end].
bool moveOffset(std::uint64_t& at, std::uint64_t encoded, std::uint64_t end)
{
    const std::uint64_t magnitude = encoded >> 1;
    if (encoded & 1) {
        if (magnitude > at)
            return false;
        at -= magnitude;
        return true;
    }
    if (magnitude > end - std::min(at, end))
        return false;
    at += magnitude;
    return true;
}

Read readBps(std::vector<Byte> bytes)
{
    Read read;
    if (bytes.size() < kBpsMagic.size() + 3 + 12)
        return Read{std::nullopt, "the patch is cut short: too short for a BPS patch"};
    const std::size_t footer = bytes.size() - 12;
    Patch p;
    p.format = Format::Bps;
    Reader r(bytes, footer);
    (void)r.skip(kBpsMagic.size());
    std::uint64_t metadataSize = 0;
    if (!r.number(p.sourceSize) || !r.number(p.targetSize) || !r.number(metadataSize))
        return Read{std::nullopt, "the patch is cut short in its sizes"};
    const std::size_t metadataAt = r.at();
    if (!r.skip(metadataSize))
        return Read{std::nullopt, "its metadata runs past the end of the patch"};
    p.metadata.assign(bytes.begin() + static_cast<std::ptrdiff_t>(metadataAt),
                      bytes.begin() + static_cast<std::ptrdiff_t>(r.at()));
    if (p.sourceSize > kBpsLargest || p.targetSize > kBpsLargest)
        return Read{std::nullopt,
                    "it declares a " + std::string(p.targetSize > kBpsLargest ? "result" : "base") +
                        " of " + std::to_string(std::max(p.sourceSize, p.targetSize)) +
                        " bytes, more than any image of this game can be (at most "
                        "16 MiB and a copier header)"};
    // Every action's length and offset is checked against the patch, the base and the result
    // here, in unsigned arithmetic before anything is added, so that applying never reads or
    // writes out of bounds.
    std::uint64_t written = 0;
    std::uint64_t sourceAt = 0;
    std::uint64_t targetAt = 0;
    while (r.left() > 0) {
        std::uint64_t data = 0;
        if (!r.number(data))
            return Read{std::nullopt, "an action is cut short"};
        const std::uint64_t length = (data >> 2) + 1;
        if (length > p.targetSize - written)
            return Read{std::nullopt, "an action writes past the end of the result"};
        switch (data & 3) {
        case SourceRead:
            if (written + length > p.sourceSize)
                return Read{std::nullopt, "a SourceRead reads past the end of the base"};
            break;
        case TargetRead:
            if (!r.skip(length))
                return Read{std::nullopt, "an action's bytes run past the end of the patch"};
            break;
        case SourceCopy:
        case TargetCopy: {
            std::uint64_t offset = 0;
            if (!r.number(offset))
                return Read{std::nullopt, "an action's offset is cut short"};
            const bool source = (data & 3) == SourceCopy;
            std::uint64_t& at = source ? sourceAt : targetAt;
            // The end a copy may read up to: the base's end, or what the result holds so far.
            const std::uint64_t end = source ? p.sourceSize : written;
            if (!moveOffset(at, offset, end) || (source ? length > end - at : at >= end))
                return Read{std::nullopt, source ? "a SourceCopy reads outside the base"
                                                 : "a TargetCopy reads bytes not yet written"};
            at += length;
            break;
        }
        default:
            break;
        }
        written += length;
        ++p.actions;
    }
    // Fewer bytes than the result has: the end of the patch is missing.
    if (written != p.targetSize)
        return Read{std::nullopt, "the patch is cut short: its actions make " +
                                      std::to_string(written) + " of the " +
                                      std::to_string(p.targetSize) +
                                      " bytes it says the result has"};
    p.sourceCrc = wordAt(bytes, footer);
    p.targetCrc = wordAt(bytes, footer + 4);
    p.patchCrc = wordAt(bytes, footer + 8);
    if (crc32Of(std::span<const Byte>(bytes).first(footer + 8)) != p.patchCrc)
        return Read{std::nullopt, "the patch's own CRC-32 does not match: it is damaged"};
    p.bytes = std::move(bytes);
    read.patch = std::move(p);
    return read;
}

Read readIps(std::vector<Byte> bytes)
{
    Patch p;
    p.format = Format::Ips;
    std::size_t at = kIpsMagic.size();
    for (;;) {
        // Tested before a record is read, because the marker stands where the next record's offset
        // would.
        if (startsWith(bytes, at, kIpsEnd)) {
            at += kIpsEnd.size();
            break;
        }
        if (bytes.size() < at + 5)
            return Read{std::nullopt, "the patch is cut short: no \"EOF\" after its last record"};
        const std::uint32_t size = bigEndian(bytes, at + 3, 2);
        at += 5;
        // A size of 0 marks a run, followed by a two-byte count and the byte to repeat.
        const std::size_t body = size == 0 ? 3 : size;
        if (bytes.size() < at + body)
            return Read{std::nullopt, "a record's bytes run past the end of the patch"};
        at += body;
        ++p.actions;
    }
    const std::size_t left = bytes.size() - at;
    // Three bytes are taken as a length even if the first is a brace, because this test comes
    // before the one for metadata.
    if (left == 3) {
        p.truncateTo = bigEndian(bytes, at, 3);
    } else if (left > 0 && bytes[at] == '{') {
        p.metadata.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    } else if (left > 0) {
        return Read{std::nullopt, std::to_string(left) + " bytes follow \"EOF\" that are neither "
                                                         "a length nor metadata"};
    }
    p.bytes = std::move(bytes);
    return Read{std::move(p), std::string()};
}

Applied applyBps(const Patch& p, std::span<const Byte> base)
{
    if (base.size() != p.sourceSize)
        return Applied{{},
                       "it was made for a base of " + std::to_string(p.sourceSize) +
                           " bytes, and this one has " + std::to_string(base.size())};
    if (const std::uint32_t crc = crc32Of(base); crc != p.sourceCrc)
        return Applied{{},
                       "it was made for a base with CRC-32 " + crcText(p.sourceCrc) +
                           "; this one has " + crcText(crc)};
    std::vector<Byte> target(static_cast<std::size_t>(p.targetSize));
    const std::size_t footer = p.bytes.size() - 12;
    Reader r(p.bytes, footer);
    std::uint64_t skipped = 0;
    (void)r.skip(kBpsMagic.size());
    (void)r.number(skipped);
    (void)r.number(skipped);
    (void)r.number(skipped);
    (void)r.skip(skipped);
    // Every length and offset was checked against the base and the result when the patch was
    // read; they are checked again here, in the same unsigned arithmetic, so that no patch can
    // make this read or write out of bounds.
    std::uint64_t out = 0;
    std::uint64_t sourceAt = 0;
    std::uint64_t targetAt = 0;
    while (r.left() > 0) {
        std::uint64_t data = 0;
        (void)r.number(data);
        const std::uint64_t length = (data >> 2) + 1;
        if (length > target.size() - out)
            return Applied{{}, "an action writes past the end of the result"};
        const auto to = target.begin() + static_cast<std::ptrdiff_t>(out);
        switch (data & 3) {
        case SourceRead:
            if (out + length > base.size())
                return Applied{{}, "a SourceRead reads past the end of the base"};
            std::copy_n(base.begin() + static_cast<std::ptrdiff_t>(out), length, to);
            break;
        case TargetRead: {
            const std::size_t from = r.at();
            if (!r.skip(length))
                return Applied{{}, "an action's bytes run past the end of the patch"};
            std::copy_n(p.bytes.begin() + static_cast<std::ptrdiff_t>(from), length, to);
            break;
        }
        case SourceCopy: {
            std::uint64_t offset = 0;
            (void)r.number(offset);
            if (!moveOffset(sourceAt, offset, base.size()) || length > base.size() - sourceAt)
                return Applied{{}, "a SourceCopy reads outside the base"};
            std::copy_n(base.begin() + static_cast<std::ptrdiff_t>(sourceAt), length, to);
            sourceAt += length;
            break;
        }
        case TargetCopy: {
            std::uint64_t offset = 0;
            (void)r.number(offset);
            if (!moveOffset(targetAt, offset, out) || targetAt >= out)
                return Applied{{}, "a TargetCopy reads bytes not yet written"};
            // Byte by byte, from bytes already written: a copy of the byte before is a run.
            for (std::uint64_t k = 0; k < length; ++k)
                target[static_cast<std::size_t>(out + k)] =
                    target[static_cast<std::size_t>(targetAt++)];
            break;
        }
        }
        out += length;
    }
    if (const std::uint32_t crc = crc32Of(target); crc != p.targetCrc)
        return Applied{{},
                       "the result's CRC-32 is " + crcText(crc) + ", not the " +
                           crcText(p.targetCrc) + " the patch promises"};
    return Applied{std::move(target), std::string()};
}

Applied applyIps(const Patch& p, std::span<const Byte> base, std::uint64_t shift)
{
    Applied applied;
    std::vector<Byte>& result = applied.result;
    result.assign(base.begin(), base.end());
    std::size_t at = kIpsMagic.size();
    // A record's bytes from its offset on, moved back by the shift: those that fall before the
    // base's start are left out.
    const auto put = [&](std::uint64_t offset, std::size_t count, const auto& byteAt) {
        std::size_t first = 0;
        if (offset < shift) {
            first = static_cast<std::size_t>(std::min<std::uint64_t>(shift - offset, count));
            applied.leftOut += first;
        }
        if (first == count)
            return;
        const auto start = static_cast<std::size_t>(offset + first - shift);
        if (result.size() < start + (count - first))
            result.resize(start + (count - first), 0);
        for (std::size_t k = first; k < count; ++k)
            result[start + k - first] = byteAt(k);
    };
    while (!startsWith(p.bytes, at, kIpsEnd)) {
        const std::size_t offset = bigEndian(p.bytes, at, 3);
        const std::uint32_t size = bigEndian(p.bytes, at + 3, 2);
        at += 5;
        if (size == 0) {
            const std::size_t count = bigEndian(p.bytes, at, 2);
            const Byte value = p.bytes[at + 2];
            at += 3;
            put(offset, count, [value](std::size_t) { return value; });
        } else {
            const std::size_t from = at;
            put(offset, size, [&p, from](std::size_t k) { return p.bytes[from + k]; });
            at += size;
        }
    }
    if (p.truncateTo && *p.truncateTo >= shift && *p.truncateTo - shift < result.size())
        result.resize(static_cast<std::size_t>(*p.truncateTo - shift));
    return applied;
}

} // namespace

std::uint32_t crc32Of(std::span<const Byte> bytes)
{
    // The call with a null buffer gives the starting value, which is also the result for empty
    // input.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call.
    for (std::size_t at = 0; at < bytes.size(); at += 0x40000000) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 0x40000000);
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc);
}

std::string crcText(std::uint32_t crc)
{
    // Eight digits and the terminating null. Small values are padded: 0x1A2B becomes "00001A2B".
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", crc);
    return buffer;
}

Read readPatch(std::vector<Byte> bytes)
{
    if (startsWith(bytes, 0, kBpsMagic))
        return readBps(std::move(bytes));
    if (startsWith(bytes, 0, kIpsMagic))
        return readIps(std::move(bytes));
    return Read{std::nullopt, "it is no patch: it begins with neither \"BPS1\" nor \"PATCH\""};
}

Applied applyPatch(const Patch& patch, std::span<const Byte> base, std::uint64_t ipsShift)
{
    return patch.format == Format::Bps ? applyBps(patch, base) : applyIps(patch, base, ipsShift);
}

std::vector<Byte> createBps(std::span<const Byte> source, std::span<const Byte> target,
                            const std::string& metadata)
{
    std::vector<Byte> out(kBpsMagic.begin(), kBpsMagic.end());
    putNumber(out, source.size());
    putNumber(out, target.size());
    putNumber(out, metadata.size());
    out.insert(out.end(), metadata.begin(), metadata.end());
    // All bytes before this are already encoded; those from here up to i wait to be written as one
    // TargetRead.
    std::size_t literal = 0;   // bytes of the result not yet written, from here
    std::int64_t targetAt = 0; // where the decoder's TargetCopy offset stands
    const auto action = [&out](int command, std::uint64_t length) {
        putNumber(out, ((length - 1) << 2) | static_cast<std::uint64_t>(command));
    };
    // Does not move literal itself, so a caller that goes on encoding must set it afterwards.
    const auto flush = [&](std::size_t end) {
        if (end == literal)
            return;
        action(TargetRead, end - literal);
        out.insert(out.end(), target.begin() + static_cast<std::ptrdiff_t>(literal),
                   target.begin() + static_cast<std::ptrdiff_t>(end));
    };
    std::size_t i = 0;
    while (i < target.size()) {
        // What the base holds at the same place: read from it.
        std::size_t same = 0;
        while (i + same < target.size() && i + same < source.size() &&
               source[i + same] == target[i + same])
            ++same;
        // A match shorter than four bytes is used only when no literal bytes are waiting.
        // Otherwise it would split one TargetRead in two and save little or nothing.
        if (same >= 4 || (same > 0 && literal == i)) {
            flush(i);
            action(SourceRead, same);
            i += same;
            literal = i;
            continue;
        }
        // A run of one byte: the byte once, then copies of the byte before.
        std::size_t run = 1;
        while (i + run < target.size() && target[i + run] == target[i])
            ++run;
        if (run >= 8) {
            // With i = 100, a run of 20 and targetAt = 0, byte 100 is flushed as a literal, then
            // 19 bytes are copied from offset +100. The decoder's position ends at 100 + 19 = 119,
            // which is what targetAt becomes; a mismatch would shift every later TargetCopy.
            flush(i + 1);
            action(TargetCopy, run - 1);
            putSigned(out, static_cast<std::int64_t>(i) - targetAt);
            targetAt = static_cast<std::int64_t>(i + run - 1);
            i += run;
            literal = i;
            continue;
        }
        ++i;
    }
    flush(target.size());
    putWord(out, crc32Of(source));
    putWord(out, crc32Of(target));
    // Must come last, as it covers the two checksums just appended.
    putWord(out, crc32Of(out));
    return out;
}

std::vector<Byte> createIps(std::span<const Byte> source, std::span<const Byte> target,
                            std::string& error)
{
    if (target.size() > kIpsLimit) {
        error = "an IPS patch cannot describe an image of " + std::to_string(target.size()) +
                " bytes: its offsets end at 16 MiB (use BPS)";
        return {};
    }
    std::vector<Byte> out(kIpsMagic.begin(), kIpsMagic.end());
    const auto differs = [&](std::size_t k) {
        return k >= source.size() || source[k] != target[k];
    };
    const auto record = [&](std::size_t offset, std::size_t size, const Byte* bytes, bool rle) {
        out.push_back(static_cast<Byte>(offset >> 16));
        out.push_back(static_cast<Byte>(offset >> 8));
        out.push_back(static_cast<Byte>(offset));
        out.push_back(static_cast<Byte>(rle ? 0 : size >> 8));
        out.push_back(static_cast<Byte>(rle ? 0 : size));
        if (rle) {
            out.push_back(static_cast<Byte>(size >> 8));
            out.push_back(static_cast<Byte>(size));
            out.push_back(*bytes);
        } else {
            out.insert(out.end(), bytes, bytes + size);
        }
    };
    std::size_t i = 0;
    while (i < target.size()) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        // A record never starts where its offset reads as "EOF": it starts a byte earlier.
        const std::size_t start = i == kIpsEofOffset ? i - 1 : i;
        std::size_t run = 1;
        while (i + run < target.size() && run < kIpsMaxRecord && target[i + run] == target[i])
            ++run;
        if (run >= 8 && start == i) {
            record(i, run, &target[i], true);
            i += run;
            continue;
        }
        std::size_t end = i + 1;
        // The identical bytes that end the record so far: a run long enough for a run-length
        // record of its own ends the record where it starts, wherever it stands.
        std::size_t same = 1;
        // Changed bytes, with short stretches of unchanged ones kept inside the record.
        while (end < target.size() && end - start < kIpsMaxRecord) {
            if (differs(end)) {
                same = target[end] == target[end - 1] ? same + 1 : 1;
                ++end;
                if (same >= kIpsRunWorthARecord && end - same > start) {
                    end -= same;
                    break;
                }
                continue;
            }
            std::size_t gap = 0;
            while (end + gap < target.size() && !differs(end + gap) && gap < 6)
                ++gap;
            if (gap >= 6 || end + gap >= target.size() || end + gap - start > kIpsMaxRecord)
                break;
            end += gap;
            same = 1;
            while (same < kIpsRunWorthARecord && end - same > start &&
                   target[end - same - 1] == target[end - 1])
                ++same;
        }
        record(start, end - start, &target[start], false);
        i = end;
    }
    out.insert(out.end(), kIpsEnd.begin(), kIpsEnd.end());
    if (target.size() < source.size()) {
        out.push_back(static_cast<Byte>(target.size() >> 16));
        out.push_back(static_cast<Byte>(target.size() >> 8));
        out.push_back(static_cast<Byte>(target.size()));
    }
    return out;
}

} // namespace tervik::patch
