#pragma once
// Rebuilt messages waiting for delivery, in arrival order. A message whose header id is held
// stays in its place while the messages behind it with other ids are delivered.
#include <cstdint>
#include <list>
#include <memory>

#include "model/core/MSG_net.h"

class CMsgNetStore {
public:
    struct internal_data {
        uint32_t sender;
        std::unique_ptr<MSG_net> stream;
    };

    void Add(std::unique_ptr<MSG_net> stream, uint32_t sender);
    // The first waiting message whose id is not held, or null.
    const MSG_net* FirstDeliverable() const;
    // Removes the first deliverable message; null when there is none.
    std::unique_ptr<MSG_net> Take(uint32_t& sender);
    // With the flag set, holds the id once more; with it clear, releases one hold (nothing when
    // the id is not held).
    void Hold(uint32_t id, bool hold);
    bool IsHeld(uint32_t id) const;

    std::size_t GetCount() const { return m_messages.size(); }

private:
    std::list<internal_data>::const_iterator FindDeliverable() const;

    std::list<internal_data> m_messages;
    std::list<uint32_t> m_held; // ascending; an id occurs once per hold
};
