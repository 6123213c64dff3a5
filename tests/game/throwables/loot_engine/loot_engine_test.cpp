// Bundles of loot, the heap zone and the objective bomb in the real engine,
// on the demo level with a few objects of the suite's own, the demo
// player's own inventory and the single-play core: the player uses the
// demo bundle (the cartridges at once, the knives with the loot event) and
// throws a bundle he carries ("heap_offset" ahead of his centre); an
// auto-delivery bundle's trigger sphere in the physics world hands its
// cartridges over to the player walking in, every 500 ms while he stays,
// and a give-once bundle once before it goes; the heap zone's real form is
// off after its level data and ignores what enters it; the bomb is armed
// for its sapper through the core's use events and blown, and a saved game
// keeps its users (one that is no player comes back empty) and the zone's
// switch. Everything waits on frames or engine time, never on wall time. No
// case reads pixels, so the frames draw the cheap picture of the check
// configuration.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/math/constants.h"
#include "core/u_core.h"
#include "demo/throwables/demo_loot.h"
#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "game/items/inventory.h"
#include "game/items/inventory_player.h"
#include "game/throwables/loot/heap.h"
#include "game/throwables/loot/heap_zone.h"
#include "game/throwables/siege_bomb.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon_ammo.h"
#include "game_data/dagger_demo.h"
#include "game_data/throwable_writer.h"
#include "game_data/weapon_data_writer.h"
#include "level/entity_list_writer.h"
#include "level/level_writer.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/clsid.h"
#include "physics/forms/cform.h"
#include "support/demo_engine.h"
#include "support/demo_player.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace loot_engine_cases {

using object_ref = uobject::object_ref;

constexpr const char* auto_name = "e2e_auto_heap";
constexpr const char* once_name = "e2e_once_heap";
constexpr const char* sticky_name = "e2e_sticky_heap";
constexpr const char* carried_name = "e2e_carried_heap";
constexpr const char* shells_name = "e2e_shells_heap";
constexpr const char* zone_name = "e2e_heap_zone";
constexpr const char* bomb_name = "e2e_bomb";
constexpr const char* saved_bomb_name = "e2e_saved_bomb";
constexpr u32 auto_period_ms = 500;
constexpr u32 auto_cartridges = 5000;
// Where the suite's objects stand: an empty stretch of the demo hall.
constexpr float auto_at[3] = {10, 0, -2};
constexpr float once_at[3] = {10, 0, 2};
constexpr float zone_at[3] = {14, 0, 2};
constexpr float bomb_at[3] = {12, 0, -6};
constexpr float saved_bomb_at[3] = {14, 0, -6};
constexpr float sticky_at[3] = {-5, 0, -4};
// The trigger spheres: 1 m about a point 1 m above the bundle.
constexpr float trigger_sphere[4] = {0, 1, 0, 1};

vfx::entity_fields bundle(u16 id, const char* name, const float (&at)[3], const vfx::heap_level_record& level)
{
    vfx::heap_entity_record record;
    record.id = id;
    record.name = name;
    record.static_id = u16(vfx::demo_heap_static_id);
    for (u32 axis = 0; axis < 3; ++axis)
        record.position[axis] = at[axis];
    record.heap = level;
    vfx::entity_fields fields = vfx::heap_entity(record);
    // The demo knife's model: a small body of its own to fly with.
    fields.object.visual = vfx::demo_knife_model;
    fields.entity.physics_flags = 0x01;
    return fields;
}

// The cartridges of the demo rifle (the demo box's record) as a bundle's
// ammunition child.
vfx::entity_fields cartridges_of(u16 id, u16 bundle_id, const float (&at)[3])
{
    vfx::entity_fields ammo = vfx::ammo_entity(id, "e2e_heap_ammo_" + std::to_string(id), at, {.box_value = 0});
    ammo.spawn.parent_id = bundle_id;
    return ammo;
}

