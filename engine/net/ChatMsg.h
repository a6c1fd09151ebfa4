#pragma once
// A chat line as the network object hands it to its owner, and the network object's history of
// the last chat lines.
#include <cstdint>
#include <string>
#include <vector>

#include "model/core/MsgObject.h"

class CChatMsg : public CMsgObject {
    DECLARE_NET_MSG(CChatMsg)

    static constexpr uint32_t kTextSize = 256;

    CChatMsg() = default;
    // The text is kept to the 255 characters its field holds.
    CChatMsg(const std::string& text, uint32_t sender);

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    const std::string& GetText() const { return m_text; }
    uint32_t GetSender() const { return m_sender; }

private:
    std::string m_text;
    uint32_t m_sender = 0;
};

class CChatMsgStore {
public:
    struct internal_item {
        std::string text;
        uint32_t sender;
    };
    static constexpr std::size_t kLimit = 20;

    std::size_t GetCount() const { return m_items.size(); }
    // Appends the line, dropping the oldest while more than 20 are held.
    void Add(const std::string& text, uint32_t sender);
    // False with an empty text and sender 0 outside 0 .. count - 1.
    bool Get(std::size_t index, std::string& text, uint32_t& sender) const;

private:
    std::vector<internal_item> m_items;
};
