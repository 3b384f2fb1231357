// The run file: reading with limits, writing, the replays folder. The layout is in
// docs/replay-format.md; keep the two together.

#include "platform/core/file_read.h"
#include "platform/core/file_write.h"
#include "platform/core/hash.h"
#include "replay/replay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace siren::replay {

namespace {

// An array of eight characters with no closing zero, so sizeof is exactly the number of bytes
// written and compared.
constexpr char kMagic[8] = {'S', 'I', 'R', 'E', 'N', 'R', 'U', 'N'};
// 8 bytes of magic, 4 of format version and 4 of total length. The length therefore sits at offset
// 12, where write_run_file fills it in, and the fields that follow start at offset 16 in both
// format versions.
constexpr std::size_t kHeadBytes = 16; // magic, format version, total length
constexpr std::size_t kCheckBytes = 4; // CRC-32 at the end
// Three digits at most, which fits the "%03d" in run_path: a file name keeps its fixed shape and
// its small number buffer is large enough.
constexpr std::uint32_t kMaxLevel = 999;
// The scales are part of the format: changing one makes the ghosts of files already written read
// back at other places, without any check noticing.
constexpr float kPositionScale = 100.0f;   // 1 cm
constexpr float kRotationScale = 32767.0f; // quaternion components
// At 100 units a metre the largest stored coordinate is 2,000,000, which a 32-bit integer holds
// and a float holds exactly. The writer clamps to this limit, the reader refuses what lies beyond
// it.
constexpr float kMaxCoordinate = 20000.0f; // m: anything further is refused

// The table-driven, reflected CRC-32, in which each byte costs one lookup. The table is built on
// the first call and then kept. The nine characters "123456789" give 0xCBF43926, a quick check
// after any change here.
std::uint32_t crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// A float's bits as a number that grows with the float (-0 just below +0): two close values
// are close numbers, so an input value is stored as the difference from the one before, a few
// bytes instead of four, and read back to the same bits.
std::int64_t ordered_bits(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    // Negative floats count downwards from -1: -0 (0x80000000) becomes -1 and +0 becomes 0, while
    // 1.0 (0x3F800000) becomes 1065353216 and -1.0 becomes -1065353217. The extra 1 is what keeps
    // the two zeros apart.
    if (bits & 0x80000000u) return -1 - static_cast<std::int64_t>(bits & 0x7FFFFFFFu);
    return static_cast<std::int64_t>(bits);
}
// Exact inverse of ordered_bits for -kMaxOrdered - 1 to kMaxOrdered. Outside that range the casts
// would drop high bits and give an unrelated float, so get_steps checks the number before it calls
// this.
float from_ordered_bits(std::int64_t v) {
    const std::uint32_t bits =
        v < 0 ? 0x80000000u | static_cast<std::uint32_t>(-1 - v) : static_cast<std::uint32_t>(v);
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
// The range this bounds still includes the bit patterns of infinities and NaN. Those are refused
// later by in_unit, not here.
constexpr std::int64_t kMaxOrdered = 0x7FFFFFFF;

// --- writing ---------------------------------------------------------------------------------

struct Writer {
    std::string out;
    // Keeps only the low eight bits, which lets the wider writers pass shifted values unmasked. A
    // field stored in one byte must therefore fit 0 to 255, or it is cut without notice.
    void u8(std::uint32_t v) { out.push_back(static_cast<char>(v & 0xFFu)); }
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    // Lowest byte first, made by shifts, so the file has the same bytes whatever the machine's own
    // byte order.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(v >> (8 * i));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void f32(float f) {
        std::uint32_t v = 0;
        std::memcpy(&v, &f, sizeof v);
        u32(v);
    }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 is written as
    // 0xAC 0x02. Values below 128 take one byte, a full 64-bit value ten.
    void varint(std::uint64_t v) {
        while (v >= 0x80u) {
            u8(static_cast<std::uint32_t>(v) | 0x80u);
            v >>= 7;
        }
        u8(static_cast<std::uint32_t>(v));
    }
    // Folds the sign into the lowest bit so that small numbers of either sign stay short: 0, -1,
    // 1, -2 become 0, 1, 2, 3. The shift by 63 gives all ones for a negative value and zero
    // otherwise.
    void svarint(std::int64_t v) {
        varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    // The length takes one byte, so the text must be at most 255 characters. write_run_file cuts
    // its texts to 64 before they come here.
    void text(std::string_view s) {
        u8(static_cast<std::uint32_t>(s.size()));
        out.append(s.data(), s.size());
    }
};

// `limit` is in the units of `v`, before scaling: 1.234 m at scale 100 becomes 123. A NaN or
// infinity becomes 0, because lround has no defined result for it, and clamping first keeps the
// product inside 32 bits.
std::int32_t quantise(float v, float scale, float limit) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -limit, limit) * scale));
}

// The ghost's quantised sample: centimetres and quaternion components in 1/32767.
struct QuantPose {
    // `q` is held in the order x, y, z, w, whereas the Quat constructor takes w first. Keep this
    // in mind wherever the two are converted.
    std::array<std::int32_t, 3> p{};
    std::array<std::int32_t, 4> q{};
};

// `previous` is the quantised sample before, or null for the first one. A quaternion and its
// negative are the same rotation, so the sign is free to choose: the first sample takes the one
// with w not negative, the later ones the one nearer to the sample before.
QuantPose quantise(const GhostPose& g, const QuantPose* previous) {
    QuantPose out;
    out.p = {quantise(g.position.x, kPositionScale, kMaxCoordinate),
             quantise(g.position.y, kPositionScale, kMaxCoordinate),
             quantise(g.position.z, kPositionScale, kMaxCoordinate)};
    Quat r = g.rotation;
    // The same rotation on the side of the previous sample: small steps stay small numbers.
    if (previous) {
        // Only the sign of this product matters, so the previous components are used in their
        // 1/32767 units without scaling them back.
        const float dot =
            r.x * static_cast<float>(previous->q[0]) + r.y * static_cast<float>(previous->q[1]) +
            r.z * static_cast<float>(previous->q[2]) + r.w * static_cast<float>(previous->q[3]);
        if (dot < 0.0f) r = Quat{-r.w, -r.x, -r.y, -r.z};
    } else if (r.w < 0.0f) {
        r = Quat{-r.w, -r.x, -r.y, -r.z};
    }
    out.q = {quantise(r.x, kRotationScale, 1.0f), quantise(r.y, kRotationScale, 1.0f),
             quantise(r.z, kRotationScale, 1.0f), quantise(r.w, kRotationScale, 1.0f)};
    return out;
}