// The shells of the demo rifle's under-barrel shotgun.
vfx::entity_fields shells_of(u16 id, u16 bundle_id, const float (&at)[3])
{
    vfx::entity_fields ammo =
        vfx::ammo_entity(id, "e2e_heap_shells", at, {.box_value = 0}, vfx::demo_shells_static_id);
    ammo.spawn.parent_id = bundle_id;
    return ammo;
}

vfx::heap_level_record auto_level(u8 type)
{
    vfx::heap_level_record level;
    level.ammo_loaded = auto_cartridges;
    level.heap_type = type;
    level.auto_delivery_timer = auto_period_ms;
    level.active_on_level = true;
    for (u32 i = 0; i < 4; ++i)
        level.sphere[i] = trigger_sphere[i];
    return level;
}

std::vector<vfx::entity_fields> suite_entities()
{
    vfx::heap_level_record sticky;
    sticky.counts[loot_info::sdynamite] = 2;
    vfx::heap_level_record carried;
    carried.ammo_loaded = auto_cartridges;
    vfx::restrictor_fields zone;
    zone.shapes = {vfx::restrictor_shape{.type = 0, .center = {0, 1, 0}, .radius = 1.5f}};
    vfx::entity_fields heap_zone = vfx::zone_entity(988, zone_name, zone_at, zone, 0);
    heap_zone.spawn.class_id = CLSID_HEAP_ZONE;
    vfx::entity_fields bomb = vfx::gameplay_entity(989, bomb_name, "", bomb_at, {}, "siege_bomb");
    vfx::entity_fields saved_bomb = vfx::gameplay_entity(906, saved_bomb_name, "", saved_bomb_at, {}, "siege_bomb");
    return {bundle(983, auto_name, auto_at, auto_level(heap::type_auto)),
            cartridges_of(984, 983, auto_at),
            bundle(985, once_name, once_at, auto_level(heap::type_give_once)),
            cartridges_of(986, 985, once_at),
            bundle(987, sticky_name, sticky_at, sticky),
            bundle(907, carried_name, sticky_at, carried),
            cartridges_of(908, 907, sticky_at),
            bundle(909, shells_name, sticky_at, carried),
            shells_of(905, 909, sticky_at),
            heap_zone,
            bomb,
            saved_bomb};
}

bool write_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::chunk_file records;
    records.chunk(vfx::static_data_chunk_id(CLSID_HEAP_ZONE, CLSID_HEAP_ZONE, 0),
                  vfx::static_data_record({.caption = "HEAP_ZONE"}));
    records.chunk(vfx::static_data_chunk_id(CLSID_SIEGE_BOMB, CLSID_SIEGE_BOMB, 0),
                  vfx::siege_bomb_static_data(vfx::siege_bomb_record{}));
    return support::write_demo_tree(tree) && vfx::write_demo_level(tree, suite_entities()) &&
           support::pack_demo_tree_with_records(root, records) && support::write_check_config(root);
}

uobject* named(const char* name) { return g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr; }

heap* bundle_named(const char* name)
{
    uobject* found = named(name);
    return found ? found->dcast_heap() : nullptr;
}

siege_bomb* bomb_named(const char* name)
{
    uobject* found = named(name);
    return found ? found->dcast_siege_bomb() : nullptr;
}

u32 now() { return engine.timing().engine_time(); }

// What a bomb's triggers hear, in order.
class heard_bomb final : public vs::itrigger_use_bomb {
public:
    void begin(const object_ref& user, int armed) override { note("begin", user, armed); }
    void end(const object_ref& user, int armed) override { note("end", user, armed); }
    void can_use(const object_ref& user, int armed) override { note("can_use", user, armed); }
    void cant_use(const object_ref& user, int armed) override { note("cant_use", user, armed); }
    void armed(const object_ref& user, int armed) override { note("armed", user, armed); }
    void destroyed(const object_ref& user, int flag) override { note("destroyed", user, flag); }
    bool get_active(const object_ref&, int, u32) override { return true; }
    bool get_reload() const override { return false; }
    str_shared get_action() const override { return str_shared(); }
    void turn(int, u8) override {}

