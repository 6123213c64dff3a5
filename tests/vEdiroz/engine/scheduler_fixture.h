#pragma once
// The entity scheduler of the global engine, driven frame by frame: the
// engine clock runs on a counter the test moves (one tick per millisecond),
// the camera sits at the origin, and a registry and a level exist so that
// parallel jobs are counted and a pause stops the pass.

#include <gtest/gtest.h>

#include <atomic>

#include "core/math/urandom.h"
#include "game/hud/dialog_mode.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "uRender/front/renderable.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace sched_test {

// A world object that counts its updates.
class probe : public uobject {
public:
    explicit probe(float x = 0, bool parallel = false)
    {
        xform.c = {x, 0, 0, 1};
        sched_parallel_update = parallel;
    }

    void scheduler_update(u32 elapsed) override
    {
        last_elapsed = elapsed;
        total_elapsed.fetch_add(elapsed);
        thread = gtl::intrusive_base::current_thread_id();
        updates.fetch_add(1);
        if (reregister)
            g_entity_scheduler.register_(this);
        if (moves)
            xform.c.x = moves_to;
    }
    bool sleeping() const override { return resting; }
    void update_bounding_box() override { ++bounds; }

    centityscheduler::object_ref ref() { return this; }

    std::atomic<u32> updates{0};
    std::atomic<u32> last_elapsed{0};
    std::atomic<u32> total_elapsed{0};
    std::atomic<u32> thread{0};
    bool resting = false;
    bool reregister = false;
    // Each update moves the object to x = moves_to.
    bool moves = false;
    float moves_to = 0;
    u32 bounds = 0;
};

using probe_ptr = gtl::intrusive_ptr<probe>;

struct clock_host final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }

    u64 now = 50000;
};

class no_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

class running_level final : public igame_level {
public:
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    const str_shared& next_level() const override { return m_name; }

private:
    str_shared m_name;
    no_dialog m_dialog;
};

class scheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.timing().set_host(&host);
        engine.timing().initialize();
        engine.timing().set_paused(false);
        engine.camera().position = {0, 0, 0, 1};
        engine.camera().fov = r_base_fov;
        urandom::game.seed = 1;
        level.frames = 1;
        g_entities = &registry;
        g_level = &level;
    }
    void TearDown() override
    {
        drain();
        sched().destroy();
        g_entities = nullptr;
        g_level = nullptr;
        engine.timing().set_host(nullptr);
    }

    static centityscheduler& sched() { return g_entity_scheduler; }
    u32 now() const { return engine.timing().engine_time(); }

    // Runs every queued job and waits for the parallel updates.
    void drain()
    {
        while (!engine.pool().idle() || registry.ser_jobs.load() != 0)
            engine.pool().help();
    }
    // The clock moves `ms` (at most 200, the timing's frame clamp) and the
    // game half runs the scheduler's pass; its jobs are left queued.
    void game_half(u32 ms)
    {
        host.now += ms;
        engine.timing().update();
        sched().update();
    }
    void serial_half()
    {
        sched().commit();
        sched().commit_sync();
    }
    void frame(u32 ms)
    {
        game_half(ms);
        drain();
        serial_half();
    }
    // Frames until the engine time is `target`.
    void run_until(u32 target)
    {
        while (now() < target)
            frame(std::min<u32>(target - now(), 200));
    }

    clock_host host;
    entities_core registry;
    running_level level;
};

} // namespace sched_test