// --- reading ---------------------------------------------------------------------------------

struct Reader {
    std::string_view in;
    // `at` never passes the end of `in`. The subtraction in need() relies on that, and whoever
    // builds a Reader at an offset must have checked the size first.
    std::size_t at = 0;
    const char* section = "the header";
    // Stays set once a read has failed, and later reads then give 0 or an empty text without
    // moving on. A caller can so read a whole group of fields and test this once at the end.
    bool failed = false;

    bool need(std::size_t n) {
        // Compares with the bytes left rather than adding `n` to the position, so a huge `n`
        // cannot overflow the sum.
        if (failed || in.size() - at < n) {
            failed = true;
            return false;
        }
        return true;
    }
    std::uint32_t u8() {
        if (!need(1)) return 0;
        return static_cast<unsigned char>(in[at++]);
    }
    std::uint32_t u16() { return u8() | (u8() << 8); }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= u8() << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        const std::uint64_t lo = u32();
        return lo | (static_cast<std::uint64_t>(u32()) << 32);
    }
    float f32() {
        const std::uint32_t v = u32();
        float f = 0.0f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    // Collects seven bits at a time, so 0xAC 0x02 gives 44 + (2 << 7) = 300. A tenth byte that
    // still asks for another one fails the read, which bounds the loop on any input.
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint32_t b = u8();
            if (failed) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7Fu) << shift;
            if (!(b & 0x80u)) return v;
        }
        failed = true; // more than ten bytes
        return 0;
    }
    std::int64_t svarint() {
        const std::uint64_t z = varint();
        // The lowest bit is the sign: minus one is all ones and flips the shifted value, minus
        // zero leaves it alone. So 3 gives 1 ^ -1 = -2.
        return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1u);
    }
    /// An svarint of at most `limit` either way (else the read fails): sums of them stay far
    /// from overflowing.
    std::int64_t svarint(std::int64_t limit) {
        const std::int64_t v = svarint();
        if (v < -limit || v > limit) {
            failed = true;
            return 0;
        }
        return v;
    }
    std::string text() {
        const std::uint32_t n = u8();
        if (!need(n)) return {};
        std::string s(in.substr(at, n));
        at += n;
        return s;
    }
};

