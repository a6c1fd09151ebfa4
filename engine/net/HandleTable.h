#pragma once
// 32-bit handles for objects whose identity travels in a message field (the server's requests to
// the hosting client and their results). A handle names one object of one kind; a handle that is
// unknown, already released or of another kind resolves to nothing, so no field of a message can
// make the receiver use an arbitrary address.
#include <cstdint>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

class CHandleTable {
public:
    // The process-wide table.
    static CHandleTable& Instance();

    // A fresh handle for the object (never 0, never one still in use, not reused soon after it
    // is released).
    template <typename T>
    uint32_t Register(T* object)
    {
        return Add(object, typeid(T));
    }
    // The object of kind T behind the handle, or null.
    template <typename T>
    T* Lookup(uint32_t handle) const
    {
        return static_cast<T*>(Find(handle, typeid(T)));
    }
    // Forgets the handle; later lookups of it fail.
    void Release(uint32_t handle);
    std::size_t GetCount() const;

private:
    struct Entry {
        void* object;
        std::type_index kind;
    };
    uint32_t Add(void* object, const std::type_info& kind);
    void* Find(uint32_t handle, const std::type_info& kind) const;

    mutable std::mutex m_mutex;
    std::unordered_map<uint32_t, Entry> m_entries;
    uint32_t m_next = 1;
};

// Holds a handle for the life of a scope (or of the object it names).
template <typename T>
class CHandle {
public:
    explicit CHandle(T* object) : m_handle(CHandleTable::Instance().Register(object)) {}
    ~CHandle() { CHandleTable::Instance().Release(m_handle); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    uint32_t Get() const { return m_handle; }

private:
    uint32_t m_handle;
};
