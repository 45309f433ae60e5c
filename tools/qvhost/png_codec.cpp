// png_codec.cpp -- PNG files without libpng: a stored-block writer and a full inflate reader.
//
// A PNG file is the signature 89 50 4E 47 0D 0A 1A 0A and a list of chunks, each a
// big-endian length, a four-letter type, the data and a CRC-32 of type and data. IHDR
// (size, bit depth, colour type) comes first, PLTE holds the palette, the IDAT chunks
// together hold one zlib stream (two header bytes, deflate blocks, a big-endian Adler-32),
// and IEND ends the file. The inflated data is one filter byte and the packed samples of
// each row, top row first.
#include "png_codec.h"

#include <algorithm>
#include <array>

namespace quorvel::qvhost {
namespace {

// Turns an Image into the bytes of a PNG file and back, all in memory. encode_png frames the rows
// as unfiltered, uncompressed zlib data and wraps them in chunks. decode_png walks the chunks,
// joins the IDAT data, and passes it through zlib_inflate, then unfilter, then sample, each step
// relying on the sizes the step before has established. Inside zlib_inflate an Inflater draws bits
// from its BitReader and appends to the output vector, which is also the history that back
// references copy from. Readers report a failure by returning false with a reason in error.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Entry n is the CRC of the single byte n, found by eight shift steps with the reflected
// polynomial, so crc32 can work a byte at a time. For n = 128, seven steps shift the bit down to 1
// and the eighth leaves 0xEDB88320.
std::array<std::uint32_t, 256> make_crc_table() noexcept
{
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint32_t be32(const std::uint8_t* p) noexcept
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Appends one chunk. The length field counts the data alone, while the CRC covers type and data;
// `from` therefore marks the place after the length. The type must have four characters, and data
// must not be a view into out, which may move as it grows.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data)
{
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(std::span(out).subspan(from)));
}

// ---- inflate ------------------------------------------------------------------------------

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> in) noexcept : in_(in) {}

    // Takes n bits (n <= 16), least significant first. Past the end it returns 0 and
    // marks the stream as overrun.
    std::uint32_t take(int n) noexcept
    {
        // Bytes are loaded only when needed, so at most 7 bits stay behind after a call and pos_
        // is never more than one partly used byte ahead. From the byte 0xB5, take(3) gives 5 and
        // leaves 22 in five bits. take(0) gives 0 without reading.
        while (count_ < n) {
            if (pos_ >= in_.size()) {
                // The mark is never cleared, so a caller may make several reads and test overrun()
                // once afterwards.
                overrun_ = true;
                return 0;
            }
            bits_ |= std::uint32_t{in_[pos_++]} << count_;
            count_ += 8;
        }
        const std::uint32_t v = bits_ & ((1u << n) - 1u);
        bits_ >>= n;
        count_ -= n;
        return v;
    }
    // Drops the rest of the current byte; fewer than 8 bits are ever held.
    void align() noexcept
    {
        bits_ = 0;
        count_ = 0;
    }
    // pos, skip, left and here work in whole bytes and know nothing of bits still held, so align()
    // has to come first. skip() does not check its argument; the caller compares it with left().
    std::size_t pos() const noexcept { return pos_; }
    void skip(std::size_t n) noexcept { pos_ += n; }
    std::size_t left() const noexcept { return in_.size() - pos_; }
    const std::uint8_t* here() const noexcept { return in_.data() + pos_; }
    bool overrun() const noexcept { return overrun_; }

private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    std::uint32_t bits_ = 0;
    int count_ = 0;
    bool overrun_ = false;
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
    std::uint16_t count[16] = {};
    std::uint16_t symbol[288] = {};
};

