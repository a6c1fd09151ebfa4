#pragma once
// Bindings of a screen: a screen never decodes a stream; a handler of the application or of a
// phase passes the message object it built on to the top screen, whose table calls the member
// bound to the message's class. A screen lists its rows in its RegisterHandlers:
//     RegisterNetMsgInterfHandler<CChatMsg>(GetHandlerTable(), this, &CIsoView::nmsg_Chat);
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "model/core/HashTable.h"
#include "model/core/MsgObject.h"
#include "platform/sys/Error.h"

class CNetMsgInterfHandler {
public:
    virtual ~CNetMsgInterfHandler() = default;
    virtual void Handle(const CMsgObject& message, uint32_t sender) const = 0;
};

template <typename Msg, typename View>
class CNetMsgInterfHandler_template : public CNetMsgInterfHandler {
public:
    using Member = void (View::*)(const Msg&, uint32_t);

    CNetMsgInterfHandler_template(View* view, Member member) : m_view(view), m_member(member)
    {
        CheckNetMsgClass<Msg>();
    }

    void Handle(const CMsgObject& message, uint32_t sender) const override
    {
        const auto* typed = dynamic_cast<const Msg*>(&message);
        if (!typed)
            throw CStringError("CNetMsgInterfHandler_template::Handle: message of another class");
        (m_view->*m_member)(*typed, sender);
    }

private:
    View* m_view; // the registering screen; not owned
    Member m_member;
};

// The handler table of a message-receiving screen: type name to binding, 13 buckets, owning the
// bindings. A second binding for the same class is kept but never found: the first one serves.
class CNetMsgInterfHandlerTable {
public:
    CNetMsgInterfHandlerTable();
    CNetMsgInterfHandlerTable(const CNetMsgInterfHandlerTable&) = delete;
    CNetMsgInterfHandlerTable& operator=(const CNetMsgInterfHandlerTable&) = delete;

    void insert(std::string typeName, std::unique_ptr<CNetMsgInterfHandler> handler);
    const CNetMsgInterfHandler* lookup(const std::string& typeName) const;
    uint32_t count() const { return m_handlers.count(); }

    // True when a binding for the message's class exists; a CStringError thrown by the screen's
    // member is dropped, other exceptions pass.
    bool Dispatch(const CMsgObject& message, uint32_t sender) const;

private:
    CHashTable<std::string, const CNetMsgInterfHandler*, HashOwnership::Owned> m_handlers;
};

template <typename Msg, typename View>
bool RegisterNetMsgInterfHandler(CNetMsgInterfHandlerTable& table, std::type_identity_t<View>* view,
                                 void (View::*member)(const Msg&, uint32_t))
{
    auto binding = std::make_unique<CNetMsgInterfHandler_template<Msg, View>>(view, member);
    const Msg prototype{};
    table.insert(MsgRawTypeName(prototype), std::move(binding));
    return true;
}
