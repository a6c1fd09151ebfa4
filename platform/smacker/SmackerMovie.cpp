/*
 * Plays Smacker files from memory through FFmpeg, giving 8-bit pictures, their palettes and sound.
 * Open builds the object and Load reads the file, checks its header, opens the demuxer and decodes
 * frame 0. The caller then loops: IsFrameDue, DecodeFrame, NextFrame. DecodeFrame gets its picture
 * from Frame, which serves kept frames or runs the decoder forwards, and then remaps colours,
 * lists the changed areas and copies to the caller's buffer. The player's position (m_current) and
 * the decoder's (m_nextDecode) are separate, and Frame brings them together.
 */
#include "platform/smacker/SmackerMovie.h"

#include "platform/sys/Clock.h"
#include "platform/sys/Color.h"
#include "platform/sys/Error.h"
#include "platform/sys/FileNames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

// These bounds are checked before sizes are computed: 4096 x 4096 x 2^20 is 2^44, which fits the
// 64-bit products used below.
constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kMaxFrames = 1u << 20;
constexpr uint64_t kMaxFileSize = 1ull << 31;
// Decoded frames are kept when all of a file's pictures fit in this many bytes.
constexpr uint64_t kKeepLimit = 16ull << 20;
// Bound on the sound gathered for one frame; anything beyond is dropped.
constexpr size_t kMaxFrameAudio = 1u << 20;
// Side in pixels of the squares that FindChanges compares.
constexpr uint32_t kTile = 16;

// Little-endian whatever the machine. The top byte is cast first because shifting it as an int
// could reach the sign bit.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

using Stopwatch = std::chrono::steady_clock;
uint64_t ElapsedUs(Stopwatch::time_point since)
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Stopwatch::now() - since).count());
}

// The log level belongs to the whole process, not to one movie, so it is set once however many
// movies are opened.
void QuietFFmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The read position behind FFmpeg's I/O callbacks. It borrows the bytes, so the vector must
// outlive the I/O context and stay unchanged.
struct MemoryReader {
    const std::vector<uint8_t>* data;
    size_t pos = 0;
};

// At the end of the data it returns AVERROR_EOF, as FFmpeg expects, and not 0. Near the end it
// gives a short count: with 100 bytes left and 4096 asked for, it returns 100.
int ReadPacket(void* opaque, uint8_t* buf, int size)
{
    auto* r = static_cast<MemoryReader*>(opaque);
    const size_t left = r->data->size() - std::min(r->pos, r->data->size());
    if (left == 0)
        return AVERROR_EOF;
    const size_t n = std::min(left, static_cast<size_t>(std::max(size, 0)));
    std::memcpy(buf, r->data->data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence)
{
    auto* r = static_cast<MemoryReader*>(opaque);
    const int64_t size = static_cast<int64_t>(r->data->size());
    // FFmpeg asks for the total size through the same callback; this must answer without moving
    // the position.
    if (whence & AVSEEK_SIZE)
        return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(r->pos); break;
    case SEEK_END: base = size; break;
    default: return -1;
    }
    const int64_t to = base + offset;
    // The end itself is a valid target, and the next read there gives end of file. A refused seek
    // leaves the position alone: from 100, a SEEK_CUR by -200 gives -100 and returns -1.
    if (to < 0 || to > size)
        return -1;
    r->pos = static_cast<size_t>(to);
    return to;
}

// One picture as palette indices, with the palette it was made for and the sound that came with
// it, as unsigned 8-bit samples of one channel.
struct DecodedFrame {
    std::vector<uint8_t> pixels;  // width x height, no padding
    SmackPalette palette{};
    std::vector<uint8_t> audio;
};

// Owns the file bytes and the FFmpeg objects. FFmpeg holds a pointer to m_reader inside this
// object, so the object must not move while the demuxer is open.
class CSmackerMovieImpl final : public CSmackerMovie {
public:
    CSmackerMovieImpl(std::string path, uint32_t flags) : m_path(std::move(path)), m_noSkip(flags & kSmackNoSkip) {}
    // The object is fully constructed before Load runs, so this also frees a half-opened demuxer
    // when Load throws.
    ~CSmackerMovieImpl() override { CloseDemuxer(); }