// Accepts ASCII from space to '~'. Bytes from 0x80 up fail whether char is signed (they are
// negative) or unsigned (they are above 0x7F). An empty text passes.
bool printable(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Works for any closed range, not just 0 to 1: the car's tuning values are tested against -90 to
// 90 with it. NaN and infinities fail.
bool in_unit(float v, float lo, float hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

// --- the coded block ---------------------------------------------------------------------------
//
// From format version 2 the input runs and the ghost track are one block written with a binary
// range coder and adaptive bit models: a run's flags are coded bit by bit in the light of the
// run before's flags (a car that steers at every step makes the same flags again and again, a
// fraction of a bit each), and each number as its bit width (a model per kind of number and
// the width that kind had last time) followed by the bits below its top bit as they are. The
// numbers are those of version 1 (the same differences and trends), only stored tighter.

constexpr int kProbBits = 11;
// A model is the chance that the next bit is 0, in 1/2048. A new one starts at 1024, even odds.
constexpr std::uint32_t kProbOne = 1u << kProbBits;
constexpr int kAdaptShift = 5;
// Each coding step leaves the range at 2^24 or more, so range >> kProbBits is at least 8192 and
// the split of a bit never loses its precision.
constexpr std::uint32_t kRangeTop = 1u << 24;
// The reader accepts numbers up to 2^34 either way; zigzagged, 2^34 becomes 2^35, which is 36 bits
// wide.
constexpr std::uint32_t kMaxWidth = 36; // the widest number either layout allows
// Six bits could say 0 to 63, but only 0 to kMaxWidth are valid: CodedSource refuses the rest.
// Node 0 of each tree is unused, since the walk starts at node 1.
constexpr std::size_t kWidthTree = 64;  // six bits of width

// What a number is, for its width model: the four input values, a run's length, the three
// ghost position coordinates and the four rotation components.
constexpr std::size_t kLengthKind = 4;
// Each kind owns a row of the width models. Kinds 0 to 3 are the input values, 5 to 7 the position
// and 8 to 11 the rotation, so a new kind needs a number of its own and a larger kKinds.
constexpr std::size_t kPositionKind = 5;
constexpr std::size_t kRotationKind = 8;
constexpr std::size_t kKinds = 12;

struct Models {
    // One tree of 128 nodes for each of the 128 possible flags of the run before. Encoder and
    // decoder start from this same state and must update it at the same points with the same
    // values: one difference and everything decoded after it is wrong.
    std::vector<std::uint16_t> flags = std::vector<std::uint16_t>(128 * 128, kProbOne / 2);
    std::vector<std::uint16_t> widths =
        std::vector<std::uint16_t>(kKinds * (kMaxWidth + 1) * kWidthTree, kProbOne / 2);
    // Part of the index into `widths`, so a value stored here must not exceed kMaxWidth.
    std::array<std::uint32_t, kKinds> last_width{};
    std::uint32_t last_flags = 0;
    std::uint16_t* width_tree(std::size_t kind) {
        return &widths[(kind * (kMaxWidth + 1) + last_width[kind]) * kWidthTree];
    }
    std::uint16_t* flag_tree() { return &flags[last_flags * 128]; }
};

// Moves the model 1/32 of the way towards the bit just seen: from 1024, a 1 gives 992 and a 0
// gives 1056. Because the shifts round down, the value settles between 31 and 2017 and never
// reaches 0 or 2048, so both bits always keep a share of the range.
void adapt(std::uint16_t& p, std::uint32_t bit) {
    if (bit)
        p = static_cast<std::uint16_t>(p - (p >> kAdaptShift));
    else
        p = static_cast<std::uint16_t>(p + ((kProbOne - p) >> kAdaptShift));
}

std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t unzigzag(std::uint64_t z) {
    return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1u);
}

struct RangeEncoder {
    std::string out;
    // The lower end of the current interval. It is wider than 32 bits so that an addition's carry
    // shows up in bit 32, where shift_low looks for it.
    std::uint64_t low = 0;
    std::uint32_t range = 0xFFFFFFFFu;
    std::uint8_t cache = 0;
    std::uint64_t pending = 1; // the cache byte and the 0xFF bytes a carry may still change

    void shift_low() {
        // The top byte can leave only when no later carry can change it. If it is 0xFF with no
        // carry yet, a carry could still ripple through it, so it is merely counted in `pending`.
        // Otherwise the cached byte goes out with the carry added, and the counted 0xFF bytes
        // follow as 0xFF, or as 0x00 after a carry.
        if (static_cast<std::uint32_t>(low) < 0xFF000000u || (low >> 32) != 0) {
            const auto carry = static_cast<std::uint8_t>(low >> 32);
            std::uint8_t byte = cache;
            do {
                out.push_back(static_cast<char>(static_cast<std::uint8_t>(byte + carry)));
                byte = 0xFF;
            } while (--pending != 0);
            cache = static_cast<std::uint8_t>(low >> 24);
        }
        ++pending;
        // Drops the byte just dealt with and any carry, leaving the lower 24 bits moved up for the
        // next one.
        low = (low & 0x00FFFFFFu) << 8;
    }
    void normalise() {
        while (range < kRangeTop) {
            range <<= 8;
            shift_low();
        }
    }
    // The lower part of the range stands for 0 and the upper part for 1, sized by the model. With
    // the full range and even odds, 0 gets 0x7FFFFC00 and 1 gets 0x800003FF. The model adapts only
    // after the split is made, because the decoder needs the old value to find the same split.
    void bit(std::uint16_t& p, std::uint32_t b) {
        const std::uint32_t bound = (range >> kProbBits) * p;
        if (b) {
            low += bound;
            range -= bound;
        } else {
            range = bound;
        }
        adapt(p, b);
        normalise();
    }
    // Codes a bit at even odds with no model, at a cost of exactly one bit. It is used for the low
    // bits of numbers, which are stored as they are.
    void direct(std::uint32_t b) {
        range >>= 1;
        if (b) low += range;
        normalise();
    }
    // Five shifts push out the cached byte and the four bytes left in `low`. They match the five
    // bytes the decoder reads at its start, so both sides count the same bytes. It hands over
    // `out`, so call it once, last.
    std::string finish() {
        for (int i = 0; i < 5; ++i)
            shift_low();
        return std::move(out);
    }
};

// Reads what RangeEncoder wrote: five bytes to start (the first always 0), then a byte whenever
// the range narrows below 2^24, so a block is read to exactly its last byte. Past the end the
// read fails; every number is a bounded number of bits, so a crafted block costs no more than
// a real one.
struct RangeDecoder {
    std::string_view in;
    std::size_t at = 0;
    std::uint32_t range = 0xFFFFFFFFu;
    // The coded value relative to the lower end of the interval, which is why the decoder needs no
    // `low` of its own. It stays below `range`.
    std::uint32_t code = 0;
    bool failed = false;

    explicit RangeDecoder(std::string_view bytes) : in(bytes) {
        if (next() != 0) failed = true;
        for (int i = 0; i < 4; ++i)
            code = (code << 8) | next();
        if (code == range) failed = true; // no encoder writes it; code < range from here on
    }
    // Past the end it gives zeros and marks the failure instead of stopping. Callers loop a fixed
    // number of times, so they finish and then test failed().
    std::uint32_t next() {
        if (at >= in.size()) {
            failed = true;
            return 0;
        }
        return static_cast<unsigned char>(in[at++]);
    }
    void normalise() {
        while (range < kRangeTop) {
            range <<= 8;
            code = (code << 8) | next();
        }
    }
    // Mirrors RangeEncoder::bit step for step: same split, same adaptation, same normalising. A
    // change to one has to be made in the other, and makes version 2 files already written
    // unreadable.
    std::uint32_t bit(std::uint16_t& p) {
        const std::uint32_t bound = (range >> kProbBits) * p;
        std::uint32_t b = 0;
        if (code < bound) {
            range = bound;
        } else {
            code -= bound;
            range -= bound;
            b = 1;
        }
        adapt(p, b);
        normalise();
        return b;
    }
    std::uint32_t direct() {
        range >>= 1;
        std::uint32_t b = 0;
        if (code >= range) {
            code -= range;
            b = 1;
        }
        normalise();
        return b;
    }
    // Also false when bytes are left over, so padding after the coded data is caught as well as
    // data that is missing.
    bool whole() const { return !failed && at == in.size(); }
};

// The layouts' numbers, written: version 1 as bytes of their own, version 2 coded.
struct ByteSink {
    Writer& w;
    void flags(std::uint32_t f) { w.u8(f); }
    void length(std::uint64_t n) { w.varint(n); }
    // The kind is ignored because version 1 has no models. The parameter lets put_steps and
    // put_ghost drive either sink with the same code.
    void number(std::size_t, std::int64_t v) { w.svarint(v); }
};

struct CodedSink {
    RangeEncoder e;
    Models m;
    // Seven bits, highest first, walk down a binary tree in which each node has a model of its
    // own. Flags 5 (0000101) use nodes 1, 2, 4, 8, 16, 33 and 66 and end at 133, that is 128 + 5;
    // the reader gets the flags back by subtracting 128.
    void flags(std::uint32_t f) {
        std::uint16_t* tree = m.flag_tree();
        std::uint32_t node = 1;
        for (int i = 6; i >= 0; --i) {
            const std::uint32_t b = (f >> i) & 1u;
            e.bit(tree[node], b);
            node = node * 2 + b;
        }
        m.last_flags = f & 127u;
    }
    void unsigned_number(std::size_t kind, std::uint64_t z) {
        // The width implies the top bit, so only the bits below it follow. The value 5 zigzags to
        // 10 (1010): width 4, then the three bits 010. Widths 0 and 1 need no further bits.
        const auto width = static_cast<std::uint32_t>(std::bit_width(z));
        std::uint16_t* tree = m.width_tree(kind);
        std::uint32_t node = 1;
        for (int i = 5; i >= 0; --i) {
            const std::uint32_t b = (width >> i) & 1u;
            e.bit(tree[node], b);
            node = node * 2 + b;
        }
        for (int i = static_cast<int>(width) - 2; i >= 0; --i)
            e.direct(static_cast<std::uint32_t>(z >> i) & 1u);
        m.last_width[kind] = std::min(width, kMaxWidth);
    }
    void length(std::uint64_t n) { unsigned_number(kLengthKind, n); }
    void number(std::size_t kind, std::int64_t v) { unsigned_number(kind, zigzag(v)); }
};

// ... and read back.
struct ByteSource {
    Reader& r;
    std::uint32_t flags() { return r.u8(); }
    std::uint64_t length() { return r.varint(); }
    std::int64_t number(std::size_t, std::int64_t limit) { return r.svarint(limit); }
    bool failed() const { return r.failed; }
};

struct CodedSource {
    RangeDecoder d;
    Models m;
    std::uint32_t flags() {
        std::uint16_t* tree = m.flag_tree();
        std::uint32_t node = 1;
        for (int i = 0; i < 7; ++i)
            node = node * 2 + d.bit(tree[node]);
        m.last_flags = node - 128;
        return m.last_flags;
    }
    std::uint64_t unsigned_number(std::size_t kind) {
        std::uint16_t* tree = m.width_tree(kind);
        std::uint32_t node = 1;
        for (int i = 0; i < 6; ++i)
            node = node * 2 + d.bit(tree[node]);
        const std::uint32_t width = node - static_cast<std::uint32_t>(kWidthTree);
        // Refused before it is stored in last_width, where it would index past the model table.
        if (width > kMaxWidth) {
            d.failed = true;
            return 0;
        }
        // Starts with the top bit that the width implies, or with 0 for width 0; the loop then
        // appends the rest.
        std::uint64_t z = width ? 1u : 0u;
        for (std::uint32_t i = 1; i < width; ++i)
            z = (z << 1) | d.direct();
        m.last_width[kind] = width;
        return z;
    }
    std::uint64_t length() { return unsigned_number(kLengthKind); }
    std::int64_t number(std::size_t kind, std::int64_t limit) {
        const std::int64_t v = unzigzag(unsigned_number(kind));
        if (v < -limit || v > limit) {
            d.failed = true;
            return 0;
        }
        return v;
    }
    bool failed() const { return d.failed; }
};

// The file states the number of runs before the runs themselves, so this must split the steps
// exactly as put_steps does: at the first step whose bits differ. No steps give no runs.
std::size_t count_runs(const std::vector<StepInput>& steps) {
    std::size_t runs = 0;
    for (std::size_t i = 0; i < steps.size(); ++runs) {
        std::size_t n = 1;
        while (i + n < steps.size() && steps[i + n] == steps[i])
            ++n;
        i += n;
    }
    return runs;
}

// The input, run-length encoded: each run is its flags (which of the four values change, the
// handbrake and respawn bits, a run of one step), its length unless one, and the changed values,
// each as the difference of its ordered bits from the value before.
template <class Sink> void put_steps(Sink& out, const std::vector<StepInput>& steps) {
    // Starts as an all-zero input, just as `current` does in get_steps. The first run is stored as
    // the difference from that, so both defaults have to stay the same.
    StepInput previous;
    // A value that changed in the run before, a run of one step, is expected to change again by
    // as much (a steering ramp): what is stored is the change from that.
    std::array<std::int64_t, 4> trend{};
    for (std::size_t i = 0; i < steps.size();) {
        const StepInput& s = steps[i];
        std::size_t n = 1;
        while (i + n < steps.size() && steps[i + n] == s)
            ++n;
        std::uint32_t flags = 0;
        // Compares bits, not values: with == a change from +0 to -0 would go unmarked and the
        // replay would not get the recorded input back.
        if (!StepInput::same_bits(s.throttle, previous.throttle)) flags |= 1u;
        if (!StepInput::same_bits(s.brake, previous.brake)) flags |= 2u;
        if (!StepInput::same_bits(s.steer, previous.steer)) flags |= 4u;
        if (!StepInput::same_bits(s.steer_intent, previous.steer_intent)) flags |= 8u;
        if (s.handbrake) flags |= 16u;
        if (s.respawn) flags |= 32u;
        if (n == 1) flags |= 64u;
        out.flags(flags);
        if (n != 1) out.length(n);
        const float now[4] = {s.throttle, s.brake, s.steer, s.steer_intent};
        const float before[4] = {previous.throttle, previous.brake, previous.steer,
                                 previous.steer_intent};
        for (std::size_t k = 0; k < 4; ++k) {
            // For a ramp whose ordered bits rise by 1000 at every step, 1000 is stored first and 0
            // from then on. After a run longer than one step the value was being held, so the
            // trend goes back to 0. The stored number stays below 2^33 in size, within the
            // reader's limit of 2^34.
            const bool changed = (flags >> k) & 1u;
            const std::int64_t delta = changed ? ordered_bits(now[k]) - ordered_bits(before[k]) : 0;
            if (changed) out.number(k, delta - trend[k]);
            trend[k] = n == 1 ? delta : 0;
        }
        previous = s;
        i += n;
    }
}

// The ghost: the first sample whole, then positions as the change of the car's move from the
// move before (it moves on much as it moved) and rotations as the change from the sample before.
template <class Sink> void put_ghost(Sink& out, const std::vector<GhostPose>& ghost) {
    QuantPose last;
    std::array<std::int64_t, 3> moved_before{};
    for (std::size_t i = 0; i < ghost.size(); ++i) {
        // Compares with the last sample as quantised, not as recorded, so the differences add up
        // to exactly the stored positions and rounding errors do not build up along the track.
        const QuantPose q = quantise(ghost[i], i ? &last : nullptr);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int64_t moved = static_cast<std::int64_t>(q.p[k]) - (i ? last.p[k] : 0);
            out.number(kPositionKind + k, moved - moved_before[k]);
            // The first sample's "move" is its whole position, so it is not carried over as a
            // prediction. For x at 5000, 5030 and 5062 cm the stored numbers are 5000, 30 and 2.
            moved_before[k] = i ? moved : 0;
        }
        for (std::size_t k = 0; k < 4; ++k)
            out.number(kRotationKind + k, static_cast<std::int64_t>(q.q[k]) - (i ? last.q[k] : 0));
        last = q;
    }
}

