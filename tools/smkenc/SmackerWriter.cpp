/*
 * Turns a movie of palette-index pictures, palettes and sound into the bytes of an SMK2 file, in
 * two passes over the same frames. The first pass collects the values the four trees must hold;
 * writing the trees then fixes a code for each value, and the second pass runs the same block
 * coder again to write those codes. Both passes must therefore see the same pictures in the same
 * order. From frame to frame the encoder carries the previous picture, for unchanged blocks, and
 * the palette as the decoder holds it. The header and frame tables are filled in last, once the
 * sizes are known.
 */
#include "tools/smkenc/SmackerWriter.h"

#include "platform/sys/Error.h"

#include <algorithm>
#include <fstream>
#include <functional>

namespace {

// 16384 is a multiple of 4, so rounding up never exceeds it, and 16384 x 16384 = 2^28 pixels fit
// the 32-bit pixel offsets in EmitFrameBlocks.
constexpr uint32_t kMaxSize = 16384;          // per side; far beyond any picture of the game
constexpr uint32_t kMaxFrames = 16777214;     // the format's own bound, less the ring frame
constexpr uint32_t kMaxChunk = (1u << 30) - 8;

// Block types of the TYPE tree's values.
enum BlockType : uint16_t { kMono = 0, kFull = 1, kSkip = 2, kFill = 3 };

// Run lengths by run index.
constexpr uint32_t RunLength(unsigned r) { return r < 59 ? r + 1 : 128u << (r - 59); }

// The four big trees in the order of the tree section.
enum TreeId { kMMap = 0, kMClr = 1, kFullTree = 2, kTypeTree = 3 };

[[noreturn]] void Fail(const std::string& why) { throw CStringError("EncodeSmacker: " + why); }

// LSB-first bit stream.
class BitWriter {
public:
    // Opens a new zero byte whenever the bit count reaches a multiple of 8, so unused high bits of
    // the last byte stay 0. Putting 1, 0, 1 gives the byte 5.
    void Put(unsigned bit)
    {
        if ((m_bits & 7) == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= static_cast<uint8_t>((bit & 1) << (m_bits & 7));
        ++m_bits;
    }
    void PutBits(uint32_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            Put((value >> i) & 1);
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_bits = 0;
};

// A length of 0 is a valid code: it belongs to the only leaf of a one-value tree, and PutCode then
// writes nothing.
struct Code {
    uint32_t bits = 0;  // branch bits, the first branch in bit 0
    uint8_t len = 0;
};

void PutCode(BitWriter& w, Code c) { w.PutBits(c.bits, c.len); }

// A balanced tree over sorted leaves: the first ceil(n/2) leaves go to the 0-child. Calls
// leaf(index, code) in pre-order and node() for every inner node, so the same walk both assigns
// the codes and writes the tree.
void WalkBalanced(size_t lo, size_t hi, Code prefix, const std::function<void()>& node,
                  const std::function<void(size_t, Code)>& leaf)
{
    // The range must hold at least one leaf. An empty one would never reach this end of the
    // recursion, so callers return early or supply a leaf first.
    if (hi - lo == 1) {
        leaf(lo, prefix);
        return;
    }
    node();
    // Five leaves split into three and two. Halving keeps the depth low: 256 leaves need 8 bits
    // and 65537 need at most 17, well within the 32 bits of a code.
    const size_t mid = lo + (hi - lo + 1) / 2;
    const Code left{prefix.bits, static_cast<uint8_t>(prefix.len + 1)};
    const Code right{prefix.bits | (1u << prefix.len), static_cast<uint8_t>(prefix.len + 1)};
    WalkBalanced(lo, mid, left, node, leaf);
    WalkBalanced(mid, hi, right, node, leaf);
}

// An 8-bit tree over the given distinct sorted values, written in the "node" syntax.
std::array<Code, 256> WriteByteNodes(BitWriter& w, const std::vector<uint8_t>& values)
{
    // Values outside the list keep a zero-length code, so a caller must list every byte it will
    // write later.
    std::array<Code, 256> codes{};
    WalkBalanced(0, values.size(), Code{}, [&] { w.Put(1); },
                 [&](size_t i, Code c) {
                     w.Put(0);
                     w.PutBits(values[i], 8);
                     codes[values[i]] = c;
                 });
    return codes;
}

// One of the four 16-bit trees: the distinct values it must produce.
class BigTree {
public:
    void Add(uint16_t v) { m_used[v] = true; }
    bool Empty() const { return std::none_of(m_used.begin(), m_used.end(), [](bool b) { return b; }); }

    // Writes the tree into the tree section and keeps the codes. Returns the header's size field.
    uint32_t Write(BitWriter& w)
    {
        std::vector<uint16_t> leaves;
        for (uint32_t v = 0; v < 65536; ++v)
            if (m_used[v])
                leaves.push_back(static_cast<uint16_t>(v));
        if (leaves.empty()) {
            w.Put(0);
            return 0;
        }
        // The escape values turn leaves into recent-value slots; a value that no leaf holds keeps
        // every leaf constant. With all 65536 values used, a second 0-leaf takes the slot.
        uint16_t escape = 0;
        // Otherwise at least one value is unused, so the search for the smallest one ends. The
        // same escape is written for all three slots below.
        if (leaves.size() == 65536)
            leaves.push_back(0);
        else
            while (m_used[escape])
                ++escape;

        // Each leaf is written as a low-byte code and a high-byte code, so only bytes in use need
        // one. For 0x0102 and 0x0103 the lows are 2 and 3 and the only high is 1, which costs no
        // bits per leaf.
        std::vector<uint8_t> lows, highs;
        std::array<bool, 256> seenLow{}, seenHigh{};
        for (uint16_t v : leaves) {
            seenLow[v & 0xFF] = true;
            seenHigh[v >> 8] = true;
        }
        for (unsigned b = 0; b < 256; ++b) {
            if (seenLow[b])
                lows.push_back(static_cast<uint8_t>(b));
            if (seenHigh[b])
                highs.push_back(static_cast<uint8_t>(b));
        }
        w.Put(1);
        w.Put(1);
        const std::array<Code, 256> lowCodes = WriteByteNodes(w, lows);
        w.Put(0);
        w.Put(1);
        const std::array<Code, 256> highCodes = WriteByteNodes(w, highs);
        w.Put(0);
        for (int i = 0; i < 3; ++i)
            w.PutBits(escape, 16);
        std::vector<bool> coded(65536, false);
        WalkBalanced(0, leaves.size(), Code{}, [&] { w.Put(1); },
                     [&](size_t i, Code c) {
                         const uint16_t v = leaves[i];
                         w.Put(0);
                         PutCode(w, lowCodes[v & 0xFF]);
                         PutCode(w, highCodes[v >> 8]);
                         if (!coded[v]) {  // the duplicate 0-leaf is never emitted
                             m_codes[v] = c;
                             coded[v] = true;
                         }
                     });
        w.Put(0);
        // A tree of n leaves has n - 1 inner nodes; three more entries stand for the slots, at 4
        // bytes each. Three leaves give 4 * (5 + 3) = 32.
        return static_cast<uint32_t>(4 * (2 * leaves.size() - 1 + 3));
    }

    // Valid only after Write. A value that was never added yields an empty code and would vanish
    // from the stream without an error.
    Code CodeOf(uint16_t v) const { return m_codes[v]; }

private:
    std::vector<bool> m_used = std::vector<bool>(65536, false);
    std::vector<Code> m_codes = std::vector<Code>(65536);
};

using Sink = std::function<void(TreeId, uint16_t)>;

// Codes one frame's blocks as tree values, in bitstream order.
void EmitFrameBlocks(const std::vector<uint8_t>& cur, const std::vector<uint8_t>* prev, uint32_t w,
                     uint32_t h, const Sink& emit)
{
    const uint32_t bw = w / 4, bh = h / 4, blocks = bw * bh;
    struct BlockCode {
        uint16_t type;
        uint8_t fill;
        uint8_t a, b;
        uint16_t map;
    };
    std::vector<BlockCode> codes(blocks);
    for (uint32_t blk = 0; blk < blocks; ++blk) {
        const uint32_t x0 = (blk % bw) * 4, y0 = (blk / bw) * 4;
        // Without a previous picture no block can be skipped, so the first frame is coded in full.
        bool same = prev != nullptr;
        uint8_t colors[16];
        int ncolors = 0;
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                const size_t at = (y0 + y) * w + x0 + x;
                const uint8_t p = cur[at];
                if (same && (*prev)[at] != p)
                    same = false;
                if (std::find(colors, colors + ncolors, p) == colors + ncolors)
                    colors[ncolors++] = p;
            }
        BlockCode& c = codes[blk];
        c = BlockCode{kFull, 0, 0, 0, 0};
        // The order matters: an unchanged block is skipped even when it has one or two colours,
        // since a skip needs no pixel data.
        if (same) {
            c.type = kSkip;
        } else if (ncolors == 1) {
            c.type = kFill;
            c.fill = colors[0];
        } else if (ncolors == 2) {
            c.type = kMono;
            c.a = std::min(colors[0], colors[1]);
            c.b = std::max(colors[0], colors[1]);
            // The larger colour is the one marked by set bits; bit 4 * y + x belongs to the pixel
            // at column x of row y.
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                    if (cur[(y0 + y) * w + x0 + x] == c.b)
                        c.map |= static_cast<uint16_t>(1u << (4 * y + x));
        }
    }

    uint32_t blk = 0;
    while (blk < blocks) {
        const BlockCode& first = codes[blk];
        uint32_t end = blk + 1;
        // Fill blocks join a run only when they share the colour, because the colour is part of
        // the run's type value. Other types carry their data per block.
        while (end < blocks && codes[end].type == first.type &&
               (first.type != kFill || codes[end].fill == first.fill))
            ++end;
        const bool noData = first.type == kSkip || first.type == kFill;
        uint32_t left = end - blk;
        while (left > 0) {
            // Runs are cut greedily into the lengths that exist. In mid-frame, 100 blocks become
            // 59 + 41; a closing run of 100 skipped or filled blocks becomes one item of length
            // 128. Mono and full runs may not overshoot, since each block counted needs its own
            // data.
            unsigned r = 63;
            if (noData && end == blocks && left <= RunLength(63)) {
                // The last run of a frame may reach past its end: one item covers the rest.
                r = 0;
                while (RunLength(r) < left)
                    ++r;
            } else {
                while (RunLength(r) > left)
                    --r;
            }
            // Clamps the overshooting last item to the blocks that exist, so that blk ends exactly
            // at the block count.
            const uint32_t run = std::min(RunLength(r), left);
            // Type in bits 0 to 1, run index in bits 2 to 7, fill colour in the high byte. Three
            // blocks filled with colour 5 give 3 | 2 << 2 | 5 << 8 = 0x50B.
            emit(kTypeTree, static_cast<uint16_t>(first.type | (r << 2) |
                                                  (first.type == kFill ? first.fill << 8 : 0)));
            for (uint32_t i = 0; i < run; ++i) {
                const BlockCode& c = codes[blk + i];
                if (c.type == kMono) {
                    emit(kMClr, static_cast<uint16_t>(c.a | (c.b << 8)));
                    emit(kMMap, c.map);
                } else if (c.type == kFull) {
                    const uint32_t x0 = ((blk + i) % bw) * 4, y0 = ((blk + i) / bw) * 4;
                    for (uint32_t y = 0; y < 4; ++y) {
                        const uint8_t* row = &cur[(y0 + y) * w + x0];
                        // The right pair of pixels goes before the left pair in each row, so a
                        // full block takes eight values.
                        emit(kFullTree, static_cast<uint16_t>(row[2] | (row[3] << 8)));
                        emit(kFullTree, static_cast<uint16_t>(row[0] | (row[1] << 8)));
                    }
                }
            }
            blk += run;
            left -= run;
        }
    }
}

// Rounds to the nearest of 64 levels: 128 gives 8191 / 255 = 32, and 255 gives 63.
uint8_t SixBit(uint8_t level) { return static_cast<uint8_t>((level * 63 + 127) / 255); }

// A palette record that turns the decoder's palette `prev` (6-bit levels) into `next`.
std::vector<uint8_t> PaletteRecord(const std::array<std::array<uint8_t, 3>, 256>& prev,
                                   const std::array<std::array<uint8_t, 3>, 256>& next)
{
    // Byte 0 is reserved for the record's length, which is set at the end.
    std::vector<uint8_t> rec{0};
    unsigned n = 0;
    while (n < 256) {
        unsigned same = 0;
        while (n + same < 256 && same < 128 && prev[n + same] == next[n + same])
            ++same;
        if (same > 0) {
            // Bit 7 marks a skip of 1 to 128 unchanged entries. Colour levels stay below 64, so a
            // stored colour can't be mistaken for a skip.
            rec.push_back(static_cast<uint8_t>(0x80 | (same - 1)));
            n += same;
        } else {
            rec.insert(rec.end(), next[n].begin(), next[n].end());
            ++n;
        }
    }
    while (rec.size() % 4 != 0)
        rec.push_back(0);
    // The length counts 4-byte units and fits a byte: even with all 256 colours changed, 769 bytes
    // pad to 772, which is 193 units.
    rec[0] = static_cast<uint8_t>(rec.size() / 4);
    return rec;
}

// A delta-packed 8-bit mono audio record.
std::vector<uint8_t> AudioRecord(const std::vector<uint8_t>& samples)
{
    // Differences wrap modulo 256, so a step from 250 to 4 is stored as 10. The samples must not
    // be empty, because the first one is written as it is.
    std::array<bool, 256> used{};
    for (size_t k = 1; k < samples.size(); ++k)
        used[static_cast<uint8_t>(samples[k] - samples[k - 1])] = true;
    std::vector<uint8_t> deltas;
    for (unsigned d = 0; d < 256; ++d)
        if (used[d])
            deltas.push_back(static_cast<uint8_t>(d));
    // A single sample has no differences, yet the tree needs a leaf.
    if (deltas.empty())
        deltas.push_back(0);

    BitWriter w;
    w.Put(1);  // data present
    w.Put(0);  // mono
    w.Put(0);  // 8-bit
    w.Put(1);  // tree flag
    const std::array<Code, 256> codes = WriteByteNodes(w, deltas);
    w.Put(0);
    w.PutBits(samples[0], 8);
    for (size_t k = 1; k < samples.size(); ++k)
        PutCode(w, codes[static_cast<uint8_t>(samples[k] - samples[k - 1])]);

    std::vector<uint8_t> rec(8);
    // The length includes these 8 header bytes; the count after it is the number of unpacked
    // samples.
    const uint32_t length = static_cast<uint32_t>(8 + w.Bytes().size());
    const uint32_t count = static_cast<uint32_t>(samples.size());
    for (int i = 0; i < 4; ++i) {
        rec[i] = static_cast<uint8_t>(length >> (8 * i));
        rec[4 + i] = static_cast<uint8_t>(count >> (8 * i));
    }
    rec.insert(rec.end(), w.Bytes().begin(), w.Bytes().end());
    return rec;
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

uint8_t SmkStoredLevel(uint8_t level)
{
    const unsigned i = SixBit(level);
    // Repeats the top bits at the bottom so that the ends stay exact: 63 becomes 255, and 32
    // becomes 130.
    return static_cast<uint8_t>((i << 2) | (i >> 4));
}

SmkColor SmkStoredColor(SmkColor c)
{
    return SmkColor{SmkStoredLevel(c.r), SmkStoredLevel(c.g), SmkStoredLevel(c.b)};
}

uint32_t SmkStoredSize(uint32_t size) { return (size + 3) & ~3u; }

std::vector<uint8_t> EncodeSmacker(const SmkMovie& movie)
{
    if (movie.frames.empty())
        Fail("no frames");
    if (movie.frames.size() > kMaxFrames)
        Fail("too many frames");
    if (movie.width == 0 || movie.height == 0 || movie.width > kMaxSize || movie.height > kMaxSize)
        Fail("invalid picture size");
    // 21474836 is the largest value that still fits a signed 32-bit number after multiplying by
    // 100, the step from milliseconds to units of 10 microseconds.
    if (movie.frameRate == 0 || movie.frameRate > 21474836 || movie.frameRate < -21474836)
        Fail("invalid frame rate");
    // The rate shares its header word with flags in the top byte, so it has only 24 bits.
    if (movie.audioRate > 0xFFFFFF)
        Fail("invalid sample rate");
    const uint32_t w = SmkStoredSize(movie.width), h = SmkStoredSize(movie.height);
    const size_t frameCount = movie.frames.size();

    // Pictures padded to whole blocks.
    std::vector<std::vector<uint8_t>> pics(frameCount);
    uint32_t maxAudio = 0;
    for (size_t i = 0; i < frameCount; ++i) {
        const SmkFrame& f = movie.frames[i];
        if (f.pixels.size() != size_t(movie.width) * movie.height)
            Fail("frame " + std::to_string(i) + " has the wrong size");
        if (!f.audio.empty() && movie.audioRate == 0)
            Fail("frame " + std::to_string(i) + " has sound but the movie has no sample rate");
        maxAudio = std::max(maxAudio, static_cast<uint32_t>(f.audio.size()));
        pics[i].assign(size_t(w) * h, 0);
        for (uint32_t y = 0; y < movie.height; ++y)
            std::copy_n(&f.pixels[size_t(y) * movie.width], movie.width, &pics[i][size_t(y) * w]);
    }

    // Pass 1: the values each tree must hold.
    BigTree trees[4];
    for (size_t i = 0; i < frameCount; ++i)
        EmitFrameBlocks(pics[i], i > 0 ? &pics[i - 1] : nullptr, w, h,
                        [&](TreeId t, uint16_t v) { trees[t].Add(v); });

    BitWriter treeBits;
    uint32_t sizes[4];
    // The trees share one bit stream without alignment between them, so they must be written in
    // TreeId order.
    for (int t = 0; t < 4; ++t)
        sizes[t] = trees[t].Write(treeBits);
    std::vector<uint8_t> treeSection = treeBits.Bytes();
    while (treeSection.size() % 4 != 0)
        treeSection.push_back(0);

    // Pass 2: the frame chunks.
    std::vector<std::vector<uint8_t>> chunks(frameCount);
    std::vector<uint8_t> flags(frameCount, 0);
    std::array<std::array<uint8_t, 3>, 256> decoderPalette{};  // black before the first record
    for (size_t i = 0; i < frameCount; ++i) {
        const SmkFrame& f = movie.frames[i];
        std::vector<uint8_t>& chunk = chunks[i];
        // Starting from the decoder's colours makes a frame without a palette compare equal, so it
        // writes no record.
        std::array<std::array<uint8_t, 3>, 256> next = decoderPalette;
        if (f.hasPalette)
            for (int c = 0; c < 256; ++c)
                next[c] = {SixBit(f.palette[c].r), SixBit(f.palette[c].g), SixBit(f.palette[c].b)};
        // Frame 0 gets a record even when all black. Later palettes are compared at 6 bits, so a
        // change from 128 to 129, both level 32, writes nothing.
        if (i == 0 || next != decoderPalette) {
            chunk = PaletteRecord(decoderPalette, next);
            decoderPalette = next;
            flags[i] |= 1;
        }
        if (!f.audio.empty()) {
            const std::vector<uint8_t> rec = AudioRecord(f.audio);
            chunk.insert(chunk.end(), rec.begin(), rec.end());
            flags[i] |= 2;
        }
        // A new writer per frame starts the video on a byte boundary, after the palette and sound.
        BitWriter video;
        EmitFrameBlocks(pics[i], i > 0 ? &pics[i - 1] : nullptr, w, h,
                        [&](TreeId t, uint16_t v) { PutCode(video, trees[t].CodeOf(v)); });
        chunk.insert(chunk.end(), video.Bytes().begin(), video.Bytes().end());
        // One-value trees have empty codes, so a single frame of one colour produces no video
        // bits.
        chunk.push_back(0);  // the video part is never empty
        while (chunk.size() % 4 != 0)
            chunk.push_back(0);
        if (chunk.size() > kMaxChunk)
            Fail("frame " + std::to_string(i) + " is too large");
    }

    std::vector<uint8_t> out(0x68, 0);
    out[0] = 'S';
    out[1] = 'M';
    out[2] = 'K';
    out[3] = '2';
    PutU32(out, 0x04, w);
    PutU32(out, 0x08, h);
    PutU32(out, 0x0C, static_cast<uint32_t>(frameCount));
    PutU32(out, 0x10, static_cast<uint32_t>(movie.frameRate));
    if (movie.audioRate != 0) {
        PutU32(out, 0x18, maxAudio);
        PutU32(out, 0x48, movie.audioRate | (0xC0u << 24));  // present, packed, 8-bit mono
    }
    PutU32(out, 0x34, static_cast<uint32_t>(treeSection.size()));
    for (int t = 0; t < 4; ++t)
        PutU32(out, 0x38 + 4 * t, sizes[t]);
    // After the header come a 4-byte size per frame and then one flag byte per frame, ahead of the
    // trees and chunks.
    out.resize(0x68 + 5 * frameCount);
    for (size_t i = 0; i < frameCount; ++i) {
        // Chunk sizes are multiples of 4, which leaves bit 0 free to mark the first frame.
        PutU32(out, 0x68 + 4 * i, static_cast<uint32_t>(chunks[i].size()) | (i == 0 ? 1 : 0));
        out[0x68 + 4 * frameCount + i] = flags[i];
    }
    out.insert(out.end(), treeSection.begin(), treeSection.end());
    for (const std::vector<uint8_t>& chunk : chunks)
        out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

void WriteSmackerFile(const std::string& path, const SmkMovie& movie)
{
    // Encoding comes before opening, so a movie that is refused leaves an existing file untouched.
    const std::vector<uint8_t> bytes = EncodeSmacker(movie);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw CStringError("WriteSmackerFile: cannot create " + path);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors of buffered data, which the destructor would swallow.
    if (!file.flush())
        throw CStringError("WriteSmackerFile: cannot write " + path);
}