    void Load();

    const std::string& GetPath() const override { return m_path; }
    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }
    uint32_t GetFrameCount() const override { return m_frames; }
    uint32_t GetFrameDurationUs() const override { return m_durationUs; }
    double GetFrameRate() const override { return 1e6 / m_durationUs; }
    bool HasAudio() const override { return m_audioIndex >= 0; }

    uint32_t GetCurrentFrame() const override { return m_current; }
    bool SetCurrentFrame(uint32_t frame) override;
    bool IsPastEnd() const override { return m_current >= m_frames; }
    void NextFrame() override;
    // Reading the clock moves m_nowUs and m_lastTick forward, so this is not a const query.
    bool IsFrameDue() override { return NowUs() >= m_dueUs; }

    bool DecodeFrame(uint8_t* pixels, uint32_t pitch, uint32_t rows) override;
    // Describes the last DecodeFrame; the next call rewrites the list.
    const std::vector<SmackRect>& GetChangedRects() const override { return m_changed; }
    bool HasNewPalette() const override { return m_newPalette; }
    const SmackPalette& GetPalette() const override { return m_palette; }
    void ColorRemap(const SmackPalette* target) override;

    const std::vector<uint8_t>& GetFrameAudio() const override { return m_frameAudio; }
    uint32_t GetAudioRate() const override { return m_audioIndex >= 0 ? m_audioRate : 0; }
    void SetSound(bool on) override { m_soundOn = on; }
    bool IsSoundOn() const override { return m_soundOn; }
    // The pointer is borrowed: it must stay valid until it is replaced or the movie is no longer
    // decoded. Null turns the direct output off.
    void SetAudioOut(ISmackAudioOut* out) override { m_audioOut = out; }

    SmackSummary GetSummary() const override;

private:
    [[noreturn]] void OpenError(const std::string& why) const
    {
        throw CStringError("CSmackerMovie::Open: " + m_path + ": " + why);
    }
    [[noreturn]] void FrameError(uint32_t frame) const
    {
        throw CStringError("CSmackerMovie: " + m_path + ": frame " + std::to_string(frame) +
                           " cannot be decoded");
    }
    void CheckHeader();
    void OpenDemuxer();
    void CloseDemuxer();
    void DecodeNext();
    void TakeAudio(AVFrame* frame);
    const DecodedFrame& Frame(uint32_t n);
    void BuildRemap();
    void FindChanges(const std::vector<uint8_t>& next);
    int64_t NowUs();

    std::string m_path;
    bool m_noSkip;
    std::vector<uint8_t> m_file;
    uint32_t m_width = 0, m_height = 0, m_frames = 0, m_durationUs = 0, m_audioRate = 0;

    // FFmpeg state; frame m_nextDecode is the one the decoder gives next.
    MemoryReader m_reader{nullptr};
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_avframe = nullptr;
    int m_videoIndex = -1, m_audioIndex = -1;
    uint32_t m_nextDecode = 0;
    DecodedFrame m_work;            // frame m_nextDecode - 1
    // Sound read since the last picture; it goes out with the next picture decoded.
    std::vector<uint8_t> m_pendingAudio;
    bool m_keep = false;
    std::vector<DecodedFrame> m_kept;  // frames 0 .. m_nextDecode - 1 while m_keep
    uint64_t m_keptBytes = 0;

    uint32_t m_current = 0;
    int64_t m_nowUs = 0;
    uint32_t m_lastTick = 0;
    // When the current frame should be shown, on the clock of NowUs.
    int64_t m_dueUs = 0;

    // What the last DecodeFrame handed out.
    bool m_outValid = false;
    // The last picture handed out, after remapping and without padding; FindChanges compares the
    // next one with it.
    std::vector<uint8_t> m_out;
    const uint8_t* m_outBuffer = nullptr;
    uint32_t m_outPitch = 0;
    std::vector<SmackRect> m_changed;
    bool m_newPalette = true;
    // False until the first DecodeFrame, so that call reports a new palette although Load has
    // already stored the one of frame 0.
    bool m_delivered = false;
    SmackPalette m_palette{};
    std::vector<uint8_t> m_frameAudio;

    bool m_remap = false;
    SmackPalette m_remapTarget{};
    bool m_tableValid = false;
    // The movie palette m_table was built from; a frame with another palette needs a new table.
    SmackPalette m_tableFor{};
    std::array<uint8_t, 256> m_table{};

    bool m_soundOn = true;
    ISmackAudioOut* m_audioOut = nullptr;

    bool m_started = false;
    uint32_t m_startTick = 0;
    uint32_t m_totalFrames = 0, m_skipped = 0;
    uint64_t m_decompUs = 0, m_bltUs = 0, m_readUs = 0;
    uint64_t m_highestMem = 0;
};

