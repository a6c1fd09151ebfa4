/*
 * Converts between message objects and streams: to_net heads the stream with the type name and id
 * and lets the virtual encode fill the body, while from_net restores the id and calls decode.
 */
#include "model/core/MsgObject.h"

#include <atomic>

#include "platform/sys/Error.h"

namespace {
std::atomic<uint32_t> g_messageSerial{0};
}

void CMsgObject::encode(MSG_net&) const {}

void CMsgObject::decode(MSG_net&) {}

std::unique_ptr<MSG_net> CMsgObject::to_net() const
{
    auto stream = std::make_unique<ImplMSG_net>(MsgRawTypeName(*this), m_id);
    encode(*stream);
    stream->Finish();
    return stream;
}

void CMsgObject::from_net(MSG_net& stream)
{
    set_id(stream.GetId());
    stream.Seek(MSG_NET_HEADER_SIZE);
    decode(stream);
}

std::string MsgRawTypeName(const CMsgObject& message)
{
    // A subclass without its own declaration inherits DeclaredType, so it differs from typeid
    // here.
    if (typeid(message) != message.DeclaredType())
        throw CStringError(std::string("MsgRawTypeName: message class ") + typeid(message).name() +
                           " declares no type name of its own");
    return message.TypeName();
}

uint32_t NewMessageId()
{
    return g_messageSerial.fetch_add(1) + 1;
}
