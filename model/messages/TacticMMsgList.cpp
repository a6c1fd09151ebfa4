/*
 * Keeps tactical records sorted by sequence number and packs them into one network batch. On the
 * sending side CMultiNetMsg copies the bytes of a list's records into one block; on the other side
 * decode bounds and stores that block, and unpack rebuilds the records and inserts them into a
 * list, which replay then works through from the front. The list owns its records, and the
 * pointers it returns are only borrowed.
 */
#include "model/messages/TacticMMsgList.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/Error.h"

// ---- CTacticMMsgList --------------------------------------------------------------------------

CTacticMMsg* CTacticMMsgList::add(const CTacticMMsg& record)
{
    // The list stores a clone, so the caller keeps its own record; a null clone adds nothing.
    std::unique_ptr<CTacticMMsg> copy = record.clone();
    if (!copy)
        return nullptr;
    return insert(std::move(copy));
}

// The record must not be null, as its seq is read at once.
CTacticMMsg* CTacticMMsgList::insert(std::unique_ptr<CTacticMMsg> record)
{
    // The list is sorted: after the last record whose seq is not larger is before the first
    // that is larger.
    const uint16_t seq = record->get_seq();
    // Searching from the back with a strict comparison keeps equal numbers in arrival order: a new
    // 5 put into 3, 5, 8 lands between 5 and 8.
    auto at = m_records.end();
    while (at != m_records.begin() && (*std::prev(at))->get_seq() > seq)
        --at;
    return m_records.insert(at, std::move(record))->get();
}

std::unique_ptr<CTacticMMsg> CTacticMMsgList::remove_at(iterator position)
{
    // Ownership moves out first; erasing the slot while it still held the record would destroy it.
    std::unique_ptr<CTacticMMsg> record = std::move(*position);
    m_records.erase(position);
    return record;
}

// Gives the first match if numbers repeat, and end() if there is none.
CTacticMMsgList::iterator CTacticMMsgList::find_seq(uint16_t seq)
{
    return std::find_if(m_records.begin(), m_records.end(),
                        [seq](const std::unique_ptr<CTacticMMsg>& r) { return r->get_seq() == seq; });
}

CTacticMMsgList::iterator CTacticMMsgList::find_caused_by(uint16_t seq)
{
    return std::find_if(m_records.begin(), m_records.end(),
                        [seq](const std::unique_ptr<CTacticMMsg>& r) { return r->get_after_seq() == seq; });
}

// Compares addresses, not contents, so a clone of a listed record is not found.
CTacticMMsgList::iterator CTacticMMsgList::find(const CTacticMMsg* record)
{
    return std::find_if(m_records.begin(), m_records.end(),
                        [record](const std::unique_ptr<CTacticMMsg>& r) { return r.get() == record; });
}

// The loop ends only if the records' replay calls take them out of the list passed to them. The
// front is fetched anew each pass because a call may change the list.
void CTacticMMsgList::replay(CTacticReplayContext& context)
{
    while (!m_records.empty())
        m_records.front()->replay(nullptr, *this, context);
}

// ---- CMultiNetMsg -----------------------------------------------------------------------------

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, while 0 and 8 stay as they are.
uint32_t Padded(uint32_t size) { return (size + 3u) & ~3u; }

} // namespace

CMultiNetMsg::CMultiNetMsg(const CTacticMMsgList& list) : m_count(uint32_t(list.get_count()))
{
    // Summing the sizes first lets the copy loop run without regrowing the buffer.
    size_t total = 0;
    for (const auto& record : list)
        total += record->get_size();
    m_bytes.reserve(total);
    for (const auto& record : list)
        m_bytes.insert(m_bytes.end(), record->get_bytes(), record->get_bytes() + record->get_size());
}

void CMultiNetMsg::set_view_pos(const CPoint& cell, bool force)
{
    m_view = cell;
    m_force = force ? 1 : 0;
}

void CMultiNetMsg::encode(MSG_net& stream) const
{
    stream.WriteLong(m_count);
    stream.WriteLong(uint32_t(m_view.x));
    stream.WriteLong(uint32_t(m_view.y));
    stream.WriteLong(m_force);
    // The unpadded size is sent, so the receiver can tell records from filler: 5 bytes travel as
    // size 5 and a block of 8.
    const uint32_t size = uint32_t(m_bytes.size());
    stream.WriteLong(size);
    std::vector<uint8_t> block(Padded(size), 0);
    std::copy(m_bytes.begin(), m_bytes.end(), block.begin());
    if (!block.empty())
        stream.Write(block.data(), uint32_t(block.size()));
}

void CMultiNetMsg::decode(MSG_net& stream)
{
    uint32_t count, force, size;
    int32_t x, y;
    stream.ReadLong(count);
    stream.ReadLong(x);
    stream.ReadLong(y);
    stream.ReadLong(force);
    stream.ReadLong(size);
    if (size > maxByteSize || Padded(size) > stream.Remaining())
        throw CStringError("CMultiNetMsg::decode: byte size past the end of the message");
    // Each record needs at least a header, which bounds the count; the 64-bit product cannot wrap.
    if (uint64_t(count) * sizeof(tactic_mmsg_header) > size)
        throw CStringError("CMultiNetMsg::decode: more records than the batch holds");
    std::vector<uint8_t> block(Padded(size));
    if (!block.empty())
        stream.ReadExact(block.data(), uint32_t(block.size()));
    // Drops the filler, which unpack would otherwise take for the start of another record.
    block.resize(size);
    m_count = count;
    m_view = CPoint(x, y);
    m_force = force;
    m_bytes = std::move(block);
}

void CMultiNetMsg::unpack(CTacticMMsgList& list) const
{
    // Records are collected here first, so a malformed batch throws before the caller's list is
    // touched.
    std::vector<std::unique_ptr<CTacticMMsg>> rebuilt;
    size_t offset = 0;
    uint32_t records = 0;
    while (offset < m_bytes.size()) {
        const size_t left = m_bytes.size() - offset;
        if (left < sizeof(tactic_mmsg_header))
            throw CStringError("CMultiNetMsg::unpack: record past the end of the batch");
        tactic_mmsg_header h;
        // Records are packed at byte offsets that may not suit the header's alignment, hence the
        // copy.
        std::memcpy(&h, m_bytes.data() + offset, sizeof(h));
        // A size of 0 would also keep offset from advancing and the loop from ending.
        if (h.size < sizeof(tactic_mmsg_header))
            throw CStringError("CMultiNetMsg::unpack: invalid record size");
        if (h.size > left)
            throw CStringError("CMultiNetMsg::unpack: record past the end of the batch");
        // Unknown kinds are stepped over by their size but still counted, so the total can match
        // m_count.
        if (h.kind < TacticRecordKinds)
            rebuilt.push_back(CreateTacticClientMMsg(m_bytes.data() + offset, h.size));
        offset += h.size;
        ++records;
    }
    if (records != m_count)
        throw CStringError("CMultiNetMsg::unpack: record count differs from the batch");
    for (auto& record : rebuilt)
        list.insert(std::move(record));
}