// Returns false for lengths that ask for more codes than exist (an over-subscribed code).
// Incomplete codes are allowed; a code word they leave out fails in decode().
bool build(Huffman& h, const std::uint8_t* lengths, int n) noexcept
{
    std::fill(std::begin(h.count), std::end(h.count), std::uint16_t{0});
    for (int s = 0; s < n; ++s)
        ++h.count[lengths[s]];
    // Length 0 means that a symbol has no code, so those symbols must not count.
    h.count[0] = 0;
    // `left` is the number of code words still free at the current length; it doubles with each
    // further bit. Three codes of length 1 give 2 - 3 = -1 and are refused.
    int left = 1;
    for (int len = 1; len < 16; ++len) {
        left <<= 1;
        left -= h.count[len];
        if (left < 0)
            return false;
    }
    // offset[len] is where the symbols of that length begin in h.symbol. Lengths {2, 1, 2} give
    // offsets 0 and 1 for lengths 1 and 2, and the symbol order 1, 0, 2. Within one length the
    // symbols stay in rising order, as a canonical code demands.
    std::uint16_t offset[16] = {};
    for (int len = 1; len < 15; ++len)
        offset[len + 1] = static_cast<std::uint16_t>(offset[len] + h.count[len]);
    for (int s = 0; s < n; ++s)
        if (lengths[s] != 0)
            h.symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
    return true;
}

