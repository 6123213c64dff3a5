// The demo level's weapon in the real engine: the class registry makes it
// from its record, its world and view models are skeletal models of the
// mesh server, the level data hides the world model's attachment points and enters the
// hidden state, the level and saved-game data load back byte for byte,
// showing and hiding go through plain state switches, a release by a
// living player builds no physics shell unless the weapon is thrown (so a
// dropped item stays where it is put), and the items lying loose in the
// level rest on the floor.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_brain_unit.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "game/cameras/ccamera_base.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/weapons/magazined/magazined_fire_control.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon_hud_item.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "physics/world/ray_front.h"
#include "support/demo_engine.h"
#include "support/demo_weapon.h"
#include "support/engine_frames.h"
#include "support/level_doubles.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "game_data/weapon_data_writer.h"
#include "level/level_writer.h"

namespace weapon_level_test {

// A living player: the body's health is above 0.
class test_player final : public cplayer {
public:
    test_player() { health = 100; }
};

u16 locator(const urender::model& model, const std::string& name)
{
    uskeleton::skeleton* control = const_cast<urender::model&>(model).control();
    return control->model->skeleton->attp_id(str_shared(name.c_str()));
}

u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

class weapon_level : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    void SetUp() override
    {
        gun = support::demo_level_weapon();
        ASSERT_NE(gun, nullptr) << "the demo level runs with its weapon";
    }

    vfx::bytes level_data() const
    {
        return vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_dynamic(out); });
    }
    vfx::bytes active_data() const
    {
        return vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_active(out); });
    }

    weapon* gun = nullptr;
};

// Whether two boxes share more than a millimetre on every axis.
bool boxes_meet(const _aabb3& a, const _aabb3& b)
{
    constexpr float slack = 1e-3f;
    return a.min.x + slack < b.max.x && b.min.x + slack < a.max.x && a.min.y + slack < b.max.y &&
           b.min.y + slack < a.max.y && a.min.z + slack < b.max.z && b.min.z + slack < a.max.z;
}

// Every item lying loose in the demo level lies on what is under it: the
// lowest point of its model's box, where the level placed it, is not below
// the first surface that a ray down from the box's top meets (the floor, a
// crate), its own form left out; and no two such boxes lie in one another.
// A firearm placed at the floor's height stood two thirds in the floor, and
// two writers put their firearms on one spot.
TEST_F(weapon_level, the_items_lying_loose_rest_on_what_is_under_them)
{
    std::vector<gtl::weak_ptr<uobject>> loose;
    g_entities->e_walk(0, [&](uobject* object) {
        if (object && !object->parent.get() && object->dcast_inventory_item())
            loose.push_back(gtl::weak_ptr<uobject>(object));
        return true;
    });
    std::vector<std::pair<const uobject*, _aabb3>> drawn;
    for (const gtl::weak_ptr<uobject>& ref : loose) {
        uobject* item = ref.get();
        _aabb3 local, box;
        if (!item || !item->model_bounding_box(local) || !item->spatial_bounding_box(box))
            continue;
        for (const auto& [other, other_box] : drawn)
            EXPECT_FALSE(boxes_meet(box, other_box))
                << item->name().c_str() << " lies in " << other->name().c_str();
        drawn.emplace_back(item, box);
        uspatial::ray_defs down;
        down.origin = {(box.min.x + box.max.x) / 2, box.max.y + 0.01f, (box.min.z + box.max.z) / 2};
        down.dir = {0, -1, 0};
        down.range = 10;
        down.options = uspatial::ray_defs::option_static_forms | uspatial::ray_defs::option_dynamic_forms;
        uspatial::rq_result hit;
        ASSERT_TRUE(uspatial::ray_pick(down, nullptr, hit, ref)) << item->name().c_str() << ": nothing under it";
        const float floor = down.origin.y - hit.distance;
        EXPECT_GE(box.min.y, floor - 1e-3f)
            << item->name().c_str() << " at (" << item->xform.c.x << ", " << item->xform.c.y << ", "
            << item->xform.c.z << "): its model reaches " << floor - box.min.y << " m into what is under it";
    }
    EXPECT_GE(drawn.size(), 20u) << "the level's firearms lie loose, drawn by their model";
}