// Extends the 32-bit millisecond tick to 64-bit microseconds by adding differences. The unsigned
// subtraction survives a wrap: from 0xFFFFFFF0 to 0x10 is 32 ms, so 32000 is added. Two calls must
// be less than 2^32 ms apart, about 49 days, or a whole turn is lost.
int64_t CSmackerMovieImpl::NowUs()
{
    const uint32_t tick = GetTickMs();
    m_nowUs += static_cast<int64_t>(static_cast<uint32_t>(tick - m_lastTick)) * 1000;
    m_lastTick = tick;
    return m_nowUs;
}

// Runs once, straight after construction. The order matters: CheckHeader needs the whole file, the
// keep decision needs the header's sizes, and Frame(0) needs the open demuxer. Any failure throws
// CStringError with the path in it.
void CSmackerMovieImpl::Load()
{
    QuietFFmpeg();
    std::ifstream in(ResolvePath(m_path), std::ios::binary);
    if (!in)
        OpenError("cannot open the file");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileSize)
        OpenError("the file is too large");
    in.seekg(0);
    m_file.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(m_file.data()), size))
        OpenError("cannot read the file");
    CheckHeader();
    // Decides by the size of the pictures alone: at 320 x 200 a frame takes 64000 bytes, so up to
    // 262 frames are kept. DecodeNext can still drop the choice when the sound proves large.
    m_keep = uint64_t(m_width) * m_height * m_frames <= kKeepLimit;
    OpenDemuxer();
    // The first frame proves that the decoder takes the file, and gives the palette.
    m_palette = Frame(0).palette;
    // The clock starts here, so the time spent loading does not count and the first frame is due
    // at once.
    m_lastTick = GetTickMs();
    m_dueUs = NowUs();
}

