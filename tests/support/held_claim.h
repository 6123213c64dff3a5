#pragma once
// The registry's serial-job claim held alone, as the death job holds it,
// with its release queued as a task-pool job: whoever waits for the claim
// runs that job. `seen` is the count the release found (-1 when nobody
// counted a share into the claim held alone).

#include <atomic>

#include "core/threading/fastdelegate.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

namespace support {

class held_claim {
public:
    explicit held_claim(entities_core& registry) : m_registry(registry)
    {
        registry.ser_lock("test");
        engine.pool().add(fastdelegate::MakeDelegate<&held_claim::release>(this));
    }
    held_claim(const held_claim&) = delete;
    held_claim& operator=(const held_claim&) = delete;

    bool released() const { return m_released.load(); }
    s32 seen() const { return m_seen.load(); }

private:
    void release()
    {
        m_seen.store(m_registry.ser_jobs.load());
        m_registry.ser_unlock("test");
        m_released.store(true);
    }

    entities_core& m_registry;
    std::atomic<bool> m_released{false};
    std::atomic<s32> m_seen{0};
};

} // namespace support
