// What level scripts ask of a human: the forced cover (the same twice,
// another, a clear with a different or an empty cover, released by a
// scripted movement), the fire script started and stopped against what
// runs, the property bit with its triggers told only of a change, and a
// grenade without a target failing at once with the running script left.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/base/npc_commands.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/player_triggers.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace human_hook_cases {

using human_body = uobject_t<net_human, 0, 25>;

struct outcomes {
    int done = 0, failed = 0;
    void on_done() { ++done; }
    void on_failed() { ++failed; }
};

struct fire_order final : vs::iaction_fire {
    gtl::weak_ptr<uobject> target_object() const override { return at; }
    u32 min_queue_size() const override { return 0; }
    u32 max_queue_size() const override { return 0; }
    u32 min_queue_interval() const override { return 0; }
    u32 max_queue_interval() const override { return 0; }
    bool ignore_ammo() const override { return false; }
    gtl::weak_ptr<uobject> at;
};

// A property trigger that notes each change it hears.
struct property_watch final : vs::itrigger_property {
    const char* property_name() const override { return "flags"; }
    void on_changed(s32 old_value, s32 new_value) override { heard.emplace_back(old_value, new_value); }
    std::vector<std::pair<s32, s32>> heard;
};

class human_hooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        body->health = 100;
        body->_construct();
        brain = body->base_brains()->is_human_brains();
        ASSERT_NE(brain, nullptr);
        for (gtl::intrusive_ptr<ucover::cover>* c : {&first, &second})
            (*c)->ground_cell = 3;
    }
    void TearDown() override { g_level = nullptr; }
    class scripted_task& task() { return *brain->scripted_task(); }
    serializable_vs_callback done() { return serializable_callback::bind<&outcomes::on_done>(&seen, 0); }
    serializable_vs_callback failed() { return serializable_callback::bind<&outcomes::on_failed>(&seen, 0); }

    level_test::manual_clock clock;
    support::frame_level level;
    outcomes seen;
    gtl::intrusive_ptr<human_body> body{new human_body};
    gtl::intrusive_ptr<ucover::cover> first{new ucover::cover}, second{new ucover::cover};
    human_brain_unit* brain = nullptr;
};

TEST_F(human_hooks, a_forced_cover_is_replaced_with_a_line_and_cleared_only_by_itself_or_nothing)
{
    support::log_capture log;
    // The brain keeps a cover it can lock: without navigation the lock
    // fails and the forced cover goes, so the field is set directly.
    brain->force_cover = first.get();
    body->force_cover(first.get(), 1, {});
    EXPECT_FALSE(log.has("!G")) << "the same cover twice says nothing";
    body->force_cover(second.get(), 1, {});
    EXPECT_TRUE(log.has("!G set VS cover[null]: NPC [] has already had one [null]"));

    brain->force_cover = first.get();
    log.clear();
    body->force_cover(second.get(), 0, {});
    EXPECT_TRUE(log.has("!G cannot clear VS cover[null]: NPC [] has different one [null]"));
    EXPECT_EQ(brain->force_cover.get(), first.get()) << "kept";
    body->force_cover({}, 0, {});
    EXPECT_EQ(brain->force_cover.get(), nullptr) << "an empty reference always clears";

    brain->force_cover = first.get();
    body->vs_check_threat(nullptr, {});
    EXPECT_EQ(brain->force_cover.get(), nullptr) << "a scripted movement releases it";
}

TEST_F(human_hooks, the_fire_script_starts_and_stops_only_against_what_runs)
{
    fire_order order;
    struct step {
        const char* what;
        int fire;
        int result;
        bool fire_script_runs;
    };
    const step steps[] = {
        {"stop while another script runs", 0, 0, false},
        {"start", 1, 1, true},
        {"start again while it runs", 1, 0, true},
        {"stop", 0, 1, false},
    };
    ai_script& other = body->script(base_npc::motion_script);
    task().cur_scr(&other);
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(body->vs_fire(&order, s.fire, 0), s.result);
        EXPECT_EQ(task().script() == &body->script(base_npc::fire_script), s.fire_script_runs);
    }
}

TEST_F(human_hooks, a_property_bit_tells_its_triggers_only_of_a_change)
{
    property_watch watch;
    ASSERT_TRUE(body->property_triggers.push_back(&watch));
    body->vs_property(nullptr, "flags", 3, 1, {}, 0);
    body->vs_property(nullptr, "flags", 3, 1, {}, 0);
    EXPECT_EQ(watch.heard, (std::vector<std::pair<s32, s32>>{{0, 8}}));
    body->vs_property(nullptr, "flags", 0xFFFFFFFFu, 5, {}, 1);
    body->vs_property(nullptr, "flags", 35, 0, {}, 0);
    EXPECT_EQ(watch.heard.back(), (std::pair<s32, s32>{13, 5})) << "added, then bit 35 mod 32 cleared";
    s32 value = -1;
    EXPECT_TRUE(body->get_property(str_shared("absent"), value));
    EXPECT_EQ(value, 0) << "reading makes a missing property with 0";
    body->property_triggers.clear();
}

TEST_F(human_hooks, a_grenade_without_a_target_fails_at_once_and_leaves_the_running_script)
{
    ai_script& other = body->script(base_npc::motion_script);
    task().cur_scr(&other);
    body->vs_throw_grenade(done(), failed(), {});
    EXPECT_EQ(seen.failed, 1);
    EXPECT_EQ(task().script(), &other);

    gtl::intrusive_ptr<human_body> foe{new human_body};
    body->vs_throw_grenade(done(), failed(), foe.get());
    EXPECT_EQ(task().script(), &body->script(base_npc::grenade_script));
    EXPECT_STREQ(task().script()->_name.c_str(), "scr_throw_grenade");
    EXPECT_EQ(seen.failed + seen.done, 1) << "nothing more before the script runs";
}

} // namespace human_hook_cases
