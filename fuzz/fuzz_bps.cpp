// The BPS reader. The first byte chooses how the rest is read: (even) "BPS1" and the bytes as
// they come, which almost never carry a right patch CRC and base CRC; (odd) a patch built from
// them, action by action, with its sizes and every CRC right, beside a decoder written here from
// the published format: what it decodes, the program gives byte for byte, and what it refuses
// (a copy outside the base or of bytes not yet written, an offset past the 64-bit bound, a
// result of another size than declared), the program refuses too.
#include "fuzz_patches.h"

#include <optional>

namespace {

using namespace tervik;

enum Kind
{
    SourceRead = 0,
    TargetRead = 1,
    SourceCopy = 2,
    TargetCopy = 3,
};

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

void putCrc(std::vector<Byte>& out, std::uint32_t crc)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<Byte>(crc >> (8 * k)));
}

class Bytes
{
public:
    explicit Bytes(std::span<const std::uint8_t> input) : m_input(input) {}
    Byte next() { return m_at < m_input.size() ? m_input[m_at++] : Byte{0}; }
    [[nodiscard]] bool left() const { return m_at < m_input.size(); }

private:
    std::span<const std::uint8_t> m_input;
    std::size_t m_at = 0;
};

// Moves a relative offset as the format says; false when it would leave [0, end].
bool move(std::uint64_t& at, std::uint64_t encoded, std::uint64_t end)
{
    const std::uint64_t magnitude = encoded >> 1;
    if (encoded & 1) {
        if (magnitude > at)
            return false;
        at -= magnitude;
        return true;
    }
    if (at > end || magnitude > end - at)
        return false;
    at += magnitude;
    return true;
}

void built(std::uint8_t how, std::span<const std::uint8_t> input)
{
    const std::vector<Byte>& base = fuzz::patchBase();
    Bytes in(input);
    std::vector<Byte> actions;
    std::vector<Byte> target;
    bool valid = true;
    std::uint64_t sourceAt = 0;
    std::uint64_t targetAt = 0;
    while (in.left() && valid && target.size() < 256 * 1024) {
        const Byte b = in.next();
        const auto kind = static_cast<Kind>(b & 3);
        std::uint64_t length = 1 + (b >> 2);
        if ((b >> 2) == 63)
            length += std::uint64_t{in.next()} * 64;
        putNumber(actions, ((length - 1) << 2) | kind);
        const std::uint64_t out = target.size();
        switch (kind) {
        case SourceRead:
            valid = out + length <= base.size();
            if (valid)
                target.insert(target.end(), base.begin() + static_cast<std::ptrdiff_t>(out),
                              base.begin() + static_cast<std::ptrdiff_t>(out + length));
            break;
        case TargetRead:
            for (std::uint64_t k = 0; k < length; ++k) {
                const Byte x = in.next();
                actions.push_back(x);
                target.push_back(x);
            }
            break;
        case SourceCopy:
        case TargetCopy: {
            // Mostly a step near where the last copy ended; sometimes any 64-bit number.
            const Byte o = in.next();
            std::uint64_t encoded = o;
            if (o == 0xFF) {
                encoded = 0;
                for (int k = 0; k < 8; ++k)
                    encoded = encoded << 8 | in.next();
            }
            putNumber(actions, encoded);
            std::uint64_t& at = kind == SourceCopy ? sourceAt : targetAt;
            if (kind == SourceCopy) {
                valid = move(at, encoded, base.size()) && length <= base.size() - at;
                if (valid)
                    target.insert(target.end(), base.begin() + static_cast<std::ptrdiff_t>(at),
                                  base.begin() + static_cast<std::ptrdiff_t>(at + length));
                at += valid ? length : 0;
            } else {
                valid = move(at, encoded, out) && at < out;
                for (std::uint64_t k = 0; valid && k < length; ++k)
                    target.push_back(target[static_cast<std::size_t>(at++)]);
            }
            break;
        }
        }
    }
    const std::uint64_t declared = target.size() + ((how & 2) ? 1 : 0);
    std::vector<Byte> p = {'B', 'P', 'S', '1'};
    putNumber(p, base.size());
    putNumber(p, declared);
    const std::string metadata = (how & 4) ? "{\"title\": \"fuzz\"}" : "";
    putNumber(p, metadata.size());
    p.insert(p.end(), metadata.begin(), metadata.end());
    p.insert(p.end(), actions.begin(), actions.end());
    putCrc(p, patch::crc32Of(base));
    putCrc(p, patch::crc32Of(target));
    putCrc(p, patch::crc32Of(p));

    const patch::Read read = patch::readPatch(p);
    std::optional<std::vector<Byte>> result;
    if (read.patch) {
        patch::Applied applied = patch::applyPatch(*read.patch, base);
        if (applied.error.empty())
            result = std::move(applied.result);
    }
    if (valid && declared == target.size()) {
        TERVIK_FUZZ_CHECK(read.patch.has_value(), read.error);
        TERVIK_FUZZ_CHECK(result.has_value(), "a well-made patch applies");
        TERVIK_FUZZ_CHECK(*result == target, "the result is what the format says");
    } else {
        TERVIK_FUZZ_CHECK(!result.has_value(), "a patch the format refuses gives no result");
    }
    fuzz::checkPatch(std::move(p));
}

void run(std::span<const std::uint8_t> input)
{
    if (!input.empty() && (input[0] & 1) != 0) {
        built(input[0], input.subspan(1));
        return;
    }
    // The magic, then the input after its first byte.
    constexpr std::string_view kMagic = "BPS1";
    std::vector<tervik::Byte> bytes(kMagic.size() + (input.empty() ? 0 : input.size() - 1));
    std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
    if (!input.empty())
        std::copy(input.begin() + 1, input.end(), bytes.begin() + kMagic.size());
    tervik::fuzz::checkPatch(std::move(bytes));
}

} // namespace

TERVIK_FUZZ_TARGET(run)