// Checks the sizes in the file against its real length before FFmpeg sees it, and takes the
// picture size, frame count, frame time and audio rate from it.
void CSmackerMovieImpl::CheckHeader()
{
    const std::vector<uint8_t>& f = m_file;
    if (f.size() < 0x68)
        OpenError("the file is too short for a Smacker header");
    if (std::memcmp(f.data(), "SMK2", 4) != 0 && std::memcmp(f.data(), "SMK4", 4) != 0)
        OpenError("not a Smacker file");
    m_width = ReadU32(&f[0x04]);
    m_height = ReadU32(&f[0x08]);
    m_frames = ReadU32(&f[0x0C]);
    const int32_t rate = static_cast<int32_t>(ReadU32(&f[0x10]));
    const uint32_t headerFlags = ReadU32(&f[0x14]);
    if (m_width == 0 || m_height == 0 || m_width > kMaxSide || m_height > kMaxSide)
        OpenError("invalid picture size");
    if (m_frames == 0 || m_frames > kMaxFrames)
        OpenError("invalid frame count");
    // 0 means 10 frames a second in the format; FFmpeg refuses durations above INT_MAX / 100.
    if (rate > 21474836 || rate < -21474836)
        OpenError("invalid frame rate");
    // A positive rate is in milliseconds and a negative one in units of 10 microseconds: 100 gives
    // 100000 us, and -6667 gives 66670 us, about 15 frames a second. The result is not 0, which
    // GetFrameRate and NextFrame need because they divide by it.
    m_durationUs = rate > 0 ? uint32_t(rate) * 1000 : rate < 0 ? uint32_t(-rate) * 10 : 100000;

    // Bit 0 of the flags stands for an extra ring frame, which has table entries and data but is
    // not counted in m_frames.
    const uint64_t tableFrames = uint64_t(m_frames) + (headerFlags & 1);
    const uint64_t treesSize = ReadU32(&f[0x34]);
    // A frame has 4 bytes in the size table and 1 in the type table. With 100 frames and the ring
    // frame that is 0x68 + 505 = 609.
    const uint64_t tablesEnd = 0x68 + tableFrames * 5;
    // Has to come before the loop below, which reads the size table without further checks.
    if (tablesEnd + treesSize > f.size())
        OpenError("the file is truncated (frame table or trees)");
    uint64_t chunks = 0;
    // The two low bits of a size entry are flags, not length, and are masked off.
    for (uint64_t i = 0; i < tableFrames; ++i)
        chunks += ReadU32(&f[0x68 + 4 * i]) & ~3u;
    if (tablesEnd + treesSize + chunks > f.size())
        OpenError("the file is truncated (frame data)");

    // Takes the first track with a rate, as OpenDemuxer takes the first audio stream. The low 24
    // bits are the rate; the bits above are track flags.
    for (int t = 0; t < 7; ++t) {
        const uint32_t audioRate = ReadU32(&f[0x48 + 4 * t]);
        if ((audioRate & 0xFFFFFF) != 0) {
            m_audioRate = audioRate & 0xFFFFFF;
            break;
        }
    }
}

// The FFmpeg free functions accept null and reset the pointers, so this works on a half-built
// state and can run twice. Kept frames are not touched.
void CSmackerMovieImpl::CloseDemuxer()
{
    av_frame_free(&m_avframe);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    // The format context goes before m_io, through which it reads.
    avformat_close_input(&m_format);
    if (m_io != nullptr) {
        // FFmpeg may have replaced the buffer it was given, so the one the context holds now is
        // freed, not the one first allocated.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    m_videoIndex = m_audioIndex = -1;
}

// Opens the file from its first byte. It serves both the first start and the restart for going
// backwards, hence the close at the top. When it throws, what has been opened so far stays in the
// members for CloseDemuxer.
void CSmackerMovieImpl::OpenDemuxer()
{
    CloseDemuxer();
    m_reader = MemoryReader{&m_file, 0};
    constexpr int kBuffer = 4096;
    // The buffer must come from av_malloc, because FFmpeg may free or reallocate it.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    if (buffer == nullptr)
        OpenError("out of memory");
    m_io = avio_alloc_context(buffer, kBuffer, 0, &m_reader, ReadPacket, nullptr, SeekPacket);
    if (m_io == nullptr) {
        // No context owns the buffer yet, so CloseDemuxer could not find it.
        av_free(buffer);
        OpenError("out of memory");
    }
    m_format = avformat_alloc_context();
    if (m_format == nullptr)
        OpenError("out of memory");
    m_format->pb = m_io;
    // Tells FFmpeg that the I/O context belongs to the caller, so closing the input leaves m_io to
    // CloseDemuxer.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat* smk = av_find_input_format("smk");
    if (smk == nullptr)
        OpenError("FFmpeg has no Smacker demuxer");
    if (avformat_open_input(&m_format, nullptr, smk, nullptr) < 0)  // frees m_format on failure
        OpenError("the demuxer refuses the file");

    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVCodecParameters* par = m_format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && m_videoIndex < 0)
            m_videoIndex = static_cast<int>(i);
        else if (par->codec_type == AVMEDIA_TYPE_AUDIO && m_audioIndex < 0)
            m_audioIndex = static_cast<int>(i);
    }
    if (m_videoIndex < 0)
        OpenError("no video stream");
    // Returns null on any failure and leaves the decision to the caller: without video the movie
    // is useless, without audio it still plays.
    auto openCodec = [&](int index) -> AVCodecContext* {
        const AVCodecParameters* par = m_format->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (codec == nullptr)
            return nullptr;
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (ctx == nullptr)
            return nullptr;
        // DecodeNext expects the picture directly after sending its packet; decoding frames on
        // several threads could hold it back.
        ctx->thread_count = 1;
        if (avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
            avcodec_free_context(&ctx);
            return nullptr;
        }
        return ctx;
    };
    m_video = openCodec(m_videoIndex);
    if (m_video == nullptr)
        OpenError("the video decoder refuses the file");
    if (m_audioIndex >= 0) {
        m_audio = openCodec(m_audioIndex);
        if (m_audio == nullptr)
            m_audioIndex = -1;  // the pictures still play, silently
    }
    m_packet = av_packet_alloc();
    m_avframe = av_frame_alloc();
    if (m_packet == nullptr || m_avframe == nullptr)
        OpenError("out of memory");
    // Frame 0 comes next again. Leftover sound belongs to the old position and would otherwise be
    // attached to the new first picture.
    m_nextDecode = 0;
    m_pendingAudio.clear();
}