// Reads one symbol, one bit at a time: codes of each length are consecutive numbers
// starting where the codes of the previous length ended, doubled.
int decode(BitReader& in, const Huffman& h) noexcept
{
    // `first` is the lowest code of the current length and `index` the place of its symbol. With
    // lengths {2, 1, 2} and the bits 1, 0: at length 1 the code 1 is not below 0 + 1, so first
    // becomes 2 and index 1; at length 2 the code is 2, which gives symbol[1 + 0], symbol 0.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
        code |= static_cast<int>(in.take(1));
        if (in.overrun())
            return -1;
        const int count = h.count[len];
        if (code - count < first)
            return h.symbol[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    // No code of up to 15 bits matched, which can happen only with an incomplete code. Callers
    // treat this like the end of the input: any negative result is a failure.
    return -1;
}

// Match lengths for symbols 257 to 285: the base plus the value of that many extra bits. Symbol
// 266 has index 9, base 13 and one extra bit, so it stands for 13 or 14.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances are formed in the same way: symbol 4 has base 5 and one extra bit, hence 5 or 6. The
// last symbol reaches 24577 + 8191 = 32768, the full deflate window.
constexpr std::uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                         193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Decodes one deflate stream, block by block, into the caller's vector. That vector must be empty
// at the start, since its size serves both as the count against the limit and as the bound for
// back references. After a failure it may hold part of the output.
class Inflater {
public:
    Inflater(std::span<const std::uint8_t> in, std::size_t limit, std::vector<std::uint8_t>& out)
        : in_(in), limit_(limit), out_(out)
    {
    }

    bool run(std::string& error)
    {
        bool last = false;
        while (!last) {
            // Each block opens with one bit that marks the last block and two bits for its type. A
            // block need not start on a byte boundary.
            last = in_.take(1) != 0;
            const std::uint32_t type = in_.take(2);
            if (in_.overrun())
                return fail(error, "the compressed data ends early");
            bool ok = false;
            if (type == 0)
                ok = stored(error);
            else if (type == 1)
                ok = fixed(error);
            else if (type == 2)
                ok = dynamic(error);
            else
                return fail(error, "a deflate block of the reserved type 3");
            if (!ok)
                return false;
        }
        // Drops the padding bits of the last byte, so that consumed() names the first byte after
        // the stream, where the caller looks for the Adler-32.
        in_.align();
        return true;
    }

    std::size_t consumed() const noexcept { return in_.pos(); }

private:
    static bool fail(std::string& error, const char* why)
    {
        error = why;
        return false;
    }

    bool stored(std::string& error)
    {
        // A stored block's length begins on the next byte boundary, and the byte access below
        // needs an empty bit buffer.
        in_.align();
        if (in_.left() < 4)
            return fail(error, "the compressed data ends early");
        const std::uint8_t* p = in_.here();
        const unsigned len = p[0] | (unsigned{p[1]} << 8);
        const unsigned nlen = p[2] | (unsigned{p[3]} << 8);
        // The length is followed by its complement: five bytes are announced as 05 00 FA FF.
        if ((len ^ 0xFFFFu) != nlen)
            return fail(error, "a stored deflate block with a damaged length");
        in_.skip(4);
        if (in_.left() < len)
            return fail(error, "the compressed data ends early");
        // The output never exceeds limit_, so this subtraction cannot wrap, whereas a sum on the
        // left side would have to be kept from overflowing. The test comes before the insert so
        // that oversized data is never stored.
        if (len > limit_ - out_.size())
            return fail(error, "the image data is longer than the image");
        out_.insert(out_.end(), in_.here(), in_.here() + len);
        in_.skip(len);
        return true;
    }

    bool fixed(std::string& error)
    {
        // The fixed code is the same for every stream and is built once, on first use. Literal
        // symbols 286 and 287 take part because they shift the code words of others, but
        // codes_block refuses them. The 30 distance codes leave two of the 32 five-bit words
        // unused; decode() returns -1 for those.
        static const auto codes = [] {
            std::pair<Huffman, Huffman> c;
            std::uint8_t lengths[288];
            std::fill(lengths, lengths + 144, std::uint8_t{8});
            std::fill(lengths + 144, lengths + 256, std::uint8_t{9});
            std::fill(lengths + 256, lengths + 280, std::uint8_t{7});
            std::fill(lengths + 280, lengths + 288, std::uint8_t{8});
            build(c.first, lengths, 288);
            std::fill(lengths, lengths + 30, std::uint8_t{5});
            build(c.second, lengths, 30);
            return c;
        }();
        return codes_block(codes.first, codes.second, error);
    }

    bool dynamic(std::string& error)
    {
        // The code length code's own lengths arrive in this order, and those past ncode are simply
        // not sent; the array starts at zero so that they count as unused.
        static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const int nlen = static_cast<int>(in_.take(5)) + 257;
        const int ndist = static_cast<int>(in_.take(5)) + 1;
        const int ncode = static_cast<int>(in_.take(4)) + 4;
        if (in_.overrun())
            return fail(error, "the compressed data ends early");
        // Five bits could announce up to 288 and 32 codes, more than the base tables serve. The
        // limits also keep nlen + ndist at 316 or less, within the array of 320.
        if (nlen > 286 || ndist > 30)
            return fail(error, "a deflate block with too many codes");
        std::uint8_t lengths[320] = {};
        for (int i = 0; i < ncode; ++i)
            lengths[kOrder[i]] = static_cast<std::uint8_t>(in_.take(3));
        Huffman lencode;
        if (!build(lencode, lengths, 19))
            return fail(error, "a deflate block with a damaged code length code");
        std::fill(std::begin(lengths), std::end(lengths), std::uint8_t{0});
        // Literal and distance lengths form one run, and a repeat may cross from the first into
        // the second. They are split only after the whole run has been read.
        for (int i = 0; i < nlen + ndist;) {
            const int sym = decode(in_, lencode);
            if (sym < 0)
                return fail(error, "a deflate block with damaged code lengths");
            if (sym < 16) {
                lengths[i++] = static_cast<std::uint8_t>(sym);
                continue;
            }
            std::uint8_t value = 0;
            int repeat = 0;
            // Symbol 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, and 18
            // writes 11 to 138 zeros.
            if (sym == 16) {
                if (i == 0)
                    return fail(error, "a deflate block repeats a code length before the first");
                value = lengths[i - 1];
                repeat = 3 + static_cast<int>(in_.take(2));
            } else if (sym == 17) {
                repeat = 3 + static_cast<int>(in_.take(3));
            } else {
                repeat = 11 + static_cast<int>(in_.take(7));
            }
            if (in_.overrun())
                return fail(error, "the compressed data ends early");
            // Tested before writing, because a repeat of up to 138 could otherwise run past the
            // end of the array.
            if (i + repeat > nlen + ndist)
                return fail(error, "a deflate block with too many code lengths");
            while (repeat-- > 0)
                lengths[i++] = value;
        }
        // Symbol 256 ends a block; without a code for it the block could only end in an error.
        if (lengths[256] == 0)
            return fail(error, "a deflate block without an end code");
        Huffman lit, dist;
        if (!build(lit, lengths, nlen) || !build(dist, lengths + nlen, ndist))
            return fail(error, "a deflate block with an over-subscribed code");
        return codes_block(lit, dist, error);
    }

    // Handles the body shared by fixed and dynamic blocks: symbols below 256 are literal bytes,
    // 256 ends the block, and higher ones start a copy of earlier output.
    bool codes_block(const Huffman& lit, const Huffman& dist, std::string& error)
    {
        for (;;) {
            const int sym = decode(in_, lit);
            if (sym < 0)
                return fail(error, "damaged compressed data");
            if (sym < 256) {
                if (out_.size() >= limit_)
                    return fail(error, "the image data is longer than the image");
                out_.push_back(static_cast<std::uint8_t>(sym));
                continue;
            }
            if (sym == 256)
                return true;
            const int li = sym - 257;
            if (li >= 29)
                return fail(error, "damaged compressed data (length code)");
            // The order of reads is fixed by the format: length symbol, its extra bits, distance
            // symbol, its extra bits. An overrun in any of them is caught by decode() or by the
            // test after the last.
            const std::size_t len = kLengthBase[li] + in_.take(kLengthExtra[li]);
            const int ds = decode(in_, dist);
            if (ds < 0 || ds >= 30)
                return fail(error, "damaged compressed data (distance code)");
            const std::size_t d = kDistBase[ds] + in_.take(kDistExtra[ds]);
            if (in_.overrun())
                return fail(error, "the compressed data ends early");
            // A distance may reach back at most to the first output byte; this keeps out_.size() -
            // d from wrapping.
            if (d > out_.size())
                return fail(error, "damaged compressed data (distance before the start)");
            if (len > limit_ - out_.size())
                return fail(error, "the image data is longer than the image");
            // Byte by byte: a copy may overlap the bytes it is producing.
            std::size_t from = out_.size() - d;
            // `from` is an index and not a pointer because push_back may move the buffer. With
            // distance 1, length 4 and a last byte of 7, the loop appends four more sevens.
            for (std::size_t k = 0; k < len; ++k)
                out_.push_back(out_[from++]);
        }
    }

    BitReader in_;
    std::size_t limit_;
    std::vector<std::uint8_t>& out_;
};

// ---- rows -------------------------------------------------------------------------------

std::uint8_t paeth(int a, int b, int c) noexcept
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes the row filters in place; `data` holds height rows of 1 + row_bytes bytes.
bool unfilter(std::vector<std::uint8_t>& data, std::size_t row_bytes, std::size_t height, std::size_t bpp,
              std::string& error)
{
    const std::size_t span = row_bytes + 1;
    // Rows go from top to bottom and bytes from left to right, since each prediction uses bytes
    // already restored. The caller guarantees the size of data; nothing here checks it.
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = data.data() + y * span + 1;
        const std::uint8_t* up = y > 0 ? data.data() + (y - 1) * span + 1 : nullptr;
        const std::uint8_t filter = row[-1];
        for (std::size_t i = 0; i < row_bytes; ++i) {
            // Neighbours outside the image count as 0. The left neighbour is the matching byte one
            // whole pixel back, or one byte back when pixels are smaller than a byte.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = up != nullptr ? up[i] : 0;
            const int c = up != nullptr && i >= bpp ? up[i - bpp] : 0;
            switch (filter) {
            case 0: break;
            case 1: row[i] = static_cast<std::uint8_t>(row[i] + a); break;
            case 2: row[i] = static_cast<std::uint8_t>(row[i] + b); break;
            // The average is taken in int, so the sum does not wrap, and only the result is cut to
            // a byte: 120 with neighbours 200 and 101 gives 120 + 150 = 270, stored as 14.
            case 3: row[i] = static_cast<std::uint8_t>(row[i] + (a + b) / 2); break;
            case 4: row[i] = static_cast<std::uint8_t>(row[i] + paeth(a, b, c)); break;
            default: error = "a row with an unknown filter type"; return false;
            }
        }
    }
    return true;
}