    struct call {
        std::string name;
        const uobject* user;
        int armed;
        bool operator==(const call&) const = default;
    };
    std::vector<call> heard;

private:
    void note(const char* name, const object_ref& user, int armed) { heard.push_back({name, user.get(), armed}); }
};

class loot_engine : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        if (!support::level_running()) {
            ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start";
        }
        ASSERT_TRUE(support::demo_player_with_inventory(player, items)) << "the demo level or its player";
    }

    // The demo rifle and the demo box, emptied, in the player's inventory:
    // the rifle's cartridges are what the bundles' ammunition children
    // name, and the box takes them.
    weapon_ammo* carry_rifle_and_empty_box()
    {
        uobject* rifle = named("demo_ak74");
        uobject* box_object = named("demo_ammo");
        weapon_ammo* box = box_object ? box_object->dcast_weapon_ammo() : nullptr;
        if (!rifle || !box)
            return nullptr;
        items->take_task(rifle->dcast_inventory_item());
        items->take_task(box);
        if (!support::frames_until([&] { return box_object->parent.get() == static_cast<uobject*>(player); }, 200))
            return nullptr;
        box->box_curr(0);
        return box;
    }

    // The player at `at` (lifted a little) facing +x.
    void place_player(float x, float z)
    {
        _matrix facing = m4f_identity;
        facing.i = {0, 0, -1, 0};
        facing.k = {1, 0, 0, 0};
        facing.c = {x, 0.05f, z, 1};
        player->force_transform(facing, 0);
        player->head_angles(0, float(M_PI) / 2, 0);
    }

    // The player walks forward by its command word until `done`. In frames
    // of 33 ms: the walk is a motion over engine time, which frames of wall
    // time would wait out whatever they cost.
    template <class Done>
    bool walk_until(Done done, int limit)
    {
        support::slowed_time slow(0.5f);
        const support::fixed_frame_time steps(33);
        player->state_target = player_state::forward | player_state::walk;
        const bool reached = support::frames_until(
            [&] {
                g_entity_scheduler.run_once(centityscheduler::object_ref(player));
                return done();
            },
            limit);
        player->state_target = 0;
        return reached;
    }

    cplayer* player = nullptr;
    inventory* items = nullptr;
};

// ---- the demo bundle ----------------------------------------------------------------------

TEST_F(loot_engine, the_demo_bundle_gives_its_cartridges_at_once_and_its_knives_with_the_loot_event)
{
    heap* demo = bundle_named("demo_heap");
    ASSERT_NE(demo, nullptr);
    weapon_ammo* box = carry_rifle_and_empty_box();
    ASSERT_NE(box, nullptr) << "the rifle and the box in the player's inventory";
    const u32 knives = demo->count_of(loot_info::knife);
    ASSERT_EQ(knives, 2u);
    ASSERT_EQ(demo->ammo_loaded, vfx::demo_heap_cartridges);
    // One knife carried: the slot (three at most) has room for both.
    ASSERT_TRUE(support::frames_until([&] { return items->get_item(eslot::knife, 0) != nullptr; }, 200));
    inventory_item* stack = items->get_item(eslot::knife, 0);
    stack->units(1);

    // The box's room counts the rounds loaded in the carried weapons.
    const u32 room = items->how_much(box, 1, 0, 0, nullptr).amount;
    ASSERT_NE(room, 0u);
    const u32 taken = std::min(room, vfx::demo_heap_cartridges);
    unet->send_use(object_ref(player), object_ref(demo), net_core::use_begin, 0);
    ASSERT_TRUE(support::frames_until([&] { return box->box_curr() != 0; }, 200)) << "no cartridges came";
    EXPECT_EQ(u32(box->box_curr()), taken) << "as many as the box has room for";
    EXPECT_EQ(demo->ammo_loaded, vfx::demo_heap_cartridges - taken) << "the rest stays in the bundle";
    ASSERT_TRUE(support::frames_until([&] { return demo->count_of(loot_info::knife) != knives; }, 200))
        << "the loot event was never applied";
    EXPECT_EQ(demo->count_of(loot_info::knife), 0u) << "both knives went with the loot event";
    EXPECT_TRUE(support::frames_until([&] { return stack->units() == 3; }, 400))
        << "the copies come with the level's serial cloning and join the carried knives";
    EXPECT_EQ(items->get_item(eslot::knife, 0), stack) << "no second knife item";
    EXPECT_NE(named("demo_heap"), nullptr) << "the bundle stays until a use finds it empty";
    EXPECT_FALSE(demo->can_use()) << "lying, it has no owner to use it from";
    EXPECT_GE(demo->use_time, now()) << "a second's pause after a use";
}

