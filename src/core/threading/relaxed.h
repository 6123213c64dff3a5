#pragma once
// A value that one thread sets while other threads read it, where no reader
// needs anything else ordered with it: each read sees one whole value, an
// older or a newer one. It reads and assigns like the plain value, at the
// cost of a plain load or store on the machines we build for.

#include <atomic>

namespace threading {

template <class T>
class relaxed {
public:
    relaxed(T value = T()) : m_value(value) {}
    relaxed(const relaxed&) = delete;
    relaxed& operator=(const relaxed&) = delete;

    operator T() const { return m_value.load(std::memory_order_relaxed); }
    // Answers the value, as the plain assignment would, so assignments chain.
    T operator=(T value)
    {
        m_value.store(value, std::memory_order_relaxed);
        return value;
    }

private:
    std::atomic<T> m_value;
};

} // namespace threading