// Sample i of a row of `depth`-bit samples.
unsigned sample(const std::uint8_t* row, std::size_t i, int depth) noexcept
{
    switch (depth) {
    case 16: return row[2 * i];  // the high byte
    case 8: return row[i];
    default: {
        // Small samples are packed from the high bits down. For depth 2 and i = 5, bit is 10, so
        // the sample lies in byte 1 and is shifted down by 8 - 2 - 2 = 4.
        const std::size_t bit = i * static_cast<std::size_t>(depth);
        const unsigned shift = 8u - static_cast<unsigned>(depth) - static_cast<unsigned>(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << depth) - 1u);
    }
    }
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) noexcept
{
    static const std::array<std::uint32_t, 256> table = make_crc_table();
    // Inverting on entry and on return lets a result be passed back in as crc to continue over the
    // next piece of data. An empty span returns crc unchanged.
    crc = ~crc;
    for (const std::uint8_t b : bytes)
        crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) noexcept
{
    constexpr std::uint32_t kMod = 65521;
    std::uint32_t a = 1, b = 0;
    // 5552 bytes is the most that can be summed before b may pass 2^32.
    while (!bytes.empty()) {
        // The remainders are taken once per run rather than per byte. No bytes give 1; the single
        // byte 1 gives a = 2 and b = 2, so 0x00020002.
        const std::size_t n = std::min<std::size_t>(bytes.size(), 5552);
        for (std::size_t i = 0; i < n; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= kMod;
        b %= kMod;
        bytes = bytes.subspan(n);
    }
    return (b << 16) | a;
}

bool zlib_inflate(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out,
                  std::string& error)
{
    // Two header bytes and four check bytes are the least a stream can have, so the header can be
    // read below.
    if (in.size() < 6) {
        error = "the compressed data is too short";
        return false;
    }
    const unsigned cmf = in[0], flg = in[1];
    // Accepts deflate with a window of at most 32 KiB and no preset dictionary. The two bytes as a
    // big-endian number must divide by 31: 78 01 is 30721 = 31 * 991.
    if ((cmf & 0x0Fu) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20u) != 0) {
        error = "the compressed data has no valid zlib header";
        return false;
    }
    // No room is reserved for what the header claims: the output grows only as far as
    // the compressed data really reaches.
    out.clear();
    Inflater inflater(in.subspan(2), expected, out);
    if (!inflater.run(error))
        return false;
    // The Inflater stops output above expected, and this test refuses less, so on success out has
    // exactly expected bytes. unfilter relies on that.
    if (out.size() != expected) {
        error = "the image data is shorter than the image";
        return false;
    }
    // consumed() counts from after the two header bytes and cannot pass the end of the input, so
    // the subtraction below does not wrap. Bytes after the check value are ignored.
    const std::size_t at = 2 + inflater.consumed();
    if (in.size() - at < 4) {
        error = "the compressed data has no Adler-32 check value";
        return false;
    }
    if (be32(in.data() + at) != adler32(out)) {
        error = "the compressed data fails its Adler-32 check";
        return false;
    }
    return true;
}

