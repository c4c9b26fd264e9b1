#pragma once

#include <glib-object.h>

#include <utility>

namespace korvane::host::desktop {

// Owns one reference to a GObject and drops it when it goes out of scope.
// Move-only, so a reference is never dropped twice or leaked by a copy.
template<typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;

    // Takes over a reference the caller already owns (a constructor's result).
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }

    // Adds a reference of its own (a borrowed pointer from a getter).
    static GObjectPtr retain(T* object)
    {
        if (object)
            g_object_ref(object);
        return GObjectPtr(object);
    }

    GObjectPtr(GObjectPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }

    GObjectPtr& operator=(GObjectPtr&& other) noexcept
    {
        if (this != &other) {
            clear();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }

    GObjectPtr(GObjectPtr const&) = delete;
    GObjectPtr& operator=(GObjectPtr const&) = delete;

    ~GObjectPtr() { clear(); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Hands the reference to the caller.
    T* release() { return std::exchange(m_object, nullptr); }

    void clear()
    {
        if (auto* object = std::exchange(m_object, nullptr))
            g_object_unref(object);
    }

private:
    explicit GObjectPtr(T* object)
        : m_object(object)
    {
    }

    T* m_object = nullptr;
};

}