// Reads `runs` input runs into run.steps (`steps` in all); an empty text when they are whole.
template <class Source>
std::string get_steps(Source& in, RunFile& run, std::uint32_t steps, std::uint32_t runs) {
    // read_run_file has already held `steps` to its limit, so this reserves no more than the
    // longest accepted run needs.
    run.steps.reserve(steps);
    StepInput current;
    std::array<std::int64_t, 4> trend{};
    for (std::uint32_t i = 0; i < runs; ++i) {
        const std::uint32_t flags = in.flags();
        const std::uint64_t n = (flags & 64u) ? 1u : in.length();
        bool in_range = true;
        // Points into `current`, which lives across the runs: a value whose flag is clear simply
        // keeps what it had.
        float* values[4] = {&current.throttle, &current.brake, &current.steer,
                            &current.steer_intent};
        for (std::size_t k = 0; k < 4; ++k) {
            const bool changed = (flags >> k) & 1u;
            std::int64_t delta = 0;
            if (changed) {
                delta = trend[k] + in.number(k, std::int64_t{1} << 34);
                const std::int64_t next = ordered_bits(*values[k]) + delta;
                // Only noted here and reported further down, so that input which ends early is
                // reported as such first.
                if (next < -kMaxOrdered - 1 || next > kMaxOrdered)
                    in_range = false;
                else
                    *values[k] = from_ordered_bits(next);
            }
            trend[k] = n == 1 ? delta : 0;
        }
        current.handbrake = (flags & 16u) != 0;
        current.respawn = (flags & 32u) != 0;
        if (in.failed()) return "damaged: the input ends early";
        // Only the version 1 layout can reach this, as it reads a whole byte; the coded layout has
        // seven bits.
        if (flags > 127u) return "damaged: unknown input flags";
        if (!in_range)
            return "damaged: an input value is out of range at step " +
                   std::to_string(run.steps.size());
        // Tested before the insert, so an absurd length allocates nothing. Each accepted run
        // leaves run.steps no longer than `steps`, which keeps the subtraction from wrapping.
        if (n == 0 || n > steps - run.steps.size())
            return "damaged: the input runs do not add up to " + std::to_string(steps) + " steps";
        if (!in_unit(current.throttle, 0.0f, 1.0f) || !in_unit(current.brake, 0.0f, 1.0f) ||
            !in_unit(current.steer, -1.0f, 1.0f) || !in_unit(current.steer_intent, -1.0f, 1.0f))
            return "damaged: an input value is out of range at step " +
                   std::to_string(run.steps.size());
        run.steps.insert(run.steps.end(), static_cast<std::size_t>(n), current);
    }
    // Catches too few steps, such as 0 runs for 10 steps; too many are refused inside the loop.
    if (run.steps.size() != steps)
        return "damaged: the input runs cover " + std::to_string(run.steps.size()) +
               " steps, the file says " + std::to_string(steps);
    return {};
}