// Needs at least height * row_bytes bytes in image.pixels, because the row copies do not check.
// Nothing is compressed: the file is slightly larger than the pixels.
std::vector<std::uint8_t> encode_png(const Image& image)
{
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.bytes_per_pixel());
    const std::size_t height = static_cast<std::size_t>(image.height);

    std::vector<std::uint8_t> raw;
    raw.reserve(height * (row_bytes + 1));
    for (std::size_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
    }

    // zlib stream: header 78 01 (deflate, 32 KiB window, no dictionary), stored blocks of
    // at most 65535 bytes, then the Adler-32 of the raw data.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so that even empty data gets the final block a deflate stream
    // must have. 180200 raw bytes become blocks of 65535, 65535 and 49130.
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        // The block type 0 and the padding are zero bits, so the whole header byte is just the
        // last-block flag. A final block of 100 bytes starts 01 64 00 9B FF.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put_be32(z, adler32(raw));

    std::vector<std::uint8_t> out(std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> ihdr;
    put_be32(ihdr, static_cast<std::uint32_t>(image.width));
    put_be32(ihdr, static_cast<std::uint32_t>(image.height));
    ihdr.push_back(8);                          // bit depth
    ihdr.push_back(image.indexed ? 3 : 2);      // colour type: palette or RGB
    ihdr.insert(ihdr.end(), {0, 0, 0});         // deflate, adaptive filters, not interlaced
    put_chunk(out, "IHDR", ihdr);
    if (image.indexed) {
        std::vector<std::uint8_t> plte;
        for (const Rgb& c : image.palette)
            plte.insert(plte.end(), {c.r, c.g, c.b});
        put_chunk(out, "PLTE", plte);
    }
    // IDAT chunks of at most 1 MiB each.
    for (std::size_t i = 0; i < z.size(); i += std::size_t{1} << 20)
        put_chunk(out, "IDAT", std::span(z).subspan(i, std::min<std::size_t>(z.size() - i, std::size_t{1} << 20)));
    put_chunk(out, "IEND", {});
    return out;
}

