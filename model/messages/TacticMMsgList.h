#pragma once
// The tactical records of one order, kept in ascending seq order, and the one message that
// carries them to every client as raw records back to back.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "model/core/MsgObject.h"
#include "model/messages/TacticRecords.h"
#include "model/util/Rect.h"

class CTacticMMsgList {
public:
    using Records = std::list<std::unique_ptr<CTacticMMsg>>;
    using iterator = Records::iterator;
    using const_iterator = Records::const_iterator;

    CTacticMMsgList() = default;
    CTacticMMsgList(const CTacticMMsgList&) = delete;
    CTacticMMsgList& operator=(const CTacticMMsgList&) = delete;

    // Keeps a copy of the record (its clone) before the first record of a larger seq; the
    // caller keeps its own. Null, and nothing added, for a shot merged into an earlier record.
    CTacticMMsg* add(const CTacticMMsg& record);

    int get_count() const { return int(m_records.size()); }
    bool empty() const { return m_records.empty(); }
    iterator begin() { return m_records.begin(); }
    iterator end() { return m_records.end(); }
    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }
    // The lowest and the highest seq; null for an empty list.
    CTacticMMsg* get_head() const { return m_records.empty() ? nullptr : m_records.front().get(); }
    CTacticMMsg* get_tail() const { return m_records.empty() ? nullptr : m_records.back().get(); }
    // Takes the record out of the list and hands it over.
    std::unique_ptr<CTacticMMsg> remove_at(iterator position);

    // The first record of that seq, or end().
    iterator find_seq(uint16_t seq);
    // The first record, from the head, caused by the record of that seq, or end().
    iterator find_caused_by(uint16_t seq);
    // The position of that very record, or end().
    iterator find(const CTacticMMsg* record);

    // Plays the whole list in cause order and empties it: while records are left, the head and
    // everything it caused.
    void replay(CTacticReplayContext& context);

private:
    friend class CMultiNetMsg;
    // Places a record of its own before the first record of a larger seq. Records mostly come in
    // ascending order, so the place is looked for from the tail.
    CTacticMMsg* insert(std::unique_ptr<CTacticMMsg> record);

    Records m_records;
};

class CMultiNetMsg : public CMsgObject {
    DECLARE_NET_MSG(CMultiNetMsg)

    // A received batch is bounded by what the body holds, and by this, far above the few hundred
    // records an order yields: it bounds the records a batch may make us rebuild.
    static constexpr uint32_t maxByteSize = 4 * 1024 * 1024;

    CMultiNetMsg() = default;
    // The records of the list in list order; the list is not changed.
    explicit CMultiNetMsg(const CTacticMMsgList& list);

    void encode(MSG_net& stream) const override;
    // A byte size past the body, or a record count that cannot fit in it, is refused.
    void decode(MSG_net& stream) override;

    // The cell the client's view should show; with the force flag it scrolls there always.
    void set_view_pos(const CPoint& cell, bool force);
    CPoint view_pos() const { return m_view; }
    bool force_view() const { return m_force != 0; }
    uint32_t get_count() const { return m_count; }
    uint32_t get_byte_size() const { return uint32_t(m_bytes.size()); }

    // Rebuilds the records into the list. Records of kind 20 or more are skipped. A record its
    // class refuses throws "CTacticClientMMsg"; a size word below the header's or past the end of
    // the batch, or a record count that the batch does not hold, throws as well. On an error the
    // list is left as it was.
    void unpack(CTacticMMsgList& list) const;

private:
    uint32_t m_count = 0;
    CPoint m_view{-1, -1};
    uint32_t m_force = 0;
    std::vector<uint8_t> m_bytes;
};
