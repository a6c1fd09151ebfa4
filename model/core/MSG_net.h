#pragma once
// The byte stream of one game message: a 44-byte header naming the message's class, then the
// fields its encode wrote, back to back. Integers are little-endian on the wire whatever the host.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t MSG_NET_NAME_SIZE = 36;
constexpr uint32_t MSG_NET_HEADER_SIZE = 44;

// The header as it stands at the start of every stream.
struct MSG_net_header {
    char name[MSG_NET_NAME_SIZE]; // the message's type name, NUL-terminated, zero-filled
    uint32_t id;                  // the message's id
    uint32_t size;                // the whole stream, header included
};
static_assert(sizeof(MSG_net_header) == MSG_NET_HEADER_SIZE);

class MSG_net {
public:
    virtual ~MSG_net() = default;

    // The header; its first member is the class name.
    virtual const MSG_net_header& GetHeader() const = 0;
    virtual uint32_t GetId() const = 0;
    virtual uint32_t GetSize() const = 0;

    virtual uint32_t Write(const void* bytes, uint32_t count) = 0;
    virtual uint32_t WriteDouble(double value) = 0;
    virtual uint32_t WriteShort(uint16_t value) = 0;
    virtual uint32_t WriteLong(uint32_t value) = 0;

    // Reads at most count bytes and answers how many it read; a short read is recorded
    // (ReadPastEnd).
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // The typed reads throw when the stream ends early and then leave the target and the position
    // as they were, so a decoder never works on made-up zeros.
    virtual void ReadDouble(double& value) = 0;
    virtual void ReadShort(uint16_t& value) = 0;
    virtual void ReadLong(uint32_t& value) = 0;
    // Reads exactly count bytes or throws, leaving the buffer and the position as they were.
    virtual void ReadExact(void* buffer, uint32_t count) = 0;

    // A new receiving stream over a copy of this one, positioned at the body.
    virtual std::unique_ptr<MSG_net> Clone() const = 0;

    // Position in the stream (0 is the start of the header) and the bytes stored.
    virtual uint32_t Tell() const = 0;
    virtual void Seek(uint32_t position) = 0;
    virtual uint32_t GetLength() const = 0;
    // Whether some read asked for more bytes than remained.
    virtual bool ReadPastEnd() const = 0;

    uint32_t Remaining() const { return GetLength() - Tell(); }

    void ReadShort(int16_t& value);
    void ReadLong(int32_t& value);

    // Reads a 32-bit count for a decoder and refuses it, before anything is allocated, when it is
    // above maxCount or when count items of at least minItemSize bytes cannot fit in what remains.
    uint32_t ReadCount(uint32_t maxCount, uint32_t minItemSize);

    // Fixed text blocks: blockSize bytes, the text ending at the first NUL or at the block's end.
    std::string ReadFixedText(uint32_t blockSize);
    // Writes the text zero-filled into blockSize bytes, cut to at most blockSize - 1 characters.
    uint32_t WriteFixedText(std::string_view text, uint32_t blockSize);

protected:
    // Moves past size bytes and answers where they start, or records the short read and throws
    // "MSG_net::<operation>: read past the end of the message", leaving the position unchanged.
    virtual const uint8_t* TakeBytes(uint32_t size, const char* operation) = 0;
};

class ImplMSG_net : public MSG_net {
public:
    // Sending stream: writes the header for the type name and id; the body follows at 44.
    ImplMSG_net(const std::string& typeName, uint32_t id);
    // Receiving stream over received bytes: checks and reads the header, positioned at the body.
    explicit ImplMSG_net(std::vector<uint8_t> bytes);

    const MSG_net_header& GetHeader() const override { return m_header; }
    uint32_t GetId() const override { return m_header.id; }
    uint32_t GetSize() const override { return m_header.size; }

    uint32_t Write(const void* bytes, uint32_t count) override;
    uint32_t WriteDouble(double value) override;
    uint32_t WriteShort(uint16_t value) override;
    uint32_t WriteLong(uint32_t value) override;

    uint32_t Read(void* buffer, uint32_t count) override;
    void ReadDouble(double& value) override;
    void ReadShort(uint16_t& value) override;
    void ReadLong(uint32_t& value) override;
    void ReadExact(void* buffer, uint32_t count) override;
    using MSG_net::ReadLong;
    using MSG_net::ReadShort;

    std::unique_ptr<MSG_net> Clone() const override;

    uint32_t Tell() const override { return m_position; }
    void Seek(uint32_t position) override;
    uint32_t GetLength() const override { return static_cast<uint32_t>(m_bytes.size()); }
    bool ReadPastEnd() const override { return m_readPastEnd; }

    // Ends writing: the header's size becomes the stream's length, the header is written again and
    // the stream is left at position 0, where the block cutter starts reading.
    void Finish();

protected:
    const uint8_t* TakeBytes(uint32_t size, const char* operation) override;

private:
    void WriteHeader();

    MSG_net_header m_header{};
    std::vector<uint8_t> m_bytes;
    uint32_t m_position = 0;
    bool m_writable = false; // only a sending stream before Finish is written to
    bool m_readPastEnd = false;
};
