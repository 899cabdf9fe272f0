// The IPS reader. The first byte chooses how the rest is read: (even) "PATCH" and the bytes as
// they come; (odd) records built from them (plain and run-length, at offsets in and just past
// the base, never at the one that reads "EOF"), then "EOF" and sometimes a length to cut to,
// beside a decoder written here from the format: what it makes, the program gives byte for
// byte.
#include "fuzz_patches.h"

namespace {

using namespace tervik;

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

void built(std::uint8_t how, std::span<const std::uint8_t> input)
{
    const std::vector<Byte>& base = fuzz::patchBase();
    Bytes in(input);
    std::vector<Byte> p = {'P', 'A', 'T', 'C', 'H'};
    std::vector<Byte> result = base;
    const auto put3 = [&p](std::uint32_t value) {
        p.push_back(static_cast<Byte>(value >> 16));
        p.push_back(static_cast<Byte>(value >> 8));
        p.push_back(static_cast<Byte>(value));
    };
    while (in.left() && p.size() < 64 * 1024) {
        const Byte flags = in.next();
        std::uint32_t offset = static_cast<std::uint32_t>(in.next()) << 8 | in.next();
        // In the base or just past it, where results stay small (offsets anywhere below 16 MiB
        // are the raw mode's).
        if (flags & 1)
            offset |= 0x10000;
        if (offset == 0x454F46)
            --offset; // a record never starts where its offset reads "EOF"
        put3(offset);
        if (flags & 2) {
            // A run: size 0, then the count and the byte.
            const std::uint32_t count = static_cast<std::uint32_t>(in.next()) << 8 | in.next();
            const Byte value = in.next();
            p.insert(p.end(),
                     {0, 0, static_cast<Byte>(count >> 8), static_cast<Byte>(count), value});
            // A run of no bytes writes nothing, and so makes the result no longer.
            if (count > 0 && result.size() < offset + count)
                result.resize(offset + count, 0);
            std::fill_n(result.begin() + offset, count, value);
            continue;
        }
        const std::uint32_t size = 1 + in.next();
        p.push_back(static_cast<Byte>(size >> 8));
        p.push_back(static_cast<Byte>(size));
        if (result.size() < offset + size)
            result.resize(offset + size, 0);
        for (std::uint32_t k = 0; k < size; ++k) {
            const Byte x = in.next();
            p.push_back(x);
            result[offset + k] = x;
        }
    }
    p.insert(p.end(), {'E', 'O', 'F'});
    if (how & 2) {
        const std::uint32_t cut = static_cast<std::uint32_t>(in.next()) << 8 | in.next();
        put3(cut);
        if (cut < result.size())
            result.resize(cut);
    }
    const patch::Read read = patch::readPatch(p);
    TERVIK_FUZZ_CHECK(read.patch.has_value(), read.error);
    const patch::Applied applied = patch::applyPatch(*read.patch, base);
    TERVIK_FUZZ_CHECK(applied.error.empty(), applied.error);
    TERVIK_FUZZ_CHECK(applied.result == result, "the result is what the format says");
    fuzz::checkPatch(std::move(p));
}

void run(std::span<const std::uint8_t> input)
{
    if (!input.empty() && (input[0] & 1) != 0) {
        built(input[0], input.subspan(1));
        return;
    }
    // The magic, then the input after its first byte.
    constexpr std::string_view kMagic = "PATCH";
    std::vector<tervik::Byte> bytes(kMagic.size() + (input.empty() ? 0 : input.size() - 1));
    std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
    if (!input.empty())
        std::copy(input.begin() + 1, input.end(), bytes.begin() + kMagic.size());
    tervik::fuzz::checkPatch(std::move(bytes));
}

} // namespace

TERVIK_FUZZ_TARGET(run)