// Reduces the decoder's output to unsigned 8-bit samples of the first channel and appends them to
// m_pendingAudio.
void CSmackerMovieImpl::TakeAudio(AVFrame* frame)
{
    const int samples = frame->nb_samples;
    if (samples <= 0 || frame->data[0] == nullptr)
        return;
    const auto fmt = static_cast<AVSampleFormat>(frame->format);
    const int channels = std::max(1, frame->ch_layout.nb_channels);
    const bool planar = av_sample_fmt_is_planar(fmt) != 0;
    // Planar data has one channel per plane, so data[0] is read straight through; interleaved
    // stereo needs a step of 2 to stay on the first channel.
    const int step = planar ? 1 : channels;
    for (int s = 0; s < samples && m_pendingAudio.size() < kMaxFrameAudio; ++s) {
        uint8_t v;
        switch (fmt) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P: v = frame->data[0][s * step]; break;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: {
            int16_t x;
            std::memcpy(&x, frame->data[0] + 2 * s * step, 2);
            // Keeps the high byte and moves the middle from 0 to 128: -32768 becomes 0, 0 becomes
            // 128 and 32767 becomes 255.
            v = static_cast<uint8_t>((x >> 8) + 128);
            break;
        }
        default: return;  // no other format comes from Smacker's decoders
        }
        m_pendingAudio.push_back(v);
    }
}

