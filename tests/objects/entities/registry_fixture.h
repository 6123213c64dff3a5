/*
 * Puts a live server registry behind g_entities for each test and supplies objects that log the
 * calls its passes make on them. The fixture creates the registry in SetUp, and spawn registers a
 * new recorder in it under an id the test picks. A test then queues hits or deaths, runs the
 * passes, empties the task pool with drain_pool and compares the recorder's public vectors and
 * counters. The logged object pointers are raw and count no reference, so they serve for comparing
 * identity while the objects live.
 */
#pragma once
// A server registry installed in g_entities, and world objects that record
// what the registry's passes did to them.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "objects/entities/entities_server.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"

namespace registry_test {

using support::log_capture;

// Everything the passes deliver, in order.
class recorder : public uobject {
public:
    bool hit(hit_info& h) override
    {
        hits.push_back(h.power);
        initiators.push_back(h.initiator.get());
        if (on_hit)
            on_hit(*this, h);
        return true;
    }
    bool die(const hit_info&) override
    {
        ++deaths;
        alive = false;
        return true;
    }
    bool is_alive() const override { return alive; }
    bool is_dynamic() const override { return dynamic; }
    void on_trigger(const hit_trigger& t) override { triggers.push_back(t.kind); }
    void on_movement_blocked(const object_ref& other) override { blocked_by.push_back(other.get()); }
    void on_movement_hit(const object_ref& other) override { hit_by.push_back(other.get()); }
    // With an owner set, hits made in this object's name are credited to that owner, as a weapon's
    // are to its holder; otherwise the base class answers.
    object_ref hit_initiator() const override
    {
        return owner.get() ? owner : uobject::hit_initiator();
    }
    void unload_dynamic() override { ++unloads; }

    void on_timer() { ++timer_calls; }

    std::vector<float> hits;
    std::vector<uobject*> initiators;
    std::vector<s32> triggers;
    std::vector<uobject*> blocked_by;
    std::vector<uobject*> hit_by;
    void (*on_hit)(recorder& self, hit_info& h) = nullptr;
    object_ref owner;
    int deaths = 0;
    int unloads = 0;
    int timer_calls = 0;
    bool alive = true;
    bool dynamic = false;
};

using object = uobject_t<recorder, 0, 25>;
using object_ptr = gtl::intrusive_ptr<object>;

// Runs queued task-pool jobs until none is left.
inline void drain_pool()
{
    // A false help() alone does not end the loop: it goes on until the pool also reports idle, so
    // a job still running elsewhere is waited for.
    while (engine.pool().help() || !engine.pool().idle())
        ;
}

class registry_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry = new entities_server;
        g_entities = registry;
    }
    void TearDown() override
    {
        // Cleared before the delete, so that code looking at the global during the destructor
        // finds null.
        g_entities = nullptr;
        delete registry;
    }

    // A new object registered under the id, named `name` when given.
    object_ptr spawn(u16 id, const char* name = nullptr)
    {
        object_ptr made(new object);
        if (name)
            made->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }

    entities_server* registry = nullptr;
};

} // namespace registry_test