// Reads `samples` ghost samples into run.ghost; an empty text when they are whole.
template <class Source> std::string get_ghost(Source& in, RunFile& run, std::uint32_t samples) {
    run.ghost.reserve(samples);
    QuantPose q;
    std::array<std::int64_t, 3> moved_before{};
    const std::int64_t pos_limit = static_cast<std::int64_t>(kMaxCoordinate * kPositionScale);
    for (std::uint32_t i = 0; i < samples; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int64_t change = in.number(kPositionKind + k, std::int64_t{1} << 34);
            // With positions inside the limit either way, a move is at most twice the limit and
            // the change between two moves at most four times. What the writer makes fits, and the
            // sums below stay small.
            if (change < -4 * pos_limit || change > 4 * pos_limit)
                return "damaged: a ghost position is out of range";
            const std::int64_t moved = moved_before[k] + change;
            const std::int64_t v = q.p[k] + moved;
            if (v < -pos_limit || v > pos_limit) return "damaged: a ghost position is out of range";
            q.p[k] = static_cast<std::int32_t>(v);
            // Must follow the same rule as put_ghost: nothing is carried over from the first
            // sample.
            moved_before[k] = i ? moved : 0;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            const std::int64_t v = q.q[k] + in.number(kRotationKind + k, std::int64_t{1} << 34);
            if (v < -32767 || v > 32767) return "damaged: a ghost rotation is out of range";
            q.q[k] = static_cast<std::int32_t>(v);
        }
        if (in.failed()) return "damaged: the ghost track ends early";
        GhostPose g;
        g.position = Vec3{static_cast<float>(q.p[0]), static_cast<float>(q.p[1]),
                          static_cast<float>(q.p[2])} /
                     kPositionScale;
        Quat rot{static_cast<float>(q.q[3]) / kRotationScale,
                 static_cast<float>(q.q[0]) / kRotationScale,
                 static_cast<float>(q.q[1]) / kRotationScale,
                 static_cast<float>(q.q[2]) / kRotationScale};
        // Kept as stored (a unit quaternion to within the rounding), so that a file read and
        // written again has the same bytes; one far from unit length is no rotation.
        const float len = std::sqrt(rot.w * rot.w + rot.x * rot.x + rot.y * rot.y + rot.z * rot.z);
        if (std::fabs(len - 1.0f) > 0.01f) return "damaged: a ghost rotation is not a rotation";
        g.rotation = rot;
        run.ghost.push_back(g);
    }
    return {};
}

} // namespace

// This value is stored in every file and compared by load_best_run, so another hash function would
// make the kept best runs count as recorded on a different level file.
std::uint64_t level_file_hash(std::string_view bytes) {
    return fnv1a64(bytes);
}