// Reads packets until one picture is out. Sound packets met on the way are decoded into
// m_pendingAudio, so they go with this picture. A read or picture error throws; a sound packet
// that the decoder refuses is just passed over.
void CSmackerMovieImpl::DecodeNext()
{
    const uint32_t index = m_nextDecode;
    while (true) {
        auto t0 = Stopwatch::now();
        const int got = av_read_frame(m_format, m_packet);
        m_readUs += ElapsedUs(t0);
        if (got < 0)
            FrameError(index);
        t0 = Stopwatch::now();
        if (m_packet->stream_index == m_audioIndex) {
            if (avcodec_send_packet(m_audio, m_packet) >= 0)
                while (avcodec_receive_frame(m_audio, m_avframe) >= 0) {
                    TakeAudio(m_avframe);
                    av_frame_unref(m_avframe);
                }
            av_packet_unref(m_packet);
            m_decompUs += ElapsedUs(t0);
            continue;
        }
        // When the audio decoder could not be opened, m_audioIndex is -1, so sound packets end up
        // here and are dropped.
        if (m_packet->stream_index != m_videoIndex) {
            av_packet_unref(m_packet);
            continue;
        }
        const int sent = avcodec_send_packet(m_video, m_packet);
        av_packet_unref(m_packet);
        if (sent < 0 || avcodec_receive_frame(m_video, m_avframe) < 0)
            FrameError(index);
        m_decompUs += ElapsedUs(t0);
        break;
    }
    AVFrame* f = m_avframe;
    // The copies below trust the header's size, so a picture of another size or format must stop
    // here. The line size test also refuses a negative one.
    if (f->format != AV_PIX_FMT_PAL8 || f->width != int(m_width) || f->height != int(m_height) ||
        f->data[0] == nullptr || f->data[1] == nullptr || f->linesize[0] < int(m_width)) {
        av_frame_unref(f);
        FrameError(index);
    }
    m_work.pixels.resize(size_t(m_width) * m_height);
    // FFmpeg's lines may be longer than the picture, so rows are copied one by one into a packed
    // buffer. The clearing that follows works on whole 4 x 4 blocks: in a 10 x 6 picture it zeroes
    // columns 8 and 9 of rows 0 to 3 and all of rows 4 and 5.
    for (uint32_t y = 0; y < m_height; ++y)
        std::memcpy(&m_work.pixels[size_t(y) * m_width], f->data[0] + size_t(y) * f->linesize[0], m_width);
    // Only whole blocks are coded; FFmpeg leaves the rest of a picture as it finds it.
    if (m_width % 4 != 0 || m_height % 4 != 0)
        for (uint32_t y = 0; y < m_height; ++y)
            for (uint32_t x = (y < m_height / 4 * 4 ? m_width / 4 * 4 : 0); x < m_width; ++x)
                m_work.pixels[size_t(y) * m_width + x] = 0;
    // FFmpeg stores a palette entry as a 32-bit ARGB value in the machine's order: 0xFF102030
    // gives red 0x10, green 0x20 and blue 0x30.
    for (int c = 0; c < 256; ++c) {
        uint32_t argb;
        std::memcpy(&argb, f->data[1] + 4 * c, 4);
        m_work.palette[c] = SmackColor{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)};
    }
    av_frame_unref(f);
    // The swap hands over the gathered sound without copying it and brings back the previous
    // frame's, which the next line empties.
    m_work.audio.swap(m_pendingAudio);
    m_pendingAudio.clear();
    ++m_nextDecode;
    const uint64_t frameBytes = m_work.pixels.size() + m_work.audio.size();
    // The pictures alone stay within kKeepLimit, so passing twice that means the sound is large.
    // Once off, m_keep stays off, and going back means decoding again from the start.
    if (m_keep && m_keptBytes + frameBytes > 2 * kKeepLimit) {
        // Much sound in a small picture: stop keeping rather than grow without bound.
        m_keep = false;
        m_kept.clear();
        m_kept.shrink_to_fit();
        m_keptBytes = 0;
    }
    if (m_keep) {
        // Stores a copy, because m_work must go on holding the latest frame for Frame to return.
        m_kept.push_back(m_work);
        m_keptBytes += frameBytes;
    }
    m_highestMem = std::max<uint64_t>(m_highestMem, m_keptBytes + frameBytes);
}

// With m_nextDecode at 5 and nothing kept, n = 4 returns m_work, n = 7 decodes 5, 6 and 7, and n =
// 2 reopens the file and decodes 0 to 2. The frames between cannot be left out, as a Smacker
// picture builds on the one before. The reference holds until the next call that decodes.
const DecodedFrame& CSmackerMovieImpl::Frame(uint32_t n)
{
    if (n < m_kept.size())
        return m_kept[n];
    if (m_nextDecode > 0 && n == m_nextDecode - 1)
        return m_work;
    if (n < m_nextDecode)
        OpenDemuxer();  // Smacker plays forwards only: start again
    while (m_nextDecode <= n)
        DecodeNext();
    return m_work;
}

bool CSmackerMovieImpl::SetCurrentFrame(uint32_t frame)
{
    // m_frames itself is allowed and means past the end, where DecodeFrame returns false.
    if (frame > m_frames)
        return false;
    m_current = frame;
    // After a jump the next DecodeFrame reports the whole picture as changed. The decoding itself
    // also waits until then.
    m_outValid = false;
    m_dueUs = NowUs();
    return true;
}

