/*
 * Wraps one non-blocking datagram socket and the IPv4 or IPv6 addresses it deals with. CUdpAddress
 * keeps the raw socket address and its length, with length 0 meaning unset, and passes directly to
 * the system calls. Open binds the socket and fixes its family; afterwards SendTo takes only
 * addresses of that family. Receiving does not block, so a caller that wants to wait uses
 * WaitReadable first and then ReceiveFrom. Failures come back as return values, and errno is not
 * translated.
 */
#include "platform/dplay/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

// Compares family, port and address instead of the raw storage, whose padding and unused fields
// may differ for the same peer. Two unset addresses reach the last return, so they do not count as
// equal.
bool CUdpAddress::operator==(const CUdpAddress& other) const
{
    if (length != other.length || storage.ss_family != other.storage.ss_family)
        return false;
    if (storage.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
        const auto* b = reinterpret_cast<const sockaddr_in*>(&other.storage);
        return a->sin_port == b->sin_port && a->sin_addr.s_addr == b->sin_addr.s_addr;
    }
    if (storage.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
        const auto* b = reinterpret_cast<const sockaddr_in6*>(&other.storage);
        return a->sin6_port == b->sin6_port && std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof a->sin6_addr) == 0;
    }
    return false;
}

// The port is stored in network order and turned to host order here; an unset address gives 0.
uint16_t CUdpAddress::Port() const
{
    if (storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
    if (storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return 0;
}

// Writes the form that Parse reads. IPv6 gets brackets, as in [::1]:2300, since its own colons
// would hide where the port starts.
std::string CUdpAddress::Text() const
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, buffer, sizeof buffer);
        std::string text(buffer);
        text.append(":").append(std::to_string(Port()));
        return text;
    }
    if (storage.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, buffer, sizeof buffer);
        std::string text("[");
        text.append(buffer).append("]:").append(std::to_string(Port()));
        return text;
    }
    return "?";
}

// Splits off the port first, then tries the host as IPv4 and as IPv6. A syntax error leaves out
// untouched, while a host that neither form accepts leaves it unset.
bool CUdpAddress::Parse(const std::string& text, uint16_t defaultPort, CUdpAddress& out)
{
    std::string host = text;
    std::string port;
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':')
                return false;
            port = host.substr(close + 2);
        }
        // For "[::1]:2300" the bracket closes at 4, so the port is the text from 6 on and the host
        // is the 3 characters from 1.
        host = host.substr(1, close - 1);
    } else {
        const size_t colon = host.find(':');
        if (colon != std::string::npos) {
            if (host.find(':', colon + 1) != std::string::npos)
                return false;  // a bare IPv6 address needs its brackets
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
    }
    uint32_t portNumber = defaultPort;
    if (!port.empty()) {
        // Five digits at most and nothing but digits, so std::stoul cannot throw below; 99999 gets
        // through here and fails the range test.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        portNumber = static_cast<uint32_t>(std::stoul(port));
        if (portNumber > 65535)
            return false;
    }
    out = CUdpAddress{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(portNumber));
        out.length = sizeof(sockaddr_in);
        return true;
    }
    // The IPv6 attempt starts from zeroed storage again, whatever the first attempt left there.
    out = CUdpAddress{};
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(portNumber));
        out.length = sizeof(sockaddr_in6);
        return true;
    }
    out = CUdpAddress{};
    return false;
}

CUdpSocket::~CUdpSocket()
{
    Close();
}

bool CUdpSocket::Open(const CUdpAddress& bindAddress)
{
    // An open socket is given up first, so Open can be called again, and after a failure the
    // object is closed.
    Close();
    if (!bindAddress.IsSet())
        return false;
    m_family = bindAddress.storage.ss_family;
    m_fd = ::socket(m_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&bindAddress.storage), bindAddress.length) != 0) {
        Close();
        return false;
    }
    return true;
}

void CUdpSocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Marks the descriptor as gone, so a second Close or the destructor does not close a
        // number the system may have given out again.
        m_fd = -1;
    }
}

// Asks the system for the bound address, which is how the chosen port is found after binding to
// port 0. A closed socket gives 0.
uint16_t CUdpSocket::LocalPort() const
{
    CUdpAddress local;
    local.length = sizeof local.storage;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local.storage), &local.length) != 0)
        return 0;
    return local.Port();
}

bool CUdpSocket::SendTo(const CUdpAddress& to, const void* data, size_t length)
{
    if (m_fd < 0 || !to.IsSet() || to.storage.ss_family != m_family)
        return false;
    for (;;) {
        const ssize_t sent = ::sendto(m_fd, data, length, MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&to.storage), to.length);
        if (sent >= 0)
            return static_cast<size_t>(sent) == length;
        // A signal only restarts the call. Other errors, a full send buffer among them, give
        // false, and the datagram is not queued for later.
        if (errno != EINTR)
            return false;
    }
}

// A result of 0 is an empty datagram, not an end. A result above size means the buffer holds just
// the first size bytes. The sender in from has meaning only when the result is not negative.
int CUdpSocket::ReceiveFrom(CUdpAddress& from, void* buffer, size_t size)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        from = CUdpAddress{};
        // The length goes in as room and comes out as the address's real size, so it is set anew
        // for each attempt.
        from.length = sizeof from.storage;
        // MSG_TRUNC reports the datagram's real size, so an oversized one is seen as such.
        const ssize_t got = ::recvfrom(m_fd, buffer, size, MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&from.storage), &from.length);
        if (got >= 0)
            return static_cast<int>(got);
        if (errno == EINTR)
            continue;
        if (errno == ECONNREFUSED)  // an ICMP answer to an earlier datagram: nothing to read
            continue;
        return -1;
    }
}

bool CUdpSocket::WaitReadable(int timeoutMs)
{
    if (m_fd < 0)
        return false;
    // A timeout of 0 only looks, and a negative one waits without limit. An interrupting signal
    // makes poll fail, so false can come before the time is up.
    pollfd p{m_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    return r > 0 && (p.revents & POLLIN) != 0;
}