TEST_F(loot_engine, a_bundle_of_only_sticky_dynamite_goes_at_its_first_use)
{
    heap* sticky = bundle_named(sticky_name);
    ASSERT_NE(sticky, nullptr);
    EXPECT_EQ(sticky->count_of(loot_info::sdynamite), 2u);
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(sticky));
    unet->send_use(object_ref(player), object_ref(sticky), net_core::use_begin, 0);
    EXPECT_TRUE(support::frames_until([&] { return !alive.get(); }, 200)) << "it stayed";
}

TEST_F(loot_engine, the_shells_of_a_carried_rifles_under_barrel_shotgun_alone_are_not_taken)
{
    heap* shells_heap = bundle_named(shells_name);
    uobject* rifle = named("demo_noobgun_rifle");
    uobject* shells_object = named("demo_shells");
    weapon_ammo* shells = shells_object ? shells_object->dcast_weapon_ammo() : nullptr;
    ASSERT_TRUE(shells_heap && rifle && shells);
    weapon_magazined* firearm = rifle->dcast_weapon_magazined();
    ASSERT_NE(firearm, nullptr);
    items->take_task(rifle->dcast_inventory_item());
    items->take_task(shells);
    ASSERT_TRUE(support::frames_until(
        [&] {
            return shells_object->parent.get() == static_cast<uobject*>(player) &&
                   firearm->addon_ammo_sdata_key() == vfx::demo_shells_static_id;
        },
        2000))
        << "the carried rifle shows no under-barrel shotgun";
    EXPECT_NE(firearm->ammo_sdata_key(), vfx::demo_shells_static_id) << "the rifle itself fires other cartridges";
    shells->box_curr(0);
    ASSERT_NE(shells_heap->ammo_loaded, 0u);
    inventory_item* found[4];
    EXPECT_FALSE(static_cast<inventory_player*>(items)->find_ammo(shells_heap, found))
        << "ammunition for an add-on magazine only: no main magazine takes it";
    EXPECT_FALSE(items->can_process_heap(shells_heap));
}

// ---- the throw ----------------------------------------------------------------------------

