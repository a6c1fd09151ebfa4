/*
 * Maps a message's type name to a screen's binding and calls it with the already decoded object.
 */
#include "model/core/NetMsgInterfHandler.h"

CNetMsgInterfHandlerTable::CNetMsgInterfHandlerTable() : m_handlers(13) {}

void CNetMsgInterfHandlerTable::insert(std::string typeName, std::unique_ptr<CNetMsgInterfHandler> handler)
{
    if (!handler)
        throw CStringError("CNetMsgInterfHandlerTable::insert: handler is NULL");
    m_handlers.insert(std::move(typeName), handler.release());
}

const CNetMsgInterfHandler* CNetMsgInterfHandlerTable::lookup(const std::string& typeName) const
{
    return m_handlers.lookup(typeName);
}

bool CNetMsgInterfHandlerTable::Dispatch(const CMsgObject& message, uint32_t sender) const
{
    // The key comes from the object's dynamic class, so a base reference still finds the binding
    // of the derived message, whose dynamic_cast then succeeds.
    const CNetMsgInterfHandler* handler = m_handlers.lookup(MsgRawTypeName(message));
    if (!handler)
        return false;
    try {
        handler->Handle(message, sender);
    } catch (const CStringError&) {
    }
    return true;
}
