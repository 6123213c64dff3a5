// The frame's smaller parts without an engine: the torch lights an NPC only
// lit and with a range to divide by, the stealth job waits for the
// perception safe point, publishes a whole pair of light samples and is
// waited for or withdrawn before the player goes,
// the item in the hands hears one code for a change of the movement state,
// the worn timer device shows the script's delay or the gas mask's time,
// the way point's direction, and the player's answers to the AI and the
// inventory.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/brain/base_brain_unit.h"
#include "ai/memory/perception_world.h"
#include "core/math/constants.h"
#include "game/items/player_timer_entity.h"
#include "game/player/cplayer_movement.h"
#include "game/player/player_brain_unit.h"
#include "game/player/player_stealth.h"
#include "network/net_core.h"
#include "game/world/torchlight.h"
#include "objects/base/cplayer.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "uRender/lights/light.h"
#include "game/player/watch_double.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace player_frame_parts_cases {

namespace ps = player_state;
using torch_object = uobject_t<torchlight, 0, 25>;
using player_object = uobject_t<cplayer, 0, 25>;
using point_object = uobject_t<centity, 0, 25>;

class player_level final : public support::level_double {
public:
    uobject* player() const override { return own; }
    uobject* own = nullptr;
};

TEST(player_frame_parts, the_torch_lights_only_lit_and_with_a_range_to_divide_by)
{
    gtl::intrusive_ptr<player_object> player = new player_object;
    player->brain(std::make_unique<player_brain_unit>());
    gtl::intrusive_ptr<torch_object> torch = new torch_object;
    player->health = 1;
    torch->health = 1;
    torch->light = new urender::light;
    player->links[cplayer::torch].object = torch.get();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // No NPC asked for and none under the crosshair: the eye itself, lit
    // while the light's radius there is above 0 and the range reaches.
    const struct {
        bool on;
        float near_radius, range;
        bool want;
        const char* what;
    } cases[] = {
        {true, 0.5f, 10, true, "lit, the eye inside the cone"},
        {false, 0.5f, 10, false, "the torch is off"},
        {true, 0.5f, 0, false, "a range of 0 lights nothing"},
        {true, 0.5f, -2, false, "nor a negative range"},
        {true, 0.5f, nan, false, "nor a range that is no number"},
        {true, 0, 10, false, "no radius at the eye"},
    };
    for (const auto& c : cases) {
        torch->enable(c.on);
        bool in_cone = true;
        EXPECT_EQ(player->is_lighting(nullptr, c.near_radius, 4, c.range, in_cone), c.want) << c.what;
        EXPECT_FALSE(in_cone) << c.what;
    }
    // An NPC in the cone that the brain's visual memory has not seen is
    // not lit; nor is anything while the brain lacks a memory part.
    torch->enable(true);
    gtl::intrusive_ptr<point_object> npc = new point_object;
    npc->xform.c = player->eye_position();
    bool in_cone = true;
    EXPECT_FALSE(player->is_lighting(npc.get(), 0.5f, 4, 10, in_cone)) << "not seen";
    ASSERT_NE(player->base_brains(), nullptr);
    player->base_brains()->memory.drop(base_memory_manager::visual_part);
    EXPECT_FALSE(player->is_lighting(nullptr, 0.5f, 4, 10, in_cone)) << "a brain short of a part";
    player->links[cplayer::torch].object = nullptr;
    EXPECT_FALSE(player->is_lighting(nullptr, 0.5f, 4, 10, in_cone)) << "no torch";
}

TEST(player_frame_parts, the_stealth_job_publishes_a_whole_pair_and_is_waited_for)
{
    gtl::intrusive_ptr<player_object> player = new player_object;
    player->luminocity_alt = v3f_max;
    player->light_published(0).luminosity = 0.4f;
    player->light_published(1).luminosity = 0.7f;
    const u32 before = player->light_index.load();
    player->queue_stealth_update();
    player->queue_stealth_update();
    EXPECT_EQ(player->light_index.load(), before) << "nothing is measured before the safe point";
    perception_world::instance().flush();
    player->stealth_jobs.wait(engine.pool());
    EXPECT_NE(player->light_index.load(), before) << "the other pair was published, once for the two asks";
    EXPECT_EQ(player->light(0).luminosity, 0.0f) << "no game: no light reaches the player";
    EXPECT_EQ(player->light(1).luminosity, 0.7f) << "the second point is unset: its sample carries over";
    player->light_published(0).luminosity = 0.35f;
    player->suit_luminocity = 2;
    EXPECT_EQ(player->slow_stealth_luminocity(), 0.35f) << "the first meter's own reading, unscaled";

    // A second point: both are sampled into the next pair.
    player->luminocity_alt = {1, 2, 3};
    player->queue_stealth_update();
    perception_world::instance().flush();
    player->stealth_jobs.wait(engine.pool());
    EXPECT_EQ(player->light_index.load(), before) << "the pairs take turns";
    EXPECT_EQ(player->light(1).luminosity, 0.0f);

    // A job still waiting for the safe point or queued when the player
    // goes is withdrawn or waited for.
    player->queue_stealth_update();
    player->stealth_stop();
    EXPECT_FALSE(perception_world::instance().deferred(player->m_stealth.get()));
    player->queue_stealth_update();
    perception_world::instance().flush();
    player->stealth_stop();
    player->queue_stealth_update();
    const safe_point_job* inputs = player->m_stealth.get();
    player = nullptr;
    EXPECT_FALSE(perception_world::instance().deferred(inputs)) << "the player's end withdrew it";
}

