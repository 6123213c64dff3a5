// What level scripts ask of a human: the forced cover (the same twice,
// another, a clear with a different or an empty cover, released by a
// scripted movement), the fire script started and stopped against what
// runs, the property bit with its triggers told only of a change, a
// grenade without a target failing at once with the running script left,
// a grenade cover reached over the given cover's links, and the weapon
// change with its permission.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/throwables/grenades/dynamite.h"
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

// The brain's target walks on from the given cover over grenade links
// (kind 8) to a grenade cover (type class 8) holding the enemy; a link of
// another kind, a cover of another class and one the enemy is out of are
// passed over; the last fit one wins.
TEST_F(human_hooks, a_grenade_cover_is_found_over_the_given_covers_links)
{
    ucover::manager* kept = ucover_manager;
    ucover::manager covers;
    ucover_manager = &covers;
    ASSERT_TRUE(covers.cover_types.push_back(ucover::cover_type{}));
    ASSERT_TRUE(covers.cover_types.push_back(ucover::cover_type{}));
    covers.cover_types[1].type = 8;
    struct place {
        float x;
        u8 type;
        u8 link_kind;
    };
    // The enemy stands at x 10; radius 255 is 10 m.
    const place places[] = {{0, 0, 0}, {10, 1, 8}, {10, 1, 1}, {10, 0, 8}, {40, 1, 8}, {12, 1, 8}};
    std::vector<u16> ids;
    for (const place& p : places) {
        ucover::cover c;
        c.position = {p.x, 0, 0, 1};
        c.cover_type_id = p.type;
        c.radius = 255;
        const gtl::weak_ptr<ucover::cover> added = covers.add_cover(c);
        ASSERT_NE(added.get(), nullptr);
        ids.push_back(added.get()->cover_id);
    }
    // The table may move as it grows: the covers are looked up once all
    // are in.
    std::vector<gtl::weak_ptr<ucover::cover>> made;
    for (u16 id : ids)
        made.push_back(covers.find(id));
    for (u32 i = 1; i < std::size(places); ++i) {
        ucover::link* step = covers.add_link(*made[0].get(), *made[i].get());
        ASSERT_NE(step, nullptr);
        step->lnk_type = places[i].link_kind;
    }
    brain->enemy_pos = {10, 0, 0};
    uskeleton::variant_t<6u> given;
    given.assign(made[0]);
    EXPECT_TRUE(brain->find_grenade_target(given));
    EXPECT_EQ(brain->grenade_target.cover().get(), made[5].get()) << "the last fit cover";

    brain->enemy_pos = {100, 0, 0};
    brain->grenade_allowed_after = 0;
    EXPECT_FALSE(brain->find_grenade_target(given)) << "none fits once the enemy left: the target goes";
    EXPECT_EQ(brain->grenade_target.cover().get(), nullptr);
    ucover_manager = kept;
}

// Without both weapons linked nothing happens; with the ranged weapon in
// the hands a change to it only queues the callback for the brain, and a
// change to the close-ranged one plays its motion in the action script.
TEST_F(human_hooks, a_weapon_change_needs_both_weapons_and_only_queues_when_the_weapon_is_in_the_hands)
{
    using charge_item = uobject_t<dynamite, 1, 25>;
    gtl::intrusive_ptr<charge_item> rifle{new charge_item}, knife{new charge_item};
    rifle->slot = 16;
    rifle->count = 1;
    rifle->parent = uobject::object_ref(body.get());
    ASSERT_TRUE(body->children.push_back(uobject::object_ref(rifle.get())));
    body->dcast_inventory_owner()->installed_inventory().switch_state(16, 0);
    ASSERT_EQ(body->active_slot(), 16u);

    ai_script& other = body->script(base_npc::motion_script);
    task().cur_scr(&other);
    body->vs_weapon_change(1, done());
    EXPECT_EQ(task().script(), &other) << "no weapon links";
    EXPECT_EQ(brain->callbacks.size(), 0u);

    body->ranged_weapon = rifle.get();
    body->close_ranged_weapon = knife.get();
    body->vs_weapon_change(1, done());
    EXPECT_EQ(task().script(), &other) << "the ranged weapon is in the hands";
    EXPECT_EQ(brain->callbacks.size(), 1u);

    body->vs_weapon_change(0, done());
    const ai_script& changing = body->script(base_npc::action_script);
    ASSERT_EQ(task().script(), &changing);
    ASSERT_EQ(changing.parts.size(), 4u);
    EXPECT_EQ(changing.parts[1].code, ai::part_set_action);
    EXPECT_STREQ(changing.parts[1]._data_0.string().c_str(), "weapon_change_2_1");
    EXPECT_EQ(changing.parts[3].code, ai::part_target_action);
    EXPECT_EQ(seen.done, 0) << "told when the motion has played";

    body->vs_allow_weapon_change(1);
    EXPECT_FALSE(body->weapon_change_disabled);
    body->vs_allow_weapon_change(0);
    EXPECT_TRUE(body->weapon_change_disabled);
    body->close_ranged_weapon = u_link();
    body->vs_allow_weapon_change(1);
    EXPECT_TRUE(body->weapon_change_disabled) << "one weapon alone never changes";
    body->children.clear();
}

} // namespace human_hook_cases
