/*
 * Turns session-layer records into bytes and back, field by field, so that neither struct padding
 * nor the machine's byte order reaches the wire. Encoders append to the caller's vector; decoders
 * move a cursor over received bytes. A sender puts the header, then the payload, and seals last,
 * because the checksum covers both. The payload decoders take a bare pointer and check no length,
 * so a receiver must first compare the payload size with DPWFixedPayload. An encoder and its
 * decoder must keep the same field order, and the size constants must follow.
 */
#include "platform/dplay/DPlayWire.h"

#include <cstring>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // The lowest byte goes first: 0x31504451 is appended as 51 44 50 31, which reads as "QDP1" on
    // the wire.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutBytes(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// A text field: the bytes up to the terminator, zero-filled, and the last byte always zero so
// that a field from the network is a terminated text.
void PutText(std::vector<uint8_t>& out, const char* text, size_t size)
{
    // The scan stops at size - 1, so even a text that fills its array leaves one byte for the
    // zero. "abc" in a field of 8 gives n = 3 and five zeros. The size must be at least 1.
    const size_t n = strnlen(text, size - 1);
    PutBytes(out, text, n);
    out.insert(out.end(), size - n, 0);
}

// Takes the cursor by reference and moves it past the field, so a decoder is just a list of reads
// in wire order.
uint32_t Get32(const uint8_t*& p)
{
    // The bytes are widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would run into the sign bit.
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return v;
}

uint16_t Get16(const uint8_t*& p)
{
    const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
    return v;
}

void GetText(const uint8_t*& p, char* text, size_t size)
{
    std::memcpy(text, p, size);
    // The sender's last byte is not relied on: it is overwritten, so later string calls stop
    // inside the field.
    text[size - 1] = 0;
    p += size;
}

// The first three parts are integers and go out low byte first; data4 is a plain byte array and
// keeps its order. Together they make the 16 bytes of DPW_GUID_SIZE.
void PutGuid(std::vector<uint8_t>& out, const DPGuid& g)
{
    Put32(out, g.data1);
    Put16(out, g.data2);
    Put16(out, g.data3);
    PutBytes(out, g.data4, 8);
}

DPGuid GetGuid(const uint8_t*& p)
{
    DPGuid g;
    g.data1 = Get32(p);
    g.data2 = Get16(p);
    g.data3 = Get16(p);
    std::memcpy(g.data4, p, 8);
    p += 8;
    return g;
}

}  // namespace

void DPWPutHeader(std::vector<uint8_t>& out, const DPWHeader& h)
{
    Put32(out, h.magic);
    out.push_back(h.kind);
    out.push_back(h.flags);
    Put16(out, h.length);
    Put32(out, h.session);
    Put32(out, h.seq);
    Put32(out, h.from);
    Put32(out, h.to);
    Put32(out, h.checksum);
}

uint32_t DPWChecksum(const uint8_t* datagram, size_t size)
{
    // FNV-1a over the bytes, the checksum field (bytes 24 to 27) taken as zeros.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        // The field counts as zero, so the result is the same before and after DPWSeal has written
        // it, and a receiver can check a datagram without changing it.
        const uint8_t b = (i >= 24 && i < 28) ? 0 : datagram[i];
        h = (h ^ b) * 16777619u;
    }
    return h;
}

// Call it once the payload is complete; a byte changed afterwards makes the checksum stale. A
// buffer shorter than a header is left as it is.
void DPWSeal(std::vector<uint8_t>& datagram)
{
    if (datagram.size() < DPW_HEADER)
        return;
    const uint32_t c = DPWChecksum(datagram.data(), datagram.size());
    for (int i = 0; i < 4; ++i)
        datagram[24 + i] = static_cast<uint8_t>(c >> (8 * i));
}

// Only the size and the magic decide the result. The length, kind and checksum are read but not
// judged, which leaves those checks to the caller. With a wrong magic, h has still been filled.
bool DPWGetHeader(const uint8_t* p, size_t size, DPWHeader& h)
{
    if (size < DPW_HEADER)
        return false;
    h.magic = Get32(p);
    h.kind = *p++;
    h.flags = *p++;
    h.length = Get16(p);
    h.session = Get32(p);
    h.seq = Get32(p);
    h.from = Get32(p);
    h.to = Get32(p);
    h.checksum = Get32(p);
    return h.magic == DPW_MAGIC;
}

