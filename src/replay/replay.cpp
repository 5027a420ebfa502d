/*
 * Packs a replay into a compact byte string, and those bytes into base64 text, and reads both
 * back. encode writes a header, the drags as gaps between steps, and a check sum over all that
 * precedes it; decode reads the same fields in the same order, so the two must change together.
 * Reading is strict: damaged, padded, out-of-range or surplus input throws FormatError.
 */
#include "replay/replay.h"

#include <algorithm>
#include <limits>

namespace vorla::replay {

namespace {

// "VRPL" and the layout's version: a later layout gets a new number, and old readers refuse it.
constexpr std::string_view magic = "VRPL";
constexpr std::uint8_t layout_version = 1;
// A drag's step gap up to this is packed into its first byte; a larger one follows it.
constexpr std::uint32_t packed_gap = 3;

// Interleaves the signs so that small negative numbers also make short varints: 0, -1, 1, -2
// become 0, 1, 2, 3.
std::uint32_t zigzag(std::int32_t n) {
    return (static_cast<std::uint32_t>(n) << 1) ^ static_cast<std::uint32_t>(n < 0 ? -1 : 0);
}
std::int32_t unzigzag(std::uint32_t z) { return static_cast<std::int32_t>((z >> 1) ^ (0u - (z & 1))); }

// CRC-32 (the one zip and PNG use), so a text damaged on the way is refused as such.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        // The subtraction gives an all-ones mask when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

class Writer {
public:
    void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
    // Lowest byte first, whatever the machine's own byte order.
    void fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Seven bits a byte, lowest first, with the top bit set on each byte but the last: 300 becomes
    // AC 02.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    std::string take() { return std::move(out_); }
    const std::string& text() const { return out_; }

private:
    std::string out_;
};

// Holds only a view, so the bytes must outlive the reader. Each read goes through byte(), which
// does the bounds check; `what` names the field in the error.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    std::size_t left() const { return in_.size() - at_; }
    std::uint8_t byte(const char* what) {
        if (at_ >= in_.size()) throw FormatError(std::string("replay ends inside ") + what);
        return static_cast<std::uint8_t>(in_[at_++]);
    }
    std::uint64_t fixed(int bytes, const char* what) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= std::uint64_t{byte(what)} << (8 * i);
        return v;
    }
    // At most `limit`, in the fewest bytes that hold it.
    std::uint64_t varint(std::uint64_t limit, const char* what) {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = byte(what);
            // The tenth byte has room for one bit of the 64. Refusing anything above 1 also
            // refuses a continuation bit, so the loop ends here at the latest.
            if (shift == 63 && b > 1) throw FormatError(std::string("replay's ") + what + " is too large");
            v |= std::uint64_t{b & 0x7fu} << shift;
            if (!(b & 0x80)) {
                // A final zero byte adds nothing: 80 00 would be a second spelling of 0.
                if (b == 0 && shift > 0) throw FormatError(std::string("replay's ") + what + " is padded");
                break;
            }
        }
        // Callers narrow the result to 32 bits; the limit they pass is what keeps that cast
        // lossless.
        if (v > limit) throw FormatError(std::string("replay's ") + what + " is out of range");
        return v;
    }
    std::int32_t signed_varint(const char* what) {
        return unzigzag(static_cast<std::uint32_t>(varint(std::numeric_limits<std::uint32_t>::max(), what)));
    }

private:
    std::string_view in_;
    std::size_t at_ = 0;
};

} // namespace

std::string encode(const Replay& r) {
    Writer w;
    for (const char c : magic) w.byte(static_cast<std::uint8_t>(c));
    w.byte(layout_version);
    w.varint(r.rules_version);
    w.fixed(r.scene_hash, 8);
    w.fixed(r.seed, 8);
    w.varint(zigzag(r.start_best));
    w.varint(zigzag(r.score));
    w.varint(r.end_step);
    w.varint(r.drags.size());
    std::uint32_t last = 0;
    for (const Drag& d : r.drags) {
        // The gap is unsigned, so a step that went backwards would wrap to a huge one. Several
        // drags on one step are fine, with gap 0.
        if (d.step < last) throw std::invalid_argument("replay drags out of step order");
        const std::uint32_t gap = d.step - last;
        // The low two bits hold the gap and the rest the zigzagged quarters. For quarters -1 and
        // gap 5 the head is 1 << 2 | 3 = 7, and a second varint holds 5 - 3 = 2. The shift needs
        // 64 bits, as the head can take 34.
        w.varint(std::uint64_t{zigzag(d.quarters)} << 2 | std::min(gap, packed_gap));
        // A gap of exactly 3 still writes a 0 here, because the reader takes low bits of 3 to mean
        // that another varint follows.
        if (gap >= packed_gap) w.varint(gap - packed_gap);
        last = d.step;
    }
    w.fixed(crc32(w.text()), 4);
    return w.take();
}

