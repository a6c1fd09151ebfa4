/*
 * Maps 32-bit handles to object pointers under one mutex, without owning the objects.
 */
#include "engine/net/HandleTable.h"

#include "platform/sys/Error.h"

CHandleTable& CHandleTable::Instance()
{
    static CHandleTable table;
    return table;
}

uint32_t CHandleTable::Add(void* object, const std::type_info& kind)
{
    if (!object)
        throw CStringError("CHandleTable::Register: no object");
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handles count up, so a released one comes back only after 2^32 - 1 others.
    while (m_next == 0 || m_entries.count(m_next))
        ++m_next;
    const uint32_t handle = m_next++;
    m_entries.emplace(handle, Entry{object, std::type_index(kind)});
    return handle;
}

void* CHandleTable::Find(uint32_t handle, const std::type_info& kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(handle);
    // Kinds must match exactly: an object registered as a derived type is not found through its
    // base. The lock ends on return, so the caller must keep the object alive.
    if (it == m_entries.end() || it->second.kind != std::type_index(kind))
        return nullptr;
    return it->second.object;
}

void CHandleTable::Release(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(handle);
}

std::size_t CHandleTable::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