void DPWPutSessionInfo(std::vector<uint8_t>& out, const DPWSessionInfo& s)
{
    PutGuid(out, s.application);
    Put32(out, s.session);
    Put32(out, s.maxPlayers);
    Put32(out, s.currentPlayers);
    Put32(out, s.flags);
    for (uint32_t u : s.user)
        Put32(out, u);
    // Four zero bytes hold the fifth integer place of DPW_SESSION_INFO_SIZE (16 + 5 * 4 + 16 + the
    // name). The decoder reads past them, and without them the name would start four bytes early.
    Put32(out, 0);
    PutText(out, s.name, sizeof s.name);
}

DPWSessionInfo DPWGetSessionInfo(const uint8_t* p)
{
    DPWSessionInfo s;
    s.application = GetGuid(p);
    s.session = Get32(p);
    s.maxPlayers = Get32(p);
    s.currentPlayers = Get32(p);
    s.flags = Get32(p);
    for (uint32_t& u : s.user)
        u = Get32(p);
    (void)Get32(p);
    GetText(p, s.name, sizeof s.name);
    return s;
}

void DPWPutEnumRequest(std::vector<uint8_t>& out, const DPWEnumRequest& r)
{
    PutGuid(out, r.application);
    Put32(out, r.flags);
}

DPWEnumRequest DPWGetEnumRequest(const uint8_t* p)
{
    DPWEnumRequest r;
    r.application = GetGuid(p);
    r.flags = Get32(p);
    return r;
}

void DPWPutJoinRequest(std::vector<uint8_t>& out, const DPWJoinRequest& r)
{
    PutGuid(out, r.application);
    PutText(out, r.password, sizeof r.password);
    Put32(out, r.nonce);
}

DPWJoinRequest DPWGetJoinRequest(const uint8_t* p)
{
    DPWJoinRequest r;
    r.application = GetGuid(p);
    GetText(p, r.password, sizeof r.password);
    r.nonce = Get32(p);
    return r;
}

void DPWPutJoinReply(std::vector<uint8_t>& out, const DPWJoinReply& r)
{
    Put32(out, r.result);
    Put32(out, r.nonce);
    // The session info is nested whole and last, after 8 bytes of result and nonce, hence
    // DPW_JOIN_REPLY_SIZE.
    DPWPutSessionInfo(out, r.info);
}

DPWJoinReply DPWGetJoinReply(const uint8_t* p)
{
    DPWJoinReply r;
    r.result = Get32(p);
    r.nonce = Get32(p);
    r.info = DPWGetSessionInfo(p);
    return r;
}

void DPWPutControl(std::vector<uint8_t>& out, const DPWControl& c)
{
    // The order of this list is the wire order and has to match the pointer list in DPWGetControl.
    for (uint32_t v : {c.op, c.request, c.result, c.a, c.b, c.type, c.notify, c.currentPlayers})
        Put32(out, v);
    PutText(out, c.shortName, sizeof c.shortName);
    PutText(out, c.longName, sizeof c.longName);
}

DPWControl DPWGetControl(const uint8_t* p)
{
    DPWControl c;
    for (uint32_t* v : {&c.op, &c.request, &c.result, &c.a, &c.b, &c.type, &c.notify, &c.currentPlayers})
        *v = Get32(p);
    GetText(p, c.shortName, sizeof c.shortName);
    GetText(p, c.longName, sizeof c.longName);
    return c;
}

int DPWFixedPayload(uint8_t kind)
{
    switch (kind) {
    case DPW_ENUM_REQUEST: return static_cast<int>(DPW_ENUM_REQUEST_SIZE);
    case DPW_ENUM_REPLY: return static_cast<int>(DPW_SESSION_INFO_SIZE);
    case DPW_JOIN_REQUEST: return static_cast<int>(DPW_JOIN_REQUEST_SIZE);
    case DPW_JOIN_REPLY: return static_cast<int>(DPW_JOIN_REPLY_SIZE);
    case DPW_CONTROL: return static_cast<int>(DPW_CONTROL_SIZE);
    // These kinds are a bare header, so 0 is a real size here and differs from the -1 of the
    // default case, into which DPW_DATA falls.
    case DPW_ACK:
    case DPW_PING:
    case DPW_LEAVE:
    case DPW_SESSION_END: return 0;
    default: return -1;
    }
}

bool DPWKnownKind(uint8_t kind)
{
    // A plain range test, which holds because the kinds run from 1 to 10 without a gap. A kind
    // added after DPW_SESSION_END needs a new upper bound.
    return kind >= DPW_ENUM_REQUEST && kind <= DPW_SESSION_END;
}
