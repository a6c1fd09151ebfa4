#pragma once
// A dispatcher hands a received stream to the handler registered for the stream's class. Each
// receiving owner (application, game mode, phase) keeps one of its own.
#include <cstdint>
#include <memory>
#include <string>

#include "model/core/HashTable.h"
#include "model/core/MSG_net.h"
#include "model/core/MsgObject.h"

// A binding held by a dispatcher: builds the message from the stream and calls its owner.
class CNetMsgHandler {
public:
    virtual ~CNetMsgHandler() = default;
    virtual void Handle(MSG_net& stream, uint32_t sender) const = 0;
};

class CNetMsgDispatch {
public:
    CNetMsgDispatch();
    virtual ~CNetMsgDispatch() = default;
    CNetMsgDispatch(const CNetMsgDispatch&) = delete;
    CNetMsgDispatch& operator=(const CNetMsgDispatch&) = delete;

    // 1 when the handler is added under the prototype's type name; 0 when that class already has
    // a handler, which stays in place (the refused handler is destroyed here).
    int RegisterHandler(const CMsgObject& prototype, std::unique_ptr<CNetMsgHandler> handler);

    // True when a handler for the stream's class exists. A CStringError from the handler (a bad
    // message or a refused request) is dropped and the message counts as handled; other
    // exceptions pass. Without a handler the stream is left untouched.
    bool Dispatch(MSG_net& stream, uint32_t sender);

private:
    CHashTable<std::string, const CNetMsgHandler*, HashOwnership::Owned> m_handlers;
};

// The class name in a stream's header as a key.
std::string MsgHeaderName(const MSG_net& stream);
