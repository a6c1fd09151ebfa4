#pragma once
// The packet on the wire: a 12-byte header, the payload, two reserved bytes and a checksum with
// its high byte first. Integers are little-endian.
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t QY_PACKET_OVERHEAD = 16;
constexpr uint32_t QY_MAX_MESSAGE = 4096;
constexpr uint32_t QY_MAX_PARTS = 15;
// The payload length field has 12 bits.
constexpr uint32_t QY_MAX_PAYLOAD = 0xfff;
constexpr uint32_t QY_TAG_UNACKED = 0x55;
constexpr uint32_t QY_ACK_RESEND = 0x8000;

// The unpacked header.
struct QYNetValues {
    uint32_t resend = 0;    // 1 bit
    uint32_t sequence = 0;  // 11 bits, 1..0x7ff
    uint32_t ack = 0;       // 16 bits
    uint32_t priority = 0;  // 4 bits
    uint32_t length = 0;    // 12 bits: the payload length
    uint32_t parts = 0;     // 4 bits
    uint32_t index = 0;     // 4 bits
    uint32_t tag = 0;       // 8 bits
    uint32_t time = 0;      // the sender's library time when first built
};

inline uint32_t QyPacketId(uint32_t sequence, uint32_t index)
{
    return ((sequence & 0x7ff) << 4) | (index & 15);
}

inline uint32_t QyGetLong(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void QyPutLong(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint32_t QyPackWord0(const QYNetValues& v)
{
    return (v.resend & 1) | (v.sequence & 0x7ff) << 1 | (v.ack & 0xffff) << 16;
}

inline uint32_t QyPackWord1(const QYNetValues& v)
{
    return (v.priority & 15) | (v.length & 0xfff) << 4 | (v.parts & 15) << 16 | (v.index & 15) << 20 |
           (v.tag & 0xff) << 24;
}

// Reads the header of a packet of at least 12 bytes.
inline QYNetValues QyUnpackHeader(const uint8_t* packet)
{
    uint32_t w0 = QyGetLong(packet);
    uint32_t w1 = QyGetLong(packet + 4);
    QYNetValues v;
    v.resend = w0 & 1;
    v.sequence = (w0 >> 1) & 0x7ff;
    v.ack = w0 >> 16;
    v.priority = w1 & 15;
    v.length = (w1 >> 4) & 0xfff;
    v.parts = (w1 >> 16) & 15;
    v.index = (w1 >> 20) & 15;
    v.tag = w1 >> 24;
    v.time = QyGetLong(packet + 8);
    return v;
}

inline void QyWriteHeader(uint8_t* packet, const QYNetValues& v)
{
    QyPutLong(packet, QyPackWord0(v));
    QyPutLong(packet + 4, QyPackWord1(v));
    QyPutLong(packet + 8, v.time);
}

// The 16-bit wrapping sum of the bytes, a byte of 0 counting as 1.
inline uint16_t QyChecksum(const uint8_t* bytes, size_t count)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = uint16_t(sum + (bytes[i] ? bytes[i] : 1));
    return sum;
}

// Zeroes the reserved bytes and writes the checksum of a packet of payload + 16 bytes.
inline void QySeal(uint8_t* packet, uint32_t payload)
{
    packet[12 + payload] = 0;
    packet[13 + payload] = 0;
    uint16_t sum = QyChecksum(packet, 14 + payload);
    packet[14 + payload] = uint8_t(sum >> 8);
    packet[15 + payload] = uint8_t(sum);
}

// True when the checksum of a packet of the given total length is right.
inline bool QyChecksumOk(const uint8_t* packet, uint32_t length)
{
    if (length < QY_PACKET_OVERHEAD)
        return false;
    uint16_t sum = QyChecksum(packet, length - 2);
    return packet[length - 2] == uint8_t(sum >> 8) && packet[length - 1] == uint8_t(sum);
}