TEST_F(loot_engine, a_carried_bundle_cannot_be_used_for_a_second_after_a_use_and_thrown_leaves_ahead_of_the_player)
{
    heap* carried = bundle_named(carried_name);
    ASSERT_NE(carried, nullptr);
    weapon_ammo* box = carry_rifle_and_empty_box();
    ASSERT_NE(box, nullptr);
    items->take_task(carried);
    ASSERT_TRUE(support::frames_until([&] { return carried->parent.get() == static_cast<uobject*>(player); }, 200))
        << "the player does not carry the bundle";
    place_player(-8, 4);
    support::frames(5);

    // A use of the carried bundle: its cartridges, then a second's pause.
    // In frames of 33 ms: the pause, the throw's motion and the flight are
    // engine time, which frames of wall time would wait out.
    EXPECT_TRUE(carried->can_use());
    support::slowed_time slow(0.5f);
    const support::fixed_frame_time steps(33);
    unet->send_use(object_ref(player), object_ref(carried), net_core::use_begin, 0);
    ASSERT_TRUE(support::frames_until([&] { return box->box_curr() != 0; }, 200)) << "no cartridges came";
    const u32 used_at = now();
    EXPECT_FALSE(carried->can_use()) << "just used";
    ASSERT_TRUE(support::frames_until([&] { return carried->can_use(); }, 2000)) << "never usable again";
    EXPECT_GE(now() - used_at, heap::use_pause_ms - 1) << "usable again only after its second";

    // Activated: its motion ("anim_heap") plays, and its end throws it
    // through the throw event from the player's centre "heap_offset" ahead
    // along his forward row (the bundle's own once it hangs at an attach
    // point of his), as the pose stood at that end.
    ASSERT_TRUE(carried->activate());
    EXPECT_EQ(carried->current_state(), heap::e_active);
    EXPECT_FALSE(carried->can_use()) << "the player's heap timer runs (\"delay_drop\")";
    const float ahead = carried->record().heap_offset;
    _vector centre = {}, forward = {};
    ASSERT_TRUE(support::frames_until(
        [&] {
            if (carried->parent.get() == nullptr)
                return true;
            const uobject* from = carried->bone_attached() ? static_cast<uobject*>(carried) : player;
            centre = from->center();
            forward = from->xform.k;
            return false;
        },
        200))
        << "never thrown";
    EXPECT_EQ(carried->current_state(), heap::e_idle);
    EXPECT_NEAR(carried->throw_matrix.c.x, centre.x + ahead * forward.x, 1e-3f);
    EXPECT_NEAR(carried->throw_matrix.c.y, centre.y + ahead * forward.y, 1e-3f);
    EXPECT_NEAR(carried->throw_matrix.c.z, centre.z + ahead * forward.z, 1e-3f);
    EXPECT_NEAR(carried->throw_matrix.k.x, forward.x, 1e-3f) << "the rotation came back from the angles";
    EXPECT_NEAR(carried->throw_matrix.k.z, forward.z, 1e-3f);
    EXPECT_EQ(carried->missile_state(), missile_weapon::ms_flying);
    EXPECT_TRUE(carried->object_flags.load() & object_flag::net_relevant) << "the network throw's flag";
    ASSERT_TRUE(support::frames_until([&] { return carried->missile_state() == missile_weapon::ms_rest; }, 2000))
        << "never landed";
    EXPECT_TRUE(carried->entity_flags & entity_flag::collision_form) << "an ordinary bundle keeps its form";
}

// ---- auto bundles -------------------------------------------------------------------------

