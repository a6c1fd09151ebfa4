#pragma once
// Binding of a message class to a member function of the owner that handles it (application,
// game mode or phase). An owner lists its rows in its registration step:
//     RegisterNetMsgHandler<CChatMsg>(dispatch, this, &CZulClientApp::nmsg_Chat);
#include <cstdint>
#include <memory>
#include <type_traits>

#include "model/core/NetMsgDispatch.h"

template <typename Msg, typename Owner>
class CNetMsgHandler_template : public CNetMsgHandler {
public:
    using Member = void (Owner::*)(const Msg&, uint32_t);

    CNetMsgHandler_template(Member member, Owner* owner) : m_member(member), m_owner(owner)
    {
        CheckNetMsgClass<Msg>();
    }

    // The message lives only for the call; it is destroyed also when decoding or the member throws.
    void Handle(MSG_net& stream, uint32_t sender) const override
    {
        Msg message{};
        message.from_net(stream);
        (m_owner->*m_member)(message, sender);
    }

private:
    Member m_member;
    Owner* m_owner; // not owned
};

// 1 when bound, 0 when the dispatcher already holds a handler for Msg.
template <typename Msg, typename Owner>
int RegisterNetMsgHandler(CNetMsgDispatch& dispatch, std::type_identity_t<Owner>* owner,
                          void (Owner::*member)(const Msg&, uint32_t))
{
    auto binding = std::make_unique<CNetMsgHandler_template<Msg, Owner>>(member, owner);
    const Msg prototype{};
    return dispatch.RegisterHandler(prototype, std::move(binding));
}
