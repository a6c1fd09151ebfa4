/*
 * Routes a stream by the class name in its header to the one handler registered under that name.
 */
#include "model/core/NetMsgDispatch.h"

#include <cstring>

#include "platform/sys/Error.h"

CNetMsgDispatch::CNetMsgDispatch() : m_handlers(13) {}

int CNetMsgDispatch::RegisterHandler(const CMsgObject& prototype, std::unique_ptr<CNetMsgHandler> handler)
{
    if (!handler)
        throw CStringError("CNetMsgDispatch::RegisterHandler: handler is NULL");
    std::string key = MsgRawTypeName(prototype);
    if (m_handlers.find(key))
        return 0;
    // The table owns its handlers, so the pointer is released only after the duplicate check;
    // until then the unique_ptr destroys a refused one.
    m_handlers.insert(std::move(key), handler.release());
    return 1;
}

bool CNetMsgDispatch::Dispatch(MSG_net& stream, uint32_t sender)
{
    const CNetMsgHandler* handler = m_handlers.lookup(MsgHeaderName(stream));
    if (!handler)
        return false;
    try {
        handler->Handle(stream, sender);
    } catch (const CStringError&) {
    }
    return true;
}

std::string MsgHeaderName(const MSG_net& stream)
{
    const char* name = stream.GetHeader().name;
    // A name filling the whole block has no NUL, so the length is bounded.
    return std::string(name, strnlen(name, MSG_NET_NAME_SIZE));
}