void CSmackerMovieImpl::NextFrame()
{
    // After the last frame, or from past the end, playback goes on at frame 0.
    m_current = m_current + 1 >= m_frames ? 0 : m_current + 1;
    // Counted from the previous due time and not from now, so small delays do not add up.
    m_dueUs += m_durationUs;
    if (!m_noSkip) {
        const int64_t now = NowUs();
        // When the next frame is already a whole duration late, the lost time is written off and
        // the schedule restarts from now. With 100000 us a frame, due at 300000 and now at 520000,
        // 2 is added to m_skipped. The position still moves by one frame only. With kSmackNoSkip
        // the old schedule stands.
        if (now - m_dueUs >= int64_t(m_durationUs)) {
            m_skipped += static_cast<uint32_t>((now - m_dueUs) / m_durationUs);
            m_dueUs = now;
        }
    }
}

// Keeps its own copy of the target, and null ends remapping. The table and the last output are
// both out of date afterwards, so the next frame is reported as changed in full.
void CSmackerMovieImpl::ColorRemap(const SmackPalette* target)
{
    m_remap = target != nullptr;
    if (m_remap)
        m_remapTarget = *target;
    m_tableValid = false;
    m_outValid = false;
}

// For each colour of the movie's palette, finds the nearest entry in the target palette.
// DecodeFrame must set m_tableFor first.
void CSmackerMovieImpl::BuildRemap()
{
    for (int i = 0; i < 256; ++i)
        m_table[i] = SmackNearestIndex(m_remapTarget, m_tableFor[i]);
    m_tableValid = true;
}

// Compares the new picture with m_out in tiles and joins the changed ones into rectangles, so it
// must run before DecodeFrame swaps the two. An equal picture gives an empty list. Indices are
// compared, not colours: without remapping, a mere palette change shows only in HasNewPalette.
void CSmackerMovieImpl::FindChanges(const std::vector<uint8_t>& next)
{
    m_changed.clear();
    if (!m_outValid) {
        m_changed.push_back(SmackRect{0, 0, m_width, m_height});
        return;
    }
    // Rounds up so that a partial tile at the edge counts: a width of 40 gives 3 tiles, the last
    // one 8 pixels wide.
    const uint32_t tilesX = (m_width + kTile - 1) / kTile, tilesY = (m_height + kTile - 1) / kTile;
    for (uint32_t ty = 0; ty < tilesY; ++ty) {
        const uint32_t y0 = ty * kTile, h = std::min(kTile, m_height - y0);
        uint32_t runStart = 0;
        bool inRun = false;
        // Goes one step past the last tile, where nothing counts as changed, so a run that reaches
        // the right edge is closed too.
        for (uint32_t tx = 0; tx <= tilesX; ++tx) {
            bool changed = false;
            if (tx < tilesX) {
                const uint32_t x0 = tx * kTile, w = std::min(kTile, m_width - x0);
                for (uint32_t y = y0; y < y0 + h && !changed; ++y)
                    changed = std::memcmp(&next[size_t(y) * m_width + x0], &m_out[size_t(y) * m_width + x0], w) != 0;
            }
            if (changed && !inRun) {
                runStart = tx;
                inRun = true;
            } else if (!changed && inRun) {
                // The end is cut to the picture: in a width of 40, tiles 1 and 2 give x0 = 16 and
                // x1 = min(48, 40), so the span is 24 wide.
                const uint32_t x0 = runStart * kTile, x1 = std::min(tx * kTile, m_width);
                const SmackRect r{x0, y0, x1 - x0, h};
                // A span just like the one above it widens that rectangle downwards.
                auto above = std::find_if(m_changed.begin(), m_changed.end(), [&](const SmackRect& a) {
                    // Same left edge, same width, and touching from below: a rectangle at y 0 with
                    // height 16 takes in a matching span at y 16 and becomes 32 high.
                    return a.x == r.x && a.w == r.w && a.y + a.h == r.y;
                });
                if (above != m_changed.end())
                    above->h += r.h;
                else
                    m_changed.push_back(r);
                inRun = false;
            }
        }
    }
}

