#pragma once
// A reference-counted pointer: every copy shares one object and one count, and the last
// release deletes the object. The count is atomic, so copies may be released on the client's
// and the server's threads alike.
#include "platform/sys/Error.h"

#include <atomic>
#include <cstdint>

template <typename T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(const CRefPtr& other) { *this = other; }
    ~CRefPtr() { release(); }

    // Makes an empty pointer the first owner of a new object; throws "CRefPtr::set_ptr" when
    // this already holds an object or p is null (p then stays with the caller).
    void set_ptr(T* p)
    {
        if (m_object || !p)
            throw CStringError("CRefPtr::set_ptr");
        m_count = new std::atomic<int32_t>(1);
        m_object = p;
    }

    // Shares the other's object; throws "CRefPtr assignment op" when this already holds one or
    // the other holds none.
    CRefPtr& operator=(const CRefPtr& other)
    {
        if (this == &other)
            return *this;
        if (m_object || !other.m_object || !other.m_count || other.m_count->load() == 0)
            throw CStringError("CRefPtr assignment op");
        m_object = other.m_object;
        m_count = other.m_count;
        m_count->fetch_add(1);
        return *this;
    }

    void release()
    {
        if (!m_object)
            return;
        if (m_count->fetch_sub(1) == 1) {
            delete m_object;
            delete m_count;
        }
        m_object = nullptr;
        m_count = nullptr;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    bool empty() const { return m_object == nullptr; }
    int32_t use_count() const { return m_count ? m_count->load() : 0; }

private:
    T* m_object = nullptr;
    std::atomic<int32_t>* m_count = nullptr;
};