// Fills out only at the very end, so a failed read leaves the caller's image as it was.
bool decode_png(std::span<const std::uint8_t> file, Image& out, std::string& error)
{
    if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        error = "not a PNG file";
        return false;
    }
    std::uint32_t width = 0, height = 0;
    // colour stays -1 until IHDR has been read, which is how the loop detects a missing or a
    // second IHDR.
    int depth = 0, colour = -1;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> idat;
    bool ended = false;
    std::size_t at = 8;
    while (!ended) {
        // Length, type and CRC take 12 bytes even in an empty chunk. Having them makes the
        // subtraction in the next length test valid, and that test avoids adding to a length taken
        // from the file.
        if (file.size() - at < 12) {
            error = "the PNG file ends early";
            return false;
        }
        const std::uint32_t len = be32(file.data() + at);
        if (len > file.size() - at - 12) {
            error = "a PNG chunk is longer than the file";
            return false;
        }
        const std::span<const std::uint8_t> typed = file.subspan(at + 4, 4 + len);
        const std::string type(typed.begin(), typed.begin() + 4);
        const std::span<const std::uint8_t> data = typed.subspan(4);
        // Checked for every chunk, including those that are skipped later, and before any of the
        // data is used.
        if (be32(file.data() + at + 8 + len) != crc32(typed)) {
            error = "the PNG chunk " + type + " fails its CRC check";
            return false;
        }
        at += 12 + len;
        if (colour < 0 && type != "IHDR") {
            error = "the PNG file does not start with IHDR";
            return false;
        }
        if (type == "IHDR") {
            if (colour >= 0 || len != 13) {
                error = "a damaged IHDR chunk";
                return false;
            }
            width = be32(data.data());
            height = be32(data.data() + 4);
            depth = data[8];
            colour = data[9];
            const bool depth_ok = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                                  (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                                  ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
            if (!depth_ok || data[10] != 0 || data[11] != 0) {
                error = "a PNG colour type, bit depth or method this reader does not know";
                return false;
            }
            if (data[12] != 0) {
                error = "an interlaced PNG file (this build reads non-interlaced files only)";
                return false;
            }
            // Size limits come before anything is allocated from these numbers. The product is
            // formed in 64 bits, as two 32-bit sides could wrap.
            if (width < 1 || height < 1 || width > static_cast<std::uint32_t>(kMaxImageSide) ||
                height > static_cast<std::uint32_t>(kMaxImageSide) ||
                std::uint64_t{width} * height > kMaxImagePixels) {
                error = "a PNG image larger than the host takes (" + std::to_string(width) + " x " + std::to_string(height) + ")";
                return false;
            }
        } else if (type == "PLTE") {
            // Three bytes a colour and at most 256 colours, so at most 768 bytes.
            if (len % 3 != 0 || len == 0 || len > 768) {
                error = "a damaged PLTE chunk";
                return false;
            }
            palette.clear();
            for (std::size_t i = 0; i < len; i += 3)
                palette.push_back({data[i], data[i + 1], data[i + 2]});
        } else if (type == "IDAT") {
            // The zlib stream may be cut at any byte between IDAT chunks, so it is joined first
            // and inflated after the loop.
            idat.insert(idat.end(), data.begin(), data.end());
        } else if (type == "IEND") {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            // A capital first letter (bit 0x20 clear) marks a chunk that a reader must understand.
            // Others, such as tEXt or tRNS, fall through and are skipped.
            error = "the PNG file has a critical chunk this reader does not know: " + type;
            return false;
        }
    }
    if (colour == 3 && palette.empty()) {
        error = "a palette PNG file without a PLTE chunk";
        return false;
    }

    const int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : 4;
    // Rows are padded to whole bytes: 5 pixels of one 2-bit sample are 10 bits and take 2 bytes.
    const std::size_t bits = std::size_t{width} * static_cast<std::size_t>(channels) * static_cast<std::size_t>(depth);
    const std::size_t row_bytes = (bits + 7) / 8;
    // The filters' step in bytes: 6 for 16-bit RGB, and 1 for pixels smaller than a byte.
    const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(channels * depth) / 8);
    std::vector<std::uint8_t> data;
    if (!zlib_inflate(idat, std::size_t{height} * (row_bytes + 1), data, error))
        return false;
    if (!unfilter(data, row_bytes, height, bpp, error))
        return false;

    Image img;
    img.width = static_cast<std::int32_t>(width);
    img.height = static_cast<std::int32_t>(height);
    img.indexed = colour == 3;
    img.palette = img.indexed ? palette : std::vector<Rgb>{};
    img.pixels.resize(std::size_t{width} * height * static_cast<std::size_t>(img.bytes_per_pixel()));
    // The largest value sample() can return. It is 255 for 16-bit samples too, because only their
    // high byte is used.
    const unsigned top = (1u << std::min(depth, 8)) - 1u;
    std::uint8_t* to = img.pixels.data();
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data.data() + y * (row_bytes + 1) + 1;
        for (std::size_t x = 0; x < width; ++x) {
            // Index of the pixel's first sample. Stepping by all channels while reading only the
            // grey or colour ones drops the alpha of types 4 and 6.
            const std::size_t s = x * static_cast<std::size_t>(channels);
            if (colour == 3) {
                *to++ = static_cast<std::uint8_t>(sample(row, s, depth));
            } else if (colour == 0 || colour == 4) {
                // Spreads grey over the full range and writes it as RGB: at depth 2 the sample 2
                // becomes 2 * 255 / 3 = 170. Palette indices above are not scaled, since they are
                // positions and not brightness.
                const auto v = static_cast<std::uint8_t>(sample(row, s, depth) * 255u / top);
                *to++ = v;
                *to++ = v;
                *to++ = v;
            } else {
                for (int c = 0; c < 3; ++c)
                    *to++ = static_cast<std::uint8_t>(sample(row, s + static_cast<std::size_t>(c), depth));
            }
        }
    }
    out = std::move(img);
    return true;
}

}  // namespace quorvel::qvhost