TEST(player_frame_parts, the_item_in_the_hands_hears_one_code_for_a_change)
{
    const struct {
        u32 old_state, new_state, code;
        const char* what;
    } cases[] = {
        {ps::forward, ps::forward | ps::sprint, 0x800, "the sprint begins"},
        {ps::forward | ps::sprint | ps::jump, ps::forward, 0x800, "the sprint bit comes first"},
        {0, ps::forward, 15, "a direction"},
        {ps::forward | ps::walk, ps::forward, 15, "from walking to running"},
        {0, ps::jump, 0x40, "a jump"},
        {ps::jump, ps::fall, 0x80, "the jump turns into a fall"},
        {ps::fall, ps::soft_landing, 0x100, "a landing"},
        {ps::hard_landing, 0, 0x100, "the landing ends"},
        {0, ps::crouch, 0, "a crouch is no movement change for the item"},
        {ps::forward, ps::forward, 0, "no change"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(player_movement::active_item_code(c.old_state, c.new_state), c.code) << c.what;
}

TEST(player_frame_parts, the_way_direction_and_the_answers_to_the_ai_and_the_inventory)
{
    gtl::intrusive_ptr<player_object> player = new player_object;
    _vec3<float> direction = {1, 1, 1};
    EXPECT_FALSE(player->get_way_direction(direction)) << "no way point";
    EXPECT_EQ(direction.x, 0.0f);
    EXPECT_EQ(direction.y, 0.0f);
    EXPECT_EQ(direction.z, 0.0f);

    // The way point where the camera stands: a direction of none.
    gtl::intrusive_ptr<point_object> point = new point_object;
    const _vector eye = engine.camera().position;
    point->xform.c = {eye.x, eye.y, eye.z, 1};
    player->way_point = gtl::weak_ptr<uobject>(point.get());
    direction = {1, 1, 1};
    EXPECT_TRUE(player->get_way_direction(direction));
    EXPECT_EQ(direction.x, 0.0f);
    EXPECT_EQ(direction.y, 0.0f);
    EXPECT_EQ(direction.z, 0.0f);
    // Two metres ahead: the unit vector toward it.
    point->xform.c = {eye.x, eye.y, eye.z + 2, 1};
    EXPECT_TRUE(player->get_way_direction(direction));
    EXPECT_NEAR(direction.z, 1.0f, 1e-5f);

    // The AI and the inventory.
    EXPECT_FALSE(player->is_valid_for_ai(player.get())) << "not for itself";
    EXPECT_TRUE(player->is_valid_for_ai(point.get()));
    player_level level;
    g_level = &level;
    EXPECT_TRUE(player->need_inventory_update()) << "a copy of another peer's player";
    level.own = player.get();
    EXPECT_FALSE(player->need_inventory_update()) << "the level's own player";
    g_level = nullptr;

    // The body turns; the head keeps its angles.
    player->head_angles(0.1f, 0.2f, 0.3f);
    player->ai_set_yaw(1.5f);
    EXPECT_EQ(player->body_angles.y, 1.5f);
    EXPECT_EQ(player->head.y, 0.2f);
}

using watch_test::test_watch;

TEST(player_frame_parts, the_worn_timer_shows_the_scripts_delay_or_the_gas_masks_time)
{
    gtl::intrusive_ptr<player_object> player = new player_object;
    gtl::intrusive_ptr<uobject_t<test_watch, 0, 25>> plain = new uobject_t<test_watch, 0, 25>;
    gtl::intrusive_ptr<uobject_t<test_watch, 0, 25>> survival = new uobject_t<test_watch, 0, 25>;
    plain->health = survival->health = 1;
    player->links[cplayer::timer].object = plain.get();
    player->links[cplayer::timer_oska].object = survival.get();

    player->delay_timer = {4500, true, 1};
    player->update_timer_device(16);
    EXPECT_EQ(plain->told.seconds, 4u) << "whole seconds of the delay";
    EXPECT_EQ(plain->told.mode, u32(player_timer_entity_base::script_delay));
    EXPECT_EQ(plain->told.delta_ms, 16u);
    EXPECT_FALSE(plain->told.spend);

    player->delay_timer.on = false;
    player->spend_filters = true;
    player->update_timer_device(20);
    EXPECT_EQ(plain->told.mode, u32(player_timer_entity_base::no_gasmask)) << "no mask worn";
    EXPECT_TRUE(plain->told.spend);
    EXPECT_EQ(survival->times, 0);

    net_core::net_survival_mode(true);
    player->update_timer_device(20);
    net_core::net_survival_mode(false);
    EXPECT_EQ(survival->times, 1) << "survival mode wears the second kind";
    EXPECT_EQ(plain->times, 2);

    player->render_forward(engine.camera());
    EXPECT_EQ(plain->drawn, 1) << "the worn watch draws itself in the forward pass";
    EXPECT_EQ(survival->drawn, 0);

    plain->health = 0;
    player->update_timer_device(20);
    player->render_forward(engine.camera());
    EXPECT_EQ(plain->times, 2) << "a dead device is told nothing";
    EXPECT_EQ(plain->drawn, 1) << "nor drawn";
    EXPECT_EQ(player->timer_device(), nullptr);
}

} // namespace player_frame_parts_cases