TEST_F(loot_engine, an_auto_bundle_gives_every_period_to_the_player_walking_into_its_sphere)
{
    heap* automatic = bundle_named(auto_name);
    ASSERT_NE(automatic, nullptr);
    // "active_on_level": the activation 64 ms after the level data.
    ASSERT_TRUE(support::frames_until([&] { return bool(automatic->trigger_form); }, 2000)) << "never activated";
    EXPECT_FALSE(automatic->entity_flags & entity_flag::collision_form) << "an auto bundle has no form";
    EXPECT_FALSE(automatic->object_flags.load() & object_flag::collidable) << "nor collisions";
    weapon_ammo* box = carry_rifle_and_empty_box();
    ASSERT_NE(box, nullptr);
    // Its first delivery, 299 ms after the activation, found nobody inside:
    // it gives nothing more until activated again.
    place_player(auto_at[0] - 2.5f, auto_at[2]);
    support::frames(3);
    EXPECT_EQ(automatic->touching_count(), 0u);
    ASSERT_TRUE(walk_until([&] { return automatic->touching_count() != 0; }, 600))
        << "the sphere never reported the player (at x " << player->xform.c.x << ")";
    support::slowed_time slow(0.5f);
    // In frames of 33 ms: the periods are engine time, which frames of wall
    // time would wait out whatever they cost.
    const support::fixed_frame_time steps(33);
    const u32 entered = now();
    ASSERT_TRUE(support::frames_until([&] { return now() - entered > 2 * auto_period_ms; }, 2000));
    EXPECT_EQ(box->box_curr(), 0) << "a stopped delivery gave";
    automatic->activate_auto_heap(1);

    // Each delivery fills the box; emptied after each, the next one shows.
    // A delivery shows at the end of a frame: the times are exact to the
    // longest step a frame took.
    std::vector<u32> gifts;
    u32 last = now(), longest_step = 0;
    const bool three = support::frames_until(
        [&] {
            longest_step = std::max(longest_step, now() - last);
            last = now();
            if (box->box_curr() != 0) {
                gifts.push_back(now());
                box->box_curr(0);
            }
            return gifts.size() == 3;
        },
        2000);
    ASSERT_TRUE(three) << gifts.size() << " deliveries; inside: " << automatic->touching_count();
    for (u32 i = 1; i < gifts.size(); ++i) {
        EXPECT_GE(gifts[i] - gifts[i - 1] + longest_step, auto_period_ms) << "delivery " << i;
        EXPECT_LT(gifts[i] - gifts[i - 1], 2 * auto_period_ms + longest_step) << "delivery " << i;
    }
    EXPECT_LT(automatic->ammo_loaded, auto_cartridges);
    EXPECT_NE(named(auto_name), nullptr) << "an auto bundle stays";

    // Switched off: no trigger, no more deliveries.
    automatic->activate_auto_heap(0);
    EXPECT_FALSE(automatic->trigger_form);
    const u32 off_at = now();
    box->box_curr(0);
    ASSERT_TRUE(support::frames_until([&] { return now() - off_at > 2 * auto_period_ms; }, 2000));
    EXPECT_EQ(box->box_curr(), 0) << "a delivery after the switch-off";
}

TEST_F(loot_engine, a_give_once_bundle_gives_once_to_the_player_walking_in_and_goes)
{
    heap* once = bundle_named(once_name);
    ASSERT_NE(once, nullptr);
    EXPECT_FALSE(once->trigger_form) << "a give-once bundle waits for its readiness";
    once->ready_for_something(1);
    ASSERT_TRUE(support::frames_until([&] { return bool(once->trigger_form); }, 2000)) << "never activated";
    weapon_ammo* box = carry_rifle_and_empty_box();
    ASSERT_NE(box, nullptr);
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(once));
    place_player(once_at[0] - 2.5f, once_at[2]);
    support::frames(3);
    ASSERT_TRUE(walk_until([&] { return !alive.get(); }, 600))
        << "the bundle never went (player at x " << player->xform.c.x << ", box " << box->box_curr() << ")";
    EXPECT_GT(box->box_curr(), 0) << "it gave once";
}

// ---- the heap zone ------------------------------------------------------------------------

TEST_F(loot_engine, the_heap_zones_form_is_off_after_its_level_data_and_on_when_switched)
{
    uobject* found = named(zone_name);
    heap_zone* zone = found ? found->dcast_heap_zone() : nullptr;
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(zone->cform) << "the zone has its form";
    EXPECT_FALSE(zone->active());
    EXPECT_FALSE(zone->cform->is_active()) << "off after the level data";
    zone->activate_heap(1);
    EXPECT_TRUE(zone->active());
    EXPECT_TRUE(zone->cform->is_active());
    // Walked through, it keeps no list and tells nobody.
    place_player(zone_at[0] - 2.5f, zone_at[2]);
    support::frames(3);
    EXPECT_TRUE(walk_until([&] { return player->xform.c.x > zone_at[0]; }, 600));
    EXPECT_TRUE(zone->touching.empty());
}

