#pragma once
// The global engine object with its clock in the test's hand (one counter
// tick per millisecond, moved only by `let_time_pass`), and stand-ins for
// the services it calls: sound and input (which see pause and resume), the
// renderer (video playing, font reloads) and the HUD (retranslations).
// `Base` lets a test combine it with another fixture, such as a content
// root.

#include <gtest/gtest.h>

#include <vector>

#include "core/fs/package_fixture.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/default_services.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "support/null_hud.h"
#include "vEdiroz/input/input.h"

namespace engine_test {

using package_test::log_capture;

// Milliseconds since the clock's start are its counter.
struct manual_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }
    bool network_game() override { return false; }
    bool benchmark() override { return false; }
    void pause(engine_timing& timing) override { timing.set_paused(true); }
    void logical_freq(float) override {}

    u64 now = 0;
};

struct sound_double final : support::recording_sound {
    void create(usound::sound&, const str_shared&) override {}
    void pause(bool paused) override { pauses.push_back(paused); }
    std::vector<bool> pauses;
};

struct input_double final : cinput_manager_core {
    void pause(int paused) override { pauses.push_back(paused); }
    std::vector<int> pauses;
};

struct render_double final : urender::server {
    gtl::intrusive_ptr<urender::model> model_create(const str_shared&, const gtl::intrusive_ptr<vfs::ireader>&,
                                                    u32) override
    {
        return nullptr;
    }
    gtl::intrusive_ptr<urender::font> create_font(const str_shared&) override { return nullptr; }
    gtl::intrusive_ptr<urender::shader> create_shader(const char*, const char*, const char*, u32,
                                                      const char*) override
    {
        return nullptr;
    }
    bool is_video_playing() override { return video; }
    void reload_fonts() override { ++font_reloads; }

    bool video = false;
    int font_reloads = 0;
};

struct hud_double final : support::null_hud {
    void retranslate() override { ++retranslations; }
    int retranslations = 0;
};

template <class Base = ::testing::Test>
class engine_fixture_t : public Base {
protected:
    // The uptime clock starts well past 0, where no real frame ever is.
    static constexpr u32 start_uptime = 10000;

    void SetUp() override
    {
        Base::SetUp();
        clock().now = 50000;
        engine.timing().set_host(&clock());
        engine.timing().initialize();
        let_time_pass(start_uptime);
        engine.timing().update();
        g_sound = &sound;
        g_input = &input;
        g_render = &render;
        engine.storage_icon_clear();
    }
    void TearDown() override
    {
        while (!engine.pause_stack().empty())
            engine.pop_pause(engine.pause_stack().back());
        engine.pause(false);
        engine.storage_icon_clear();
        g_sound = support::default_sound;
        g_input = nullptr;
        g_render = support::default_render;
        engine.timing().set_host(nullptr);
        Base::TearDown();
    }

    static manual_clock& clock()
    {
        static manual_clock the_clock;
        return the_clock;
    }
    static void let_time_pass(u32 ms) { clock().now += ms; }
    static u32 uptime() { return engine.timing().uptime_now(); }

    sound_double sound;
    input_double input;
    render_double render;
    hud_double hud;
    log_capture log;
};

using engine_fixture = engine_fixture_t<>;

} // namespace engine_test
