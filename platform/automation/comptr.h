#pragma once
// Owning reference to an object with AddRef/Release.

#include <utility>

template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference.
    explicit ComPtr(T *p) : m_p(p) {
        if (m_p) m_p->AddRef();
    }
    // Adopts an existing reference (no AddRef).
    static ComPtr adopt(T *p) {
        ComPtr c;
        c.m_p = p;
        return c;
    }
    ComPtr(const ComPtr &o) : ComPtr(o.m_p) {}
    ComPtr(ComPtr &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ComPtr &operator=(ComPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~ComPtr() { reset(); }
    void reset() {
        if (T *p = std::exchange(m_p, nullptr)) p->Release();
    }
    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Gives the reference away (no Release).
    T *detach() { return std::exchange(m_p, nullptr); }

private:
    T *m_p = nullptr;
};