Replay decode(std::string_view bytes) {
    constexpr std::size_t check_bytes = 4;
    // The length test comes first: it keeps the subtraction below from wrapping.
    if (bytes.size() < magic.size() + 1 + check_bytes || bytes.substr(0, magic.size()) != magic)
        throw FormatError("not a replay");
    const std::string_view body = bytes.substr(0, bytes.size() - check_bytes);
    Reader check(bytes.substr(body.size()));
    // Checked before any field is parsed, so a damaged layout byte is reported as damage and not
    // as an unknown layout.
    if (check.fixed(4, "check") != crc32(body)) throw FormatError("replay is damaged (check sum)");

    // The check sum is left out of this view, so no field can run into it and left() is 0 right
    // after the last drag.
    Reader in(body.substr(magic.size()));
    const std::uint8_t layout = in.byte("layout");
    if (layout != layout_version) throw FormatError("replay layout " + std::to_string(layout) + " is not known");
    constexpr auto u32 = std::numeric_limits<std::uint32_t>::max();
    Replay r;
    r.rules_version = static_cast<std::uint32_t>(in.varint(u32, "rules version"));
    r.scene_hash = in.fixed(8, "scene hash");
    r.seed = in.fixed(8, "seed");
    r.start_best = in.signed_varint("start best");
    r.score = in.signed_varint("score");
    r.end_step = static_cast<std::uint32_t>(in.varint(u32, "end step"));
    // Each drag takes at least a byte: a count beyond the bytes left is a lie.
    const auto count = in.varint(in.left(), "drag count");
    r.drags.reserve(count);
    // Kept in 64 bits so that adding a large gap cannot wrap past the end_step test; after that
    // test it fits 32 bits.
    std::uint64_t step = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t head = in.varint(std::uint64_t{u32} << 2 | 3, "drag");
        std::uint64_t gap = head & 3;
        if (gap == packed_gap) gap += in.varint(u32, "drag gap");
        step += gap;
        if (step > r.end_step) throw FormatError("replay has a drag after its game ended");
        r.drags.push_back({static_cast<std::uint32_t>(step), unzigzag(static_cast<std::uint32_t>(head >> 2))});
    }
    if (in.left() != 0) throw FormatError("replay has bytes after its drags");
    return r;
}

namespace {
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of `alphabet`. '=' gives -1 like any foreign character, so padding passes only where
// from_base64 has counted it.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

std::string to_base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        // n bytes fill n + 1 characters and '=' fills the rest: the single byte 4D becomes "TQ==".
        for (std::size_t k = 0; k < 4; ++k) out.push_back(k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=');
    }
    return out;
}

std::string from_base64(std::string_view text) {
    if (text.size() % 4 != 0) throw FormatError("replay text is not base64 (length)");
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may be padded, by one or two '=' at its very end.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const int s = k >= 4 - pad ? 0 : sextet(text[i + k]);
            if (s < 0) throw FormatError("replay text is not base64");
            v = v << 6 | static_cast<std::uint32_t>(s);
        }
        // The bits a padded group leaves out are zero in the one true spelling.
        if ((pad == 1 && (v & 0xff)) || (pad == 2 && (v & 0xffff)))
            throw FormatError("replay text is not base64 (padding)");
        // Each '=' stands for one byte fewer: "TQ==" gives back just 4D, while "TR==" was refused
        // above for its leftover bits.
        for (int k = 0; k < 3 - pad; ++k) out.push_back(static_cast<char>((v >> (16 - 8 * k)) & 0xff));
    }
    return out;
}

} // namespace vorla::replay
