#pragma once
// A non-blocking UDP socket over IPv4 or IPv6 and the peer addresses it talks to.
#include <cstdint>
#include <string>
#include <sys/socket.h>

struct CUdpAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    bool operator==(const CUdpAddress& other) const;
    bool IsSet() const { return length != 0; }
    uint16_t Port() const;
    std::string Text() const;
    // "host", "host:port", "[v6]" or "[v6]:port" with a numeric address; the port defaults to
    // defaultPort. False for anything else (no name look-up: settings name addresses).
    static bool Parse(const std::string& text, uint16_t defaultPort, CUdpAddress& out);
};

class CUdpSocket {
public:
    CUdpSocket() = default;
    ~CUdpSocket();
    CUdpSocket(const CUdpSocket&) = delete;
    CUdpSocket& operator=(const CUdpSocket&) = delete;

    // Binds to the address (port 0: any free port); false when it cannot.
    bool Open(const CUdpAddress& bindAddress);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    uint16_t LocalPort() const;
    // True when the datagram went out whole.
    bool SendTo(const CUdpAddress& to, const void* data, size_t length);
    // The size of the next datagram (cut to the buffer), or -1 when none waits.
    int ReceiveFrom(CUdpAddress& from, void* buffer, size_t size);
    // Waits up to the time for a datagram; true when one waits.
    bool WaitReadable(int timeoutMs);

private:
    int m_fd = -1;
    int m_family = AF_INET;
};