// ---- the objective bomb -------------------------------------------------------------------

TEST_F(loot_engine, a_bomb_armed_for_its_sapper_goes_4_then_1_and_blows_on_request)
{
    siege_bomb* bomb = bomb_named(bomb_name);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_disarmed);
    heard_bomb heard;
    ASSERT_TRUE(bomb->listeners.push_back(&heard));
    // The player uses it through the core's use event; the statue stands
    // in for a second user.
    uobject* other = named("demo_statue");
    ASSERT_NE(other, nullptr);
    unet->send_use(object_ref(player), object_ref(bomb), net_core::use_begin, 0);
    ASSERT_TRUE(support::frames_until([&] { return bomb->sappers.size() == 1; }, 200)) << "the use never came";
    bomb->use_begin(object_ref(other));
    ASSERT_EQ(bomb->sappers.size(), 2u);
    heard.heard.clear();

    bomb->vs_switch_armed(object_ref(player));
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_switch_requested);
    ASSERT_TRUE(support::frames_until([&] { return bomb->bomb_state == siege_bomb::state_armed; }, 200))
        << "the arm event never came: state " << int(bomb->bomb_state);
    EXPECT_EQ(bomb->destroyer, 0) << "the level's player";
    EXPECT_TRUE(bomb->sappers.empty());
    EXPECT_EQ(heard.heard, (std::vector<heard_bomb::call>{{"end", other, 0},
                                                          {"cant_use", other, 0},
                                                          {"end", player, 0},
                                                          {"armed", player, 1}}));
    heard.heard.clear();
    bomb->vs_destroy();
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_explosion_requested);
    ASSERT_TRUE(support::frames_until([&] { return bomb->bomb_state == siege_bomb::state_exploded; }, 200))
        << "the explosion event never came";
    ASSERT_FALSE(heard.heard.empty());
    EXPECT_EQ(heard.heard.back(), (heard_bomb::call{"destroyed", player, 1}));
    str_shared action, caption;
    bomb->use_action(player, action, caption);
    EXPECT_FALSE(bomb->triggered_use(player, 0)) << "blown, it refuses every use";
    bomb->listeners.clear();
}

// Last: it loads a saved game, which makes the level's objects anew.
TEST_F(loot_engine, a_saved_game_keeps_the_bombs_users_and_the_zones_switch)
{
    siege_bomb* bomb = bomb_named(saved_bomb_name);
    ASSERT_NE(bomb, nullptr);
    uobject* other = named("demo_statue");
    ASSERT_NE(other, nullptr);
    bomb->use_begin(object_ref(player));
    bomb->use_begin(object_ref(other));
    bomb->destroyer = 0;
    bomb->bomb_state = siege_bomb::state_armed;
    uobject* found = named(zone_name);
    heap_zone* zone = found ? found->dcast_heap_zone() : nullptr;
    ASSERT_NE(zone, nullptr);
    zone->activate_heap(1);

    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));
    console()->execute("gamesave loot");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_loot";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    console()->execute("gameload loot");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";

    siege_bomb* loaded = bomb_named(saved_bomb_name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->bomb_state, siege_bomb::state_armed);
    EXPECT_EQ(loaded->destroyer, 0);
    ASSERT_EQ(loaded->sappers.size(), 2u) << "the count is kept";
    EXPECT_EQ(loaded->sappers[0].get(), g_level->player()) << "the player comes back";
    EXPECT_EQ(loaded->sappers[1].get(), nullptr) << "a user that is no player comes back empty";
    found = named(zone_name);
    zone = found ? found->dcast_heap_zone() : nullptr;
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->active()) << "\"_active\"";
    ASSERT_TRUE(zone->cform);
    EXPECT_TRUE(zone->cform->is_active());
}

} // namespace loot_engine_cases
