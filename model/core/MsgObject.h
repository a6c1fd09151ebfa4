#pragma once
// The base of every game message. A message's identity on the wire is its type name,
// ".?AV" + class name + "@@", which each message class declares with DECLARE_NET_MSG.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "model/core/MSG_net.h"

class CMsgObject {
public:
    CMsgObject() = default;
    virtual ~CMsgObject() = default;

    // Writes the message's fields after the header; a message without fields writes nothing.
    virtual void encode(MSG_net& stream) const;
    // Reads the fields back in the order encode wrote them.
    virtual void decode(MSG_net& stream);

    uint32_t get_id() const { return m_id; }
    void set_id(uint32_t id) { m_id = id; }

    // A finished sending stream holding the message.
    std::unique_ptr<MSG_net> to_net() const;
    // Takes the id from the header, then decodes the body (read from its start, so a stream that
    // an earlier handler already read decodes the same).
    void from_net(MSG_net& stream);

    // Provided by DECLARE_NET_MSG.
    virtual const char* TypeName() const = 0;
    virtual const std::type_info& DeclaredType() const = 0;

private:
    uint32_t m_id = 0;
};

// Placed first in the body of every message class, with the class's own name: gives the type name
// and lets the bindings and MsgRawTypeName refuse a class that inherited its parent's name.
// Leaves the access at public.
#define DECLARE_NET_MSG(Cls)                                                                       \
public:                                                                                            \
    using NetMsgClass = Cls;                                                                       \
    static constexpr char NetTypeName[] = ".?AV" #Cls "@@";                                        \
    static_assert(sizeof(NetTypeName) <= MSG_NET_NAME_SIZE, "message type name too long");        \
    const char* TypeName() const override { return NetTypeName; }                                  \
    const std::type_info& DeclaredType() const override { return typeid(Cls); }

// Checks, at compile time, what every bound message class must offer.
template <typename Msg>
constexpr void CheckNetMsgClass()
{
    static_assert(std::is_base_of_v<CMsgObject, Msg>, "a bound message derives from CMsgObject");
    static_assert(std::is_same_v<typename Msg::NetMsgClass, Msg>,
                  "the message class lacks its own DECLARE_NET_MSG");
    static_assert(std::is_default_constructible_v<Msg>, "a bound message needs a default constructor");
}

// The type name of the message's dynamic class; throws when that class declared none of its own.
std::string MsgRawTypeName(const CMsgObject& message);

// The next process-wide message serial; the first is 1.
uint32_t NewMessageId();