// The level writer's rest: a lying firearm's origin goes up from its spot
// by as far as its model, turned by the pose, reaches below the origin; a
// held one and an object of another model stay where they are.
TEST(rest_on_floor, lifts_a_lying_item_by_its_turned_models_reach_below_it)
{
    const vfx::render_model_file mesh = vfx::demo_weapon_mesh();
    struct turned {
        const char* how;
        float axes[3][3];
        float lift;
    };
    const turned cases[] = {{"flat", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, -mesh.box_min[1]},
                            {"upside down", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, mesh.box_max[1]},
                            {"its z down", {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, mesh.box_max[2]}};
    const float spot[3] = {1, 2, 3};
    for (const turned& c : cases) {
        std::vector<vfx::entity_fields> entities = {vfx::firearm_entity(1, "lying", "WEAPON_AK_74", spot),
                                                    vfx::firearm_entity(2, "held", "WEAPON_AK_74", spot),
                                                    vfx::gameplay_entity(3, "crate", "demo_crate", spot, {})};
        entities[1].spawn.parent_id = 1;
        for (vfx::entity_fields& entity : entities)
            for (int axis = 0; axis < 3; ++axis)
                std::copy(std::begin(c.axes[axis]), std::end(c.axes[axis]), entity.object.pose[axis]);
        vfx::rest_on_floor(entities);
        EXPECT_NEAR(entities[0].object.pose[3][1], spot[1] + c.lift, 1e-5f) << c.how;
        EXPECT_EQ(entities[1].object.pose[3][1], spot[1]) << c.how << ": held";
        EXPECT_EQ(entities[2].object.pose[3][1], spot[1]) << c.how << ": another model";
    }
    EXPECT_NEAR(-mesh.box_min[1], 0.14f, 1e-5f) << "flat, the rifle stands on its magazine's foot";
}

TEST_F(weapon_level, made_from_its_record_with_skeletal_models_and_points_hidden)
{
    ASSERT_TRUE(gun->model);
    ASSERT_NE(gun->model->control(), nullptr) << "a skeletal world model";
    EXPECT_EQ(gun->current_state(), 14) << "the level data hides the weapon";
    EXPECT_EQ(gun->attach_flags(), 0x3u);
    EXPECT_EQ(gun->slot, 2u);
    EXPECT_EQ(gun->flags0, 0x04);
    uskeleton::skeleton* world = gun->model->control();
    for (const std::string& point : vfx::weapon_world_points()) {
        const u16 id = locator(*gun->model, point);
        ASSERT_NE(id, 0xFFFF) << point;
        EXPECT_FALSE(world->attp_visible(id)) << point;
    }
    EXPECT_TRUE(world->attp_visible(locator(*gun->model, "fire"))) << "not an attachment point";
    EXPECT_NE(gun->fire_bone, 0xFFFF) << "the shooting part's fire locator";

    ASSERT_TRUE(gun->weapon_record().hud_model);
    // Hidden, it wants no view model: the record's one view model is left
    // for the weapon of its kind in the hands. Wanted, the attachment
    // points' update makes it.
    EXPECT_EQ(gun->view_model(), nullptr) << "hidden: no view model taken";
    gun->hud_mode(true);
    gun->update_visibility();
    weapon_hud_item* view = gun->view_model();
    ASSERT_NE(view, nullptr) << "made once wanted";
    ASSERT_NE(view->hud_model->control(), nullptr) << "a skeletal view model";
    EXPECT_NE(view->params->fire_bone, 0xFFFF);
    for (u16 part : view->params->parts) {
        ASSERT_NE(part, 0xFFFF);
        EXPECT_FALSE(view->hud_model->control()->attp_visible(part));
    }
    gun->hud_mode(false);
}

TEST_F(weapon_level, level_and_saved_game_data_load_back_byte_for_byte)
{
    EXPECT_EQ(gun->dlc_model_name(), str_shared("demo_weapon")) << "the object's model name, as it loads";
    gun->ignore_difficulty = true;
    gun->_was_aiming = true;
    const vfx::bytes level = level_data(), active = active_data();
    gun->ignore_difficulty = false;
    gun->_was_aiming = false;
    gun->activate();
    {
        u_archive_ptr in = reader_of(level);
        gun->load_dynamic(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    EXPECT_EQ(gun->current_state(), 14) << "whatever the state was";
    EXPECT_EQ(gun->sounds.size(), 19u);
    EXPECT_EQ(gun->left_hand_slot, 255u) << "no slot, then the hidden state's none";
    {
        u_archive_ptr in = reader_of(active);
        gun->load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    EXPECT_TRUE(gun->_was_aiming);
    EXPECT_TRUE(gun->ignore_difficulty);
    EXPECT_EQ(level_data(), level);
    EXPECT_EQ(active_data(), active);
}

TEST_F(weapon_level, showing_and_hiding_are_plain_switches)
{
    EXPECT_TRUE(gun->activate());
    EXPECT_EQ(gun->current_state(), 12);
    EXPECT_EQ(gun->left_hand_slot, 255u);
    EXPECT_EQ(gun->track_queue_id, 0xFFFF);
    gun->aim_latch = 1;
    gun->deactivate();
    EXPECT_EQ(gun->current_state(), 13);
    EXPECT_EQ(gun->aim_latch, 0);

    gun->do_state_switch(14, 1);
    gun->aim_latch = 1;
    gun->deactivate();
    EXPECT_EQ(gun->current_state(), 14);
    EXPECT_EQ(gun->aim_latch, 1) << "already hidden: nothing changes";

    gun->do_state_switch(60, 1);
    gun->deactivate();
    EXPECT_EQ(gun->current_state(), 62);
}

TEST_F(weapon_level, a_living_player_releases_without_a_shell_unless_thrown)
{
    gtl::intrusive_ptr<test_player> player(new test_player);
    const uobject::object_ref holder(player.get());
    for (bool thrown : {false, true}) {
        gun->destroy_physics_shell();
        gun->entity_flags = thrown ? gun->entity_flags | entity_flag::shell_option3
                                   : gun->entity_flags & ~entity_flag::shell_option3;
        gun->entity_flags &= ~entity_flag::no_runtime_shell;
        gun->parent = holder;
        gun->activated = 0;
        gun->on_before_independent(holder, parent_context{});
        EXPECT_EQ(gun->physics_shell != nullptr, thrown) << thrown;
        EXPECT_EQ(gun->entity_flags & entity_flag::no_runtime_shell, 0u) << "the flag is put back";
        EXPECT_EQ(gun->activated, 1);
        EXPECT_FALSE(gun->unloading_on_drop);
        gun->parent.reset();
    }
    gun->destroy_physics_shell();
    gun->on_before_independent(uobject::object_ref(), parent_context{});
    EXPECT_NE(gun->physics_shell, nullptr) << "released by no holder: the entity may build one";
    gun->destroy_physics_shell();
}

// A weapon's attachments are inventory-item children: the entity's mark
// of such a parent does not stay, the weapon keeps its own use marking.
TEST_F(weapon_level, an_item_child_leaves_the_use_marking_as_the_weapon_had_it)
{
    constexpr u64 use_blink = uobject_effect::use_blink, blink_off = uobject_effect::blink_off;
    constexpr u64 dao_blink = uobject_effect::dao_blink;
    struct row {
        u64 before;
        bool blink_off_after, dao_blink_after;
    } rows[] = {
        {use_blink, false, true},
        {0, false, false},
        {use_blink | blink_off, true, false},
        {blink_off | dao_blink, true, false},
    };
    gtl::intrusive_ptr<inventory_item_object> item(new inventory_item_object);
    const u64 saved = gun->render_word0.load();
    for (const row& r : rows) {
        gun->change_word0([&](u64 word) { return (word & ~(use_blink | blink_off | dao_blink)) | r.before; });
        gun->add_child(item.get(), parent_context{});
        const u64 after = gun->render_word0.load();
        EXPECT_EQ((after & blink_off) != 0, r.blink_off_after) << std::hex << r.before;
        EXPECT_EQ((after & dao_blink) != 0, r.dao_blink_after) << std::hex << r.before;
        gun->remove_child(item.get(), parent_context{});
    }
    gun->render_word0.store(saved);
}

TEST_F(weapon_level, the_nearest_item_is_worth_a_look_unless_it_is_an_empty_weapon)
{
    gtl::intrusive_ptr<test_player> player(new test_player);
    gtl::intrusive_ptr<test_player> stranger(new test_player);
    EXPECT_FALSE(gun->nearest_rui()) << "no player holds the weapon";
    gun->parent = uobject::object_ref(player.get());
    EXPECT_FALSE(gun->nearest_rui()) << "the player has no nearest item";
    player->nearest_item = stranger.get();
    EXPECT_TRUE(gun->nearest_rui()) << "not a weapon";

    player->nearest_item = gun;
    const u8 flags0 = gun->flags0;
    const u32 slot = gun->slot;
    struct row {
        u8 flags0;
        u32 slot;
        bool worth;
    } rows[] = {{0x00, 2, false}, {0x04, 2, false}, {0x04, 16, false}, {0x04, 3, true}};
    for (const row& r : rows) {
        gun->flags0 = r.flags0;
        gun->slot = r.slot;
        EXPECT_EQ(gun->nearest_rui(), r.worth) << int(r.flags0) << " in slot " << r.slot
                                               << " (no inventory holds ammunition)";
    }
    gun->flags0 = flags0;
    gun->slot = slot;
    gun->parent.reset();
}

// A player carrying one box, the level's player while it lives.
class carrying_player final : public cplayer {
public:
    class carried_items final : public inventory {
    public:
        inventory_item* get_item_sdata_key(int key, int) const override
        {
            return box && box->params->info.static_id == u32(key) ? box : nullptr;
        }
        weapon_ammo* box = nullptr;
    };
    carrying_player() { health = 100; }
    ::inventory* player_inventory() const override { return const_cast<carried_items*>(&items); }
    carried_items items;
};

TEST_F(weapon_level, the_level_rifle_reloads_from_the_box_and_a_save_restores_its_counts_bursts_and_attachments)
{
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    uobject* lying = g_entities->e_find(str_shared("demo_ammo")).get();
    weapon_magazined* rifle = found ? found->dcast_weapon_magazined() : nullptr;
    weapon_ammo* box = lying ? lying->dcast_weapon_ammo() : nullptr;
    ASSERT_TRUE(rifle && box) << "the demo level's rifle and box";
    ASSERT_EQ(rifle->magazine_size(), 30u);
    ASSERT_EQ(rifle->max_bullets_in_burrel(), 1u);
    ASSERT_EQ(rifle->ammo_sdata_key(), box->params->info.static_id) << "the box holds the rifle's cartridges";

    gtl::intrusive_ptr<carrying_player> player(new carrying_player);
    player->items.box = box;
    uobject* level_player = g_level->player_object;
    g_level->player_object = player.get();
    rifle->parent = uobject::object_ref(player.get());
    // Carried, the rifle's collision form no longer makes it collidable, as
    // parenting and a load leave it.
    rifle->set_object_flag(object_flag::collidable, false);
    const s32 lying_count = box->box_curr();
    box->box_curr(100);
    rifle->ammo_loaded(0);
    rifle->finish_reload();
    EXPECT_EQ(rifle->barrel, 1u) << "the chamber first";
    EXPECT_EQ(rifle->magazine, 29u);
    EXPECT_EQ(box->box_curr(), 70);
    rifle->magazine = 10;
    rifle->finish_reload();
    EXPECT_EQ(rifle->ammo_loaded(), 31u) << "a full chamber: the magazine takes its room";
    EXPECT_EQ(box->box_curr(), 50);

    rifle->ammo_loaded(25);
    rifle->queue_size(3, 5);
    rifle->shot_num = 2;
    rifle->ammo_item = uobject::object_ref(lying);
    rifle->set_attaches(weapon_magazined::noobtube_flag | 1);
    const auto saved = [&](bool active) {
        return vfx::archive_bytes(0x10, [&](u_archive& out) {
            if (active)
                rifle->save_active(out);
            else
                rifle->save_dynamic(out);
        });
    };
    const vfx::bytes level = saved(false), active = saved(true);
    const u32 burst = rifle->queue_length;
    rifle->ammo_loaded(3);
    rifle->set_attaches(0);
    rifle->ammo_item = {};
    {
        u_archive_ptr in = reader_of(level);
        rifle->load_dynamic(*in, 30);
        EXPECT_FALSE(in->failed());
        in = reader_of(active);
        rifle->load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    EXPECT_EQ(rifle->barrel, 1u);
    EXPECT_EQ(rifle->magazine, 24u);
    EXPECT_EQ(rifle->queue_length, burst) << "the burst under way";
    EXPECT_EQ(rifle->shot_num, 2u);
    EXPECT_EQ(rifle->burst_min, 0u) << "the bounds are the brain's to set again";
    EXPECT_EQ(rifle->attachments & (weapon_magazined::noobtube_flag | 1), weapon_magazined::noobtube_flag | 1);
    EXPECT_EQ(rifle->ammo_item.get(), lying);
    EXPECT_EQ(saved(false), level) << "byte for byte";
    EXPECT_EQ(saved(true), active);

    rifle->ammo_item = {};
    rifle->parent.reset();
    g_level->player_object = level_player;
    box->box_curr(lying_count);
}

// Frames, each after `step`, until the rifle leaves its reload state (9);
// false when it is still in it after 400.
template <class Step>
bool frames_until_reload_ends(weapon_magazined& rifle, Step step)
{
    return support::frames_until(
        [&] {
            step();
            return rifle.current_state() != 9;
        },
        400);
}

// The rifle's reload motion plays on its view model's real skeleton: its
// "shells_in" tag passes first and only shows the load, its "reload_done"
// tag moves the cartridges from the box, and the motion's end returns the
// rifle to rest. Its holder looks through a camera away from his eyes, so
// the view model stays lent, unshown (a holder who sees through the hud
// has it shown: the next case).
TEST_F(weapon_level, the_level_rifles_reload_motion_moves_the_cartridges_at_its_finish_tag_only)
{
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    uobject* lying = g_entities->e_find(str_shared("demo_ammo")).get();
    weapon_magazined* rifle = found ? found->dcast_weapon_magazined() : nullptr;
    weapon_ammo* box = lying ? lying->dcast_weapon_ammo() : nullptr;
    ASSERT_TRUE(rifle && box);
    gtl::intrusive_ptr<carrying_player> player(new carrying_player);
    player->items.box = box;
    uobject* level_player = g_level->player_object;
    g_level->player_object = player.get();
    ccamera_base::static_params away_from_eyes;
    ccamera_base camera{gtl::weak_ptr<uobject>(player.get())};
    camera.params = &away_from_eyes;
    player->active_camera = &camera;
    EXPECT_FALSE(player->hud_visible());
    rifle->parent = uobject::object_ref(player.get());
    // Carried, the rifle's collision form no longer makes it collidable, as
    // parenting and a load leave it.
    rifle->set_object_flag(object_flag::collidable, false);
    const s32 lying_count = box->box_curr();
    const u32 kept_loaded = rifle->ammo_loaded();
    box->box_curr(100);
    rifle->ammo_loaded(0);
    rifle->do_hack_state(9);
    // Game time at a quarter, so that a frame mostly steps less of the
    // motion than the time between its tags.
    const support::slowed_time slow(0.25f);
    ASSERT_NE(rifle->create_hud_item(0), nullptr);
    weapon_hud_item* view = rifle->view_model();
    uskeleton::skeleton* skeleton = view && view->hud_model ? view->hud_model->control() : nullptr;
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(rifle->hud_anim_play(true, rifle->firearm_record().anim_reload, true, 9), str_shared("reload"));
    EXPECT_EQ(rifle->ammo_loaded(), 0u) << "nothing moves as the motion starts";
    animated_control* motions = skeleton->is_animated();
    ASSERT_NE(motions, nullptr);
    const uskeleton::blend* started = motions->find_motion(0, 0xFFFF);
    ASSERT_NE(started, nullptr);
    const uskeleton::motion_id reload_motion = started->motion;
    // The tags' times in the 6-frame motion: a third and two thirds of its
    // length.
    const float finish_time = (5.0f / 30.0f) * 2.0f / 3.0f;
    // The cartridges, once moved, were moved with the motion at or past its
    // finish tag (or over: a long frame may end it and start the next one). Where the first look falls depends on
    // the machine (a motion's first step starts at its owner's last
    // scheduler update), so no one look is required.
    ASSERT_TRUE(support::frames_until(
        [&] {
            rifle->update_hud(0, player.get());
            const uskeleton::blend* playing = motions->find_motion(0, 0xFFFF);
            const bool in_reload = playing && playing->motion == reload_motion;
            if (rifle->ammo_loaded() == 0)
                return false;
            EXPECT_FALSE(in_reload && playing->time < finish_time - 0.01f)
                << "the cartridges moved before the finish tag, at " << playing->time;
            return true;
        },
        400))
        << "the finish tag never loaded";
    EXPECT_EQ(rifle->ammo_loaded(), 30u) << "a full load at the finish tag";
    EXPECT_EQ(box->box_curr(), 70);
    ASSERT_TRUE(frames_until_reload_ends(*rifle, [&] { rifle->update_hud(0, player.get()); }))
        << "the reload never ended";
    EXPECT_EQ(rifle->ammo_loaded(), 30u) << "the end loads nothing more";

    rifle->destroy_hud_item();
    rifle->do_hack_state(0);
    rifle->ammo_loaded(kept_loaded);
    rifle->parent.reset();
    g_level->player_object = level_player;
    player->active_camera = nullptr;
    box->box_curr(lying_count);
    // The frames drawn meanwhile showed this player's HUD: the next ones
    // draw the level's own before the stand-in goes.
    support::frames(2);
}

// Shown through the HUD (the level's player sees through it), the same
// reload plays as the view model's sequence, stepped by the HUD's frame
// alone (the rifle's held step, run each frame as its update runs it,
// leaves the sequences to the HUD): its "reload_done" tag still loads the
// cartridges, once, and its end (told by the container's timer) returns
// the rifle to rest. Three reloads in a row, each from an empty rifle.
TEST_F(weapon_level, the_level_rifle_shown_through_the_hud_loads_at_its_reload_tag_every_time)
{
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    uobject* lying = g_entities->e_find(str_shared("demo_ammo")).get();
    weapon_magazined* rifle = found ? found->dcast_weapon_magazined() : nullptr;
    weapon_ammo* box = lying ? lying->dcast_weapon_ammo() : nullptr;
    ASSERT_TRUE(rifle && box && g_hud_items);
    gtl::intrusive_ptr<carrying_player> player(new carrying_player);
    player->items.box = box;
    uobject* level_player = g_level->player_object;
    g_level->player_object = player.get();
    rifle->parent = uobject::object_ref(player.get());
    // Carried, the rifle's collision form no longer makes it collidable, as
    // parenting and a load leave it.
    rifle->set_object_flag(object_flag::collidable, false);
    const s32 lying_count = box->box_curr();
    const u32 kept_loaded = rifle->ammo_loaded();
    const support::slowed_time slow(0.25f);
    rifle->hud_mode(true);
    weapon_hud_item* view = rifle->view_model();
    ASSERT_TRUE(view && view->active) << "the view model is shown";
    // The stand-in's arms are shown in its first frames, and the idle they
    // start then plays on every shown item that takes it, the rifle's too.
    support::frames(3);
    const int reload_seq = view->find_seq(str_shared("reload"));
    ASSERT_NE(reload_seq, -1) << "the reload motion is a sequence of the view model too";
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        box->box_curr(100);
        rifle->ammo_loaded(0);
        rifle->do_hack_state(9);
        ASSERT_EQ(rifle->hud_anim_play(true, rifle->firearm_record().anim_reload, true, 9), str_shared("reload"));
        EXPECT_EQ(int(view->current_sequence()), reload_seq) << "the HUD plays it on the shown item";
        EXPECT_EQ(rifle->ammo_loaded(), 0u) << "nothing moves as the motion starts";
        EXPECT_TRUE(support::frames_until(
            [&] {
                rifle->update_held(0, player.get());
                return rifle->ammo_loaded() != 0;
            },
            400))
            << "the reload tag never loaded";
        EXPECT_EQ(rifle->ammo_loaded(), 30u) << "a full load at the tag";
        EXPECT_EQ(box->box_curr(), 70);
        EXPECT_TRUE(frames_until_reload_ends(*rifle, [&] { rifle->update_held(0, player.get()); }))
            << "the shown reload never ended";
        EXPECT_EQ(rifle->ammo_loaded(), 30u) << "the end loads nothing more";
        EXPECT_TRUE(view->active && rifle->hud_mode()) << "still shown";
    }

    rifle->parent.reset();
    g_level->player_object = level_player;
    rifle->hud_mode(false);
    support::frames(2);
    rifle->do_hack_state(0);
    rifle->ammo_loaded(kept_loaded);
    box->box_curr(lying_count);
}

TEST_F(weapon_level, a_brain_firing_bursts_of_3_to_5_puts_bursts_of_3_or_4_into_the_bullet_queue)
{
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    weapon_magazined* rifle = found ? found->dcast_weapon_magazined() : nullptr;
    ASSERT_TRUE(rifle && g_level->bullets) << "the demo level's rifle and bullet server";
    bullet_server& bullets = *g_level->bullets;
    // An NPC's: held by a human who is not the level's player.
    gtl::intrusive_ptr<carrying_player> holder(new carrying_player);
    rifle->parent = uobject::object_ref(holder.get());
    const u32 kept_loaded = rifle->ammo_loaded();
    rifle->ammo_loaded(30);
    rifle->do_hack_state(0);
    // As the level data leave it: no bounds and no burst under way (the
    // case before leaves one).
    rifle->burst_min = rifle->burst_max = rifle->pause_min = rifle->pause_max = 0;
    rifle->queue_length = rifle->shot_num = 0;
    magazined_fire_control control(*rifle);
    EXPECT_EQ(control.magazine_size(), 30u);
    ASSERT_TRUE(ai_brain_unit::fire(control, {.burst_min = 3, .burst_max = 5, .pause_min = 60, .pause_max = 60}));
    EXPECT_EQ(rifle->burst_min, 3u);
    EXPECT_EQ(rifle->pause_max, 60u);

    // A burst ends where the weapon sets its next burst's time; the bullets
    // each step puts into the level's queue are counted, the frame loop
    // flying them between the steps.
    std::vector<u32> bursts;
    u32 in_burst = 0, burst_end = rifle->next_burst_time;
    for (int step = 0; step < 3000 && bursts.size() < 5; ++step) {
        const u32 queued = bullets.pending_count();
        rifle->update_state(20);
        in_burst += bullets.pending_count() - queued;
        if (rifle->next_burst_time != burst_end) {
            bursts.push_back(in_burst);
            in_burst = 0;
            burst_end = rifle->next_burst_time;
        }
        support::frame();
    }
    EXPECT_TRUE(ai_brain_unit::cease_fire(control));
    ASSERT_GE(bursts.size(), 3u) << "the pauses end and the next bursts follow";
    for (u32 burst : bursts)
        EXPECT_TRUE(burst == 3 || burst == 4) << "a burst of " << burst;

    rifle->burst_min = rifle->burst_max = rifle->pause_min = rifle->pause_max = 0;
    rifle->queue_length = rifle->shot_num = 0;
    rifle->do_hack_state(0);
    rifle->ammo_loaded(kept_loaded);
    rifle->parent.reset();
}

} // namespace weapon_level_test
