#pragma once
// A plug-in loaded as the session library loads it: by path, with its 25 entry points found by
// name, a log object that keeps the lines and a receive event that counts its signals.
#include "netlib/QyPlugin.h"
#include "platform/sys/Library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

struct QyEntryPoints {
#define QY_ENTRY_MEMBER(name) name##_t name = nullptr;
    QYM_DLL_ENTRY_POINTS(QY_ENTRY_MEMBER)
#undef QY_ENTRY_MEMBER
};

struct QyPacket {
    uint32_t from = 0;
    uint32_t to = 0;
    std::vector<uint8_t> bytes;

    const QyMServer_Struct* Notice() const
    {
        return bytes.size() == sizeof(QyMServer_Struct) ? reinterpret_cast<const QyMServer_Struct*>(bytes.data())
                                                        : nullptr;
    }
};

class CPlugInHarness {
public:
    // Loads bin/<file> and finds every entry point; Missing() names those that were not found.
    explicit CPlugInHarness(const std::string& file)
    {
        m_event.context = this;
        m_event.Signal = [](void* context) { ++static_cast<CPlugInHarness*>(context)->signals; };
        m_log.context = this;
        m_log.Timed = [](void* context, const char* text) {
            static_cast<CPlugInHarness*>(context)->timedLines.emplace_back(text);
        };
        m_log.Plain = [](void* context, const char* text) {
            static_cast<CPlugInHarness*>(context)->plainLines.emplace_back(text);
        };
        if (!m_library.Open(std::string(MARZOL_BIN_DIR) + "/" + file))
            return;
#define QY_ENTRY_LOOKUP(name)                                                    \
    dll.name = reinterpret_cast<name##_t>(m_library.Symbol(#name));              \
    if (dll.name == nullptr)                                                     \
        missing.push_back(#name);
        QYM_DLL_ENTRY_POINTS(QY_ENTRY_LOOKUP)
#undef QY_ENTRY_LOOKUP
    }

    bool Loaded() const { return m_library.IsOpen() && missing.empty(); }
    const std::string& LoadError() const { return m_library.Error(); }
    void* Symbol(const char* name) const { return m_library.Symbol(name); }

    // Identify and auto-launch as the library does for the "QYSGL" row.
    void Start()
    {
        QyMService_Struct service{};
        ASSERT_EQ(0, dll.QyMDllIdentify(&service, &m_log));
        QyRcvEvent* event = &m_event;
        ASSERT_EQ(16, dll.QyMDllInitAutoLch("app", &service, "QYSGL", &event));
        ASSERT_EQ(&m_event, event);  // the plug-in signals, so the library keeps its event
    }

    uint32_t Join(const char* shortName = "p", const char* longName = "player")
    {
        uint32_t id = 0;
        EXPECT_EQ(0, dll.QyMDllJoin(&id, shortName, longName));
        return id;
    }

    int32_t Send(uint32_t from, uint32_t to, const std::vector<uint8_t>& bytes)
    {
        return dll.QyMDllSend(from, to, bytes.data(), static_cast<uint32_t>(bytes.size()), 1);
    }

    // Everything the plug-in hands out now, in order.
    std::vector<QyPacket> Drain()
    {
        std::vector<QyPacket> packets;
        for (;;) {
            QyPacket packet;
            packet.bytes.resize(4096);
            uint32_t length = static_cast<uint32_t>(packet.bytes.size());
            const int32_t result = dll.QyMDllReceiveAll(&packet.from, &packet.to, packet.bytes.data(), &length);
            if (result != 0) {
                EXPECT_EQ(-22, result);
                return packets;
            }
            packet.bytes.resize(length);
            packets.push_back(std::move(packet));
        }
    }

    // The data packets only (the service's notices left out).
    std::vector<QyPacket> DrainData()
    {
        std::vector<QyPacket> data;
        for (QyPacket& packet : Drain()) {
            if (packet.Notice() == nullptr)
                data.push_back(std::move(packet));
        }
        return data;
    }

    QyEntryPoints dll;
    std::vector<std::string> missing;
    std::vector<std::string> timedLines;
    std::vector<std::string> plainLines;
    std::atomic<int> signals{0};

private:
    CSharedLibrary m_library;
    QyRcvEvent m_event{};
    QyLogObject m_log{};
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// A packet whose bytes name its number, so that order and content can be checked together.
inline std::vector<uint8_t> Numbered(uint32_t n, size_t size = 16)
{
    std::vector<uint8_t> bytes(size < 4 ? 4 : size);
    std::memcpy(bytes.data(), &n, 4);
    for (size_t i = 4; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(n * 31 + i);
    return bytes;
}

inline uint32_t NumberOf(const QyPacket& packet)
{
    uint32_t n = 0;
    if (packet.bytes.size() >= 4)
        std::memcpy(&n, packet.bytes.data(), 4);
    return n;
}
