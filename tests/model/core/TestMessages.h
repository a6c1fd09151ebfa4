#pragma once
// Small message classes for the tests of the message core.
#include <cstdint>
#include <string>

#include "model/core/MsgObject.h"

// A message without fields: its stream is the header alone.
class CTestEmptyMsg : public CMsgObject {
    DECLARE_NET_MSG(CTestEmptyMsg)
};

// One 16-bit and one 32-bit field; counts its live instances.
class CTestPairMsg : public CMsgObject {
    DECLARE_NET_MSG(CTestPairMsg)

    CTestPairMsg() { ++s_live; }
    CTestPairMsg(uint16_t small, uint32_t large) : m_small(small), m_large(large) { ++s_live; }
    CTestPairMsg(const CTestPairMsg& other) : CMsgObject(other), m_small(other.m_small), m_large(other.m_large)
    {
        ++s_live;
    }
    ~CTestPairMsg() override { --s_live; }

    void encode(MSG_net& stream) const override
    {
        stream.WriteShort(m_small);
        stream.WriteLong(m_large);
    }
    void decode(MSG_net& stream) override
    {
        stream.ReadShort(m_small);
        stream.ReadLong(m_large);
    }

    uint16_t m_small = 0;
    uint32_t m_large = 0;
    static inline int s_live = 0;
};

// A chat line in a fixed text block.
class CTestChatMsg : public CMsgObject {
    DECLARE_NET_MSG(CTestChatMsg)

    CTestChatMsg() = default;
    explicit CTestChatMsg(std::string text) : m_text(std::move(text)) {}

    void encode(MSG_net& stream) const override { stream.WriteFixedText(m_text, 256); }
    void decode(MSG_net& stream) override { m_text = stream.ReadFixedText(256); }

    std::string m_text;
};

// Derived from a message class but without a declaration of its own: it would travel under its
// parent's name.
class CTestUndeclaredMsg : public CTestEmptyMsg {};