// With no dots, slashes or capitals, an id can name neither another folder nor a hidden file when
// run_path builds a name from it.
bool valid_world_id(std::string_view id) {
    if (id.empty() || id.size() > 32) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string write_run_file(const RunFile& run, std::uint32_t version) {
    if (version < kOldestFormatVersion || version > kFormatVersion) version = kFormatVersion;
    Writer w;
    w.out.append(kMagic, sizeof kMagic);
    w.u32(version);
    w.u32(0); // total length, filled in below
    w.u32(run.physics_version);
    w.u32(run.step_rate);
    // 64 is the reader's default max_text, so a longer version text is shortened here instead of
    // making the file unreadable.
    w.text(std::string_view(run.game_version).substr(0, 64));
    w.text(std::string_view(run.world_id).substr(0, 64));
    w.u8(static_cast<std::uint32_t>(run.family));
    w.u16(static_cast<std::uint32_t>(run.level));
    w.u64(run.level_hash);
    w.u8(static_cast<std::uint32_t>(run.car.slot));
    w.u8(static_cast<std::uint32_t>(run.car.wheels));
    w.f32(run.car.front_camber);
    w.f32(run.car.rear_camber);
    w.f32(run.car.front_suspension);
    w.f32(run.car.rear_suspension);
    w.f32(run.car.paint.r);
    w.f32(run.car.paint.g);
    w.f32(run.car.paint.b);
    w.f32(run.car.paint.a);
    w.u32(run.obstacle_seed);
    w.u8(run.result.finished ? 1u : 0u);
    w.u32(run.result.time_ms);
    w.u32(run.result.hits);
    w.u32(run.result.end_step);
    // The count is 16 bits wide; this and the loop below stop at the same number, so the count
    // agrees with the values written.
    w.u16(static_cast<std::uint32_t>(std::min<std::size_t>(run.split_ms.size(), 0xFFFF)));
    for (std::size_t i = 0; i < run.split_ms.size() && i < 0xFFFF; ++i)
        w.u32(run.split_ms[i]);

    w.u32(static_cast<std::uint32_t>(run.steps.size()));
    w.u32(static_cast<std::uint32_t>(count_runs(run.steps)));
    if (version == 1) {
        ByteSink out{w};
        put_steps(out, run.steps);
        w.u32(static_cast<std::uint32_t>(run.ghost.size()));
        put_ghost(out, run.ghost);
    } else {
        // Unlike in version 1, the number of samples comes before the input, because input and
        // ghost share one coded block. The same sink is used for both: the ghost carries on with
        // the encoder and models as the input left them, and the reader has to decode in that
        // order.
        w.u32(static_cast<std::uint32_t>(run.ghost.size()));
        CodedSink out;
        put_steps(out, run.steps);
        put_ghost(out, run.ghost);
        const std::string block = out.e.finish();
        w.u32(static_cast<std::uint32_t>(block.size()));
        w.out += block;
    }
    // Counts the four checksum bytes, which are not yet in the buffer.
    const std::uint32_t total = static_cast<std::uint32_t>(w.out.size() + kCheckBytes);
    for (int k = 0; k < 4; ++k)
        w.out[12 + static_cast<std::size_t>(k)] = static_cast<char>((total >> (8 * k)) & 0xFFu);
    // Comes last, since the checksum covers everything before it, the filled-in length included.
    w.u32(crc32(w.out));
    return std::move(w.out);
}

ReadResult read_run_file(std::string_view bytes, const RunFileLimits& limits) {
    ReadResult result;
    auto refuse = [&result](std::string why) {
        result.error = std::move(why);
        return std::move(result);
    };
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return refuse("not a Siren Stunts replay (it does not start with SIRENRUN)");
    if (bytes.size() > limits.max_bytes)
        return refuse("larger than " + std::to_string(limits.max_bytes) + " bytes");
    if (bytes.size() < kHeadBytes)
        return refuse("truncated: " + std::to_string(bytes.size()) + " bytes, not even a header");
    Reader head{bytes, sizeof kMagic};
    const std::uint32_t version = head.u32();
    const std::uint32_t total = head.u32();
    // Tested before the length and the checksum, so that a file in an unknown format is refused
    // for its version and not called damaged.
    if (version < kOldestFormatVersion || version > kFormatVersion)
        return refuse("format version " + std::to_string(version) +
                      " is not one this game reads (" + std::to_string(kOldestFormatVersion) +
                      " to " + std::to_string(kFormatVersion) + ")");
    if (bytes.size() < total)
        return refuse("truncated: " + std::to_string(bytes.size()) + " of " +
                      std::to_string(total) + " bytes");
    // The lower bound of 20 bytes also keeps the subtraction below from wrapping and makes sure
    // the body contains the whole head.
    if (bytes.size() > total || total < kHeadBytes + kCheckBytes)
        return refuse("damaged: the length field says " + std::to_string(total) +
                      " bytes, the file has " + std::to_string(bytes.size()));
    const std::string_view body = bytes.substr(0, total - kCheckBytes);
    Reader tail{bytes, total - kCheckBytes};
    if (tail.u32() != crc32(body)) return refuse("damaged: the checksum does not match");

    // The checksum matched: what follows is what a writer wrote, but still checked field by
    // field, since anybody can write a file with a right checksum.
    Reader r{body, kHeadBytes};
    RunFile run;
    run.format_version = version;
    run.physics_version = r.u32();
    run.step_rate = r.u32();
    run.game_version = r.text();
    run.world_id = r.text();
    run.family = static_cast<int>(r.u8());
    run.level = static_cast<int>(r.u16());
    run.level_hash = r.u64();
    run.car.slot = static_cast<int>(r.u8());
    run.car.wheels = static_cast<int>(r.u8());
    run.car.front_camber = r.f32();
    run.car.rear_camber = r.f32();
    run.car.front_suspension = r.f32();
    run.car.rear_suspension = r.f32();
    // The calls inside braces run from left to right, which gives r, g, b, a in file order. As
    // function arguments in parentheses their order would be open.
    run.car.paint = {r.f32(), r.f32(), r.f32(), r.f32()};
    run.obstacle_seed = r.u32();
    const std::uint32_t finished = r.u8();
    run.result.finished = finished == 1;
    run.result.time_ms = r.u32();
    run.result.hits = r.u32();
    run.result.end_step = r.u32();
    if (r.failed) return refuse("damaged: the header ends early");
    if (run.game_version.size() > limits.max_text || !printable(run.game_version))
        return refuse("damaged: the game version is not printable text");
    if (!valid_world_id(run.world_id) || run.world_id.size() > limits.max_text)
        return refuse("damaged: the world id is not 1 to 32 of a-z, 0-9, _ and -");
    if (run.family != kFamilyRamps && run.family != kFamilyBumps)
        return refuse("damaged: level family " + std::to_string(run.family) +
                      " (0 ramps, 1 bumps)");
    if (run.level > static_cast<int>(kMaxLevel))
        return refuse("damaged: level " + std::to_string(run.level) + " (at most " +
                      std::to_string(kMaxLevel) + ")");
    if (run.step_rate < 10 || run.step_rate > 1000)
        return refuse("damaged: step rate " + std::to_string(run.step_rate) +
                      " (10 to 1000 a second)");
    if (run.car.slot >= 64) return refuse("damaged: car slot " + std::to_string(run.car.slot));
    for (const float v : {run.car.front_camber, run.car.rear_camber, run.car.front_suspension,
                          run.car.rear_suspension})
        if (!in_unit(v, -90.0f, 90.0f))
            return refuse("damaged: a car tuning value is out of range");
    for (const float v : {run.car.paint.r, run.car.paint.g, run.car.paint.b, run.car.paint.a})
        if (!in_unit(v, 0.0f, 1.0f)) return refuse("damaged: the paint is not a colour");
    if (finished > 1) return refuse("damaged: the finished mark is neither 0 nor 1");

    // Worked out in 64 bits, as both factors can be large when a caller sets its own limits. With
    // the defaults, 50 steps a second for 1800 seconds allow 90,000 steps.
    const std::uint64_t max_steps = static_cast<std::uint64_t>(run.step_rate) * limits.max_seconds;
    const std::uint32_t splits = r.u16();
    if (splits > limits.max_splits)
        return refuse("damaged: " + std::to_string(splits) + " checkpoint splits (at most " +
                      std::to_string(limits.max_splits) + ")");
    for (std::uint32_t i = 0; i < splits && !r.failed; ++i)
        run.split_ms.push_back(r.u32());
    const std::uint32_t steps = r.u32();
    const std::uint32_t runs = r.u32();
    if (r.failed) return refuse("damaged: the splits end early");
    if (steps > max_steps)
        return refuse("too long: " + std::to_string(steps) + " steps (at most " +
                      std::to_string(max_steps) + ", " + std::to_string(limits.max_seconds / 60) +
                      " minutes at " + std::to_string(run.step_rate) + " steps a second)");
    // Each run covers at least one step, so more runs than steps cannot be right. This also bounds
    // the loop in get_steps.
    if (runs > steps)
        return refuse("damaged: " + std::to_string(runs) + " input runs for " +
                      std::to_string(steps) + " steps");
    if (run.result.end_step > steps)
        return refuse("damaged: the run ends at step " + std::to_string(run.result.end_step) +
                      " of " + std::to_string(steps));
    if (version == 1) {
        ByteSource in{r};
        if (std::string why = get_steps(in, run, steps, runs); !why.empty()) return refuse(why);
        const std::uint32_t samples = r.u32();
        if (r.failed) return refuse("damaged: the ghost track is missing");
        // One sample every five steps, with a little room: 250 steps make 50 samples, and up to 52
        // are accepted.
        if (samples > steps / kStepsPerGhostSample + 2)
            return refuse("damaged: " + std::to_string(samples) + " ghost samples for " +
                          std::to_string(steps) + " steps");
        if (std::string why = get_ghost(in, run, samples); !why.empty()) return refuse(why);
    } else {
        const std::uint32_t samples = r.u32();
        const std::uint32_t coded = r.u32();
        if (r.failed) return refuse("damaged: the ghost track is missing");
        if (samples > steps / kStepsPerGhostSample + 2)
            return refuse("damaged: " + std::to_string(samples) + " ghost samples for " +
                          std::to_string(steps) + " steps");
        if (coded > body.size() - r.at)
            return refuse("damaged: the coded input of " + std::to_string(coded) +
                          " bytes runs past the end");
        // The decoder sees only its own slice, so it cannot read on into whatever follows the
        // block. Its constructor already reads five bytes, which is why failure is tested before
        // any step is decoded.
        CodedSource in{RangeDecoder(body.substr(r.at, coded)), Models{}};
        r.at += coded;
        if (in.failed()) return refuse("damaged: the coded input does not start as it must");
        if (std::string why = get_steps(in, run, steps, runs); !why.empty()) return refuse(why);
        if (std::string why = get_ghost(in, run, samples); !why.empty()) return refuse(why);
        if (!in.d.whole())
            return refuse("damaged: the coded input does not end where its length says");
    }
    if (r.at != body.size())
        return refuse("damaged: " + std::to_string(body.size() - r.at) +
                      " bytes after the ghost track");
    result.file = std::move(run);
    return result;
}

// Two unfinished runs are compared by the same rules as two finished ones. On bump levels 2 hits
// in 60 s beat 3 hits in 50 s; on ramp levels hits do not count. Equal runs give false, so the
// kept best stays when a run only matches it.
bool better_run(const RunResult& a, const RunResult& b, int family) {
    if (a.finished != b.finished) return a.finished;
    if (family == kFamilyBumps && a.hits != b.hits) return a.hits < b.hits;
    return a.time_ms < b.time_ms;
}

std::filesystem::path replays_folder(const std::filesystem::path& data_folder) {
    return data_folder / "replays";
}

namespace {

// Level 7 of the ramps in a world "city" gives city-ramps-007-best.siren-run. An empty path is the
// answer for an invalid level, and callers must test for it before they touch the disk.
std::filesystem::path run_path(const std::filesystem::path& data_folder, std::string_view world,
                               int family, int level, const char* kind) {
    if (!valid_world_id(world) || (family != kFamilyRamps && family != kFamilyBumps) || level < 0 ||
        level > static_cast<int>(kMaxLevel))
        return {};
    char number[8];
    std::snprintf(number, sizeof number, "%03d", level);
    return replays_folder(data_folder) /
           (std::string(world) + (family == kFamilyRamps ? "-ramps-" : "-bumps-") + number + "-" +
            kind + ".siren-run");
}

// Writes `bytes` as `path` whole: a temporary file beside it, written, synced, renamed over the
// old one, and the folder synced, so a reader (or a crash) sees the old file or the new one,
// never a part.
bool write_whole(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
    // It sits in the same folder because a rename replaces a file in one step only within one file
    // system. prune_last_runs recognises leftovers by this name, so change the two together.
    const std::filesystem::path temp = path.string() + ".tmp-" + std::to_string(::getpid());
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot write " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    // The data must be on the disk before the rename: otherwise a power cut could leave the final
    // name on a file whose content never arrived.
    const bool ok = write_all_and_sync(fd, bytes);
    // Kept because close may overwrite errno before the message is made.
    const int saved = errno;
    ::close(fd);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(ok ? errno : saved);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is a change to the folder, so the folder is synced too. A failure reported from
    // here comes after the rename, when the new file is already in place.
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        const bool synced = ::fsync(dir) == 0;
        ::close(dir);
        if (!synced) {
            error = "cannot sync " + path.parent_path().string() + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

void prune_last_runs(const std::filesystem::path& folder, const std::filesystem::path& keep) {
    std::error_code ec;
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> lasts;
    // The search below finds ".siren-run.tmp-"; skipping the 10 characters of ".siren-run" leaves
    // ".tmp-" and the process id to compare with this. Files of this very process are so left
    // alone.
    const std::string own_temp = ".tmp-" + std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // A temporary file of a write that never finished (the game was killed): the data
        // folder's lock says no other copy of the game writes here.
        if (const auto at = name.find(".siren-run.tmp-");
            at != std::string::npos && name.substr(at + 10) != own_temp) {
            std::error_code gone;
            std::filesystem::remove(entry.path(), gone);
            continue;
        }
        const std::string suffix = "-last.siren-run";
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // Links and folders that happen to have a matching name are neither counted nor removed.
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        lasts.emplace_back(entry.last_write_time(ec), entry.path());
    }
    if (lasts.size() <= kMaxLastRuns) return;
    // Oldest first, by path where the times are equal. With 23 files the first 3 go.
    std::sort(lasts.begin(), lasts.end());
    std::size_t extra = lasts.size() - kMaxLastRuns;
    for (const auto& [time, path] : lasts) {
        if (extra == 0) break;
        // The run just saved stays even if its time sorts it among the oldest. It does not use up
        // `extra`, so the next oldest goes in its place.
        if (path == keep) continue;
        std::filesystem::remove(path, ec);
        --extra;
    }
}

} // namespace

std::filesystem::path best_run_path(const std::filesystem::path& data_folder,
                                    std::string_view world_id, int family, int level) {
    return run_path(data_folder, world_id, family, level, "best");
}

std::filesystem::path last_run_path(const std::filesystem::path& data_folder,
                                    std::string_view world_id, int family, int level) {
    return run_path(data_folder, world_id, family, level, "last");
}

std::optional<RunFile> load_best_run(const std::filesystem::path& data_folder,
                                     std::string_view world_id, int family, int level,
                                     std::string& error, std::uint64_t level_hash) {
    // Callers tell "no best yet" from "unusable" by this text alone, so nothing left over from an
    // earlier call may remain in it.
    error.clear();
    const std::filesystem::path path = best_run_path(data_folder, world_id, family, level);
    if (path.empty()) {
        error = "no such level";
        return std::nullopt;
    }
    const FileReadResult read = read_regular_file(path, RunFileLimits{}.max_bytes);
    if (read.status == FileReadStatus::Missing) return std::nullopt;
    if (!read.ok()) {
        error = path.string() + ": " + (read.error.empty() ? "cannot be read" : read.error);
        return std::nullopt;
    }
    ReadResult r = read_run_file(read.text);
    if (!r.ok()) {
        error = path.string() + ": " + r.error;
        return std::nullopt;
    }
    if (r.file->physics_version != kPhysicsVersion) {
        error = path.string() + ": recorded with physics version " +
                std::to_string(r.file->physics_version) + ", this game's is " +
                std::to_string(kPhysicsVersion);
        return std::nullopt;
    }
    // A level_hash of 0 means the caller does not ask for this check.
    if (level_hash != 0 && r.file->level_hash != level_hash) {
        error = path.string() + ": recorded on another version of the level file";
        return std::nullopt;
    }
    // The name alone proves nothing: a file copied or renamed to another level's name is caught by
    // what it says inside.
    if (r.file->world_id != world_id || r.file->family != family || r.file->level != level) {
        error = path.string() + ": holds another level's run";
        return std::nullopt;
    }
    return std::move(r.file);
}

SaveOutcome save_run(const std::filesystem::path& data_folder, const RunFile& run) {
    SaveOutcome out;
    const std::filesystem::path last =
        last_run_path(data_folder, run.world_id, run.family, run.level);
    const std::filesystem::path best =
        best_run_path(data_folder, run.world_id, run.family, run.level);
    if (last.empty()) {
        out.error = "the run names no valid level";
        return out;
    }
    std::error_code ec;
    std::filesystem::create_directories(last.parent_path(), ec);
    if (ec) {
        out.error = "cannot make " + last.parent_path().string() + ": " + ec.message();
        return out;
    }
    const std::string bytes = write_run_file(run);
    // The last run is written first, so it is kept even when reading or writing the best fails
    // afterwards.
    if (!write_whole(last, bytes, out.error)) return out;
    std::string why;
    // The run's own level hash is passed on, so a best recorded on a different level file, like a
    // damaged one, counts as none and is replaced. The reason in `why` is not needed here.
    const std::optional<RunFile> kept =
        load_best_run(data_folder, run.world_id, run.family, run.level, why, run.level_hash);
    if (!kept || better_run(run.result, kept->result, run.family)) {
        if (!write_whole(best, bytes, out.error)) return out;
        out.best = true;
    }
    prune_last_runs(last.parent_path(), last);
    out.ok = true;
    return out;
}

std::vector<std::uint32_t> ghost_samples_after_respawns(const RunFile& run) {
    std::vector<std::uint32_t> after;
    for (std::size_t step = 0; step < run.steps.size(); ++step) {
        if (!run.steps[step].respawn) continue;
        // The car is put back before the step flagged, so the pose at its end (and at the end of
        // every later step) is the new place: the first sample at or after it.
        const std::size_t sample = (step + kStepsPerGhostSample - 1) / kStepsPerGhostSample;
        // Steps are walked in order, so once one lies past the track all later ones do too.
        if (sample >= run.ghost.size()) break;
        // Respawns at steps 6 and 8 both lead to sample 2. The samples never decrease, so
        // comparing with the last one is enough to keep each only once.
        if (after.empty() || after.back() != sample)
            after.push_back(static_cast<std::uint32_t>(sample));
    }
    return after;
}

GhostPose ghost_pose_at(const RunFile& run, float scene_seconds) {
    if (run.ghost.empty()) return {};
    // Sample i was taken at the end of step i * kStepsPerGhostSample, scene time (that + 1) / rate.
    const float at = std::max(0.0f, scene_seconds * static_cast<float>(run.step_rate) - 1.0f) /
                     static_cast<float>(kStepsPerGhostSample);
    // At 0.26 s and 50 steps a second, (13 - 1) / 5 = 2.4: sample 2 blended with 0.4 of sample 3.
    // Times before the end of the first step were held to 0 above, so this cast never sees a
    // negative number.
    const std::size_t i = static_cast<std::size_t>(at);
    // Also covers a track of a single sample, where there is no second one to blend with.
    if (i + 1 >= run.ghost.size())
        return {run.ghost.back().position, glm::normalize(run.ghost.back().rotation)};
    const float t = at - static_cast<float>(i);
    const GhostPose& a = run.ghost[i];
    const GhostPose& b = run.ghost[i + 1];
    return {a.position + (b.position - a.position) * t,
            glm::normalize(glm::slerp(a.rotation, b.rotation, t))};
}

} // namespace siren::replay