// Delivers the current frame without moving on; that is the job of NextFrame. Calling it twice
// therefore repeats the frame, its sound included. Past the end it returns false and changes
// nothing, and a frame that cannot be decoded throws.
bool CSmackerMovieImpl::DecodeFrame(uint8_t* pixels, uint32_t pitch, uint32_t rows)
{
    if (IsPastEnd())
        return false;
    const DecodedFrame& frame = Frame(m_current);
    const auto t0 = Stopwatch::now();

    // Has to be worked out before m_palette is overwritten on the next line.
    m_newPalette = !m_delivered || frame.palette != m_palette;
    m_palette = frame.palette;
    if (m_remap && (!m_tableValid || m_tableFor != frame.palette)) {
        m_tableFor = frame.palette;
        BuildRemap();
    }
    // Works on a copy, because frame may be a kept one that must retain its own indices for a
    // later remap.
    std::vector<uint8_t> next(frame.pixels);
    if (m_remap)
        for (uint8_t& p : next)
            p = m_table[p];
    // Another buffer or pitch does not hold the last picture, so the differences from m_out would
    // not be enough to refresh it.
    if (pixels != m_outBuffer || pitch != m_outPitch)
        m_outValid = false;
    FindChanges(next);
    m_out.swap(next);
    m_outValid = true;
    m_outBuffer = pixels;
    m_outPitch = pitch;

    // The copy is cut to the buffer: a pitch of 300 for a picture 320 wide copies 300 bytes a row.
    // With null pixels nothing is copied, but the palette, changes and sound are still updated.
    const uint32_t cols = std::min(pitch, m_width), height = pixels != nullptr ? std::min(rows, m_height) : 0;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(pixels + size_t(y) * pitch, &m_out[size_t(y) * m_width], cols);
    m_bltUs += ElapsedUs(t0);

    // Filled even when the sound is off, so a caller can fetch the samples itself.
    m_frameAudio = frame.audio;
    if (m_soundOn && m_audioOut != nullptr && !m_frameAudio.empty() && m_audioIndex >= 0)
        m_audioOut->PlayMovieAudio(m_frameAudio.data(), m_frameAudio.size(), m_audioRate);
    if (!m_started) {
        m_started = true;
        m_startTick = GetTickMs();
    }
    m_delivered = true;
    ++m_totalFrames;
    return true;
}

// The totals run from Open and are not reset by a jump. The decoding time includes frame 0 from
// Load, while the total time starts at the first delivered frame. Microseconds are cut to whole
// milliseconds, and the memory figures stop at UINT32_MAX.
SmackSummary CSmackerMovieImpl::GetSummary() const
{
    SmackSummary s;
    s.totalTimeMs = m_started ? GetTickMs() - m_startTick : 0;
    s.totalFrames = m_totalFrames;
    s.skippedFrames = m_skipped;
    s.decompTimeMs = static_cast<uint32_t>(m_decompUs / 1000);
    s.bltTimeMs = static_cast<uint32_t>(m_bltUs / 1000);
    s.readTimeMs = static_cast<uint32_t>(m_readUs / 1000);
    s.highestMemAmount = static_cast<uint32_t>(std::min<uint64_t>(m_highestMem, UINT32_MAX));
    s.totalExtraMemory = static_cast<uint32_t>(std::min<uint64_t>(m_keptBytes, UINT32_MAX));
    return s;
}

}  // namespace

// Hands the palette entries one by one to the shared colour search, which sets the measure of
// distance.
uint8_t SmackNearestIndex(const SmackPalette& palette, SmackColor c)
{
    return NearestColourIndex(256, c.r, c.g, c.b, [&palette](int i) {
        return RgbTriple{palette[i].r, palette[i].g, palette[i].b};
    });
}

// Returns a movie that is ready to play or throws; on a throw the unique_ptr destroys the
// half-loaded object.
std::unique_ptr<CSmackerMovie> CSmackerMovie::Open(const std::string& path, uint32_t flags)
{
    auto movie = std::make_unique<CSmackerMovieImpl>(path, flags);
    movie->Load();
    return movie;
}
