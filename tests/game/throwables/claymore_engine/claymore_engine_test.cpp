// The trip mine in the real engine, on the demo level: the demo player
// sets its carried mine down (the end of the view model's motion sends the
// throw event); it lies upright at his feet facing his way, arms with its
// box trigger on its first contact and shows its laser; neither the
// thrower nor a friend sets it off, an enemy body does: the click, then
// after "delay_exp" - 66 ms every pellet of its cartridge with the class
// "WEAPON_CLAYMORE" into the bullet server, the mine is kicked back and
// goes after "delay_destroy". A mine of
// the level shot to death blows once; a saved game with an armed mine
// loads with its trigger.
//
// The mine's landing arms it as the physics world reports it; the
// bullet that shoots the level mine to death flies through the level's
// bullet server and meets its body's form; the bodies that fall into its
// box are bodies of the physics world (a 1 m box shell each), which its
// trigger reports.
// Everything is measured in frames, never in wall time. No case reads
// pixels, so the frames draw the cheap picture of the check configuration.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/u_core.h"
#include "demo/throwables/demo_claymore.h"
#include "demo/demo_sight.h"
#include "formats/package_writer.h"
#include "game/npc/human/net_human.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/claymore/claymore.h"
#include "level/camera_track_writer.h"
#include "level/level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/uobject_t.h"
#include "physics/demo/physics_demo.h"
#include "physics/forms/cform.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "physics/world/hit_trigger.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace claymore_engine_test {

constexpr const char* shot_mine = "e2e_mine_shot";
constexpr const char* saved_mine = "e2e_mine_saved";

bool write_mine_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    const float shot_at[3] = {2, 0.1f, 2}, saved_at[3] = {4, 0.1f, 2};
    return support::write_demo_tree(tree) &&
           vfx::write_demo_level(tree, {vfx::demo_claymore_entity(861, shot_mine, shot_at, 0xFFFF, true),
                                        vfx::demo_claymore_entity(862, saved_mine, saved_at, 0xFFFF, true)}) &&
           writer.write_folder(tree) && support::write_check_config(root);
}

claymore* mine_named(const char* name)
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
    return found ? found->dcast_claymore() : nullptr;
}

void report(claymore& mine, uobject* other)
{
    hit_trigger t;
    t.other = uobject::object_ref(other);
    mine.on_trigger(t);
}

// A body of the physics world (its shell the 1 m test box, group 1, which
// triggers hear) of friend type `friend_type`, dropped from just above
// the middle of the mine's trigger box (the mine lies upright).
class real_body : public net_human {
public:
    real_body() { health = 100; }
    cphysics_shell* slow_physics_shell() const override { return shell; }
    cphysics_shell* shell = nullptr;
};
using real_body_object = uobject_t<real_body, 0, 25>;

gtl::intrusive_ptr<real_body_object> drop_into_box(const claymore& mine, u8 friend_type)
{
    // The form's bounds are in the mine's frame.
    const _aabb3 box = mine.trigger_form->compute_bounds();
    const float x = (box.min.x + box.max.x) / 2, z = (box.min.z + box.max.z) / 2;
    const _matrix& m = mine.xform;
    gtl::intrusive_ptr<real_body_object> body = physics_demo_bodies::box_body<real_body_object>(
        m.c.x + m.i.x * x + m.k.x * z, m.c.y + box.max.y + 0.1f, m.c.z + m.i.z * x + m.k.z * z, 1);
    body->friend_type = friend_type;
    return body;
}

// How far the mine's forward axis, laid flat, follows the player's (1:
// the same way); 1 for a player looking straight down.
float facing(const uobject& mine, const uobject& player)
{
    const float fx = player.xform.k.x, fz = player.xform.k.z, flat = std::sqrt(fx * fx + fz * fz);
    const float mx = mine.xform.k.x, mz = mine.xform.k.z, own = std::sqrt(mx * mx + mz * mz);
    if (!(flat > 0.1f) || !(own > 0))
        return 1;
    return (mx * fx + mz * fz) / (flat * own);
}

class claymore_engine : public support::demo_engine<&write_mine_content> {
protected:
    void SetUp() override
    {
        if (!support::level_running()) {
            ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start";
        }
    }
};

TEST_F(claymore_engine, the_player_sets_it_down_and_an_enemy_sets_it_off)
{
    claymore* mine = mine_named(vfx::demo_carried_claymore_name);
    ASSERT_NE(mine, nullptr);
    cplayer* player = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(mine->parent.get(), static_cast<uobject*>(player));
    EXPECT_EQ(mine->record().cartridge.buck_shot, vfx::demo_claymore_pellets);
    EXPECT_EQ(mine->params->info.class_id, CLSID_WEAPON_CLAYMORE);

    // In frames of 33 ms: the landing, the bodies lying in the box, the
    // click's delay and "delay_destroy" are seconds of engine time, which
    // frames of wall time would wait out whatever they cost.
    const support::fixed_frame_time steps(33);
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(mine));
    mine->fast_activate();
    mine->on_animation_end(str_shared(), 0);
    ASSERT_TRUE(support::frames_until([&] { return !mine->parent.get(); }, 200)) << "not set down";
    // It leaves levelled, upright and facing the player's way.
    EXPECT_NEAR(mine->xform.j.y, 1, 1e-3f);
    EXPECT_GT(facing(*mine, *player), 0.99f);
    EXPECT_EQ(mine->initiator.get(), static_cast<uobject*>(player)) << "the thrower";
    ASSERT_EQ(mine->missile_state(), missile_weapon::ms_flying);
    // Its body is its physics model's, on its bone (not the render box's
    // volume), heavy enough that the physics world reports its landing,
    // which arms it.
    ASSERT_NE(mine->physics_shell, nullptr);
    EXPECT_NEAR(mine->physics_shell->mass(), vfx::demo_claymore_mass, 0.01f);
    ASSERT_TRUE(support::frames_until(
        [&] { return mine->trigger_form && mine->missile_state() == missile_weapon::ms_rest; }, 600))
        << "no trigger on its first contact: state " << int(mine->missile_state()) << ", health " << mine->health
        << ", at " << mine->xform.c.y;
    EXPECT_EQ(mine->armed, 1);
    // Where it came to rest: the landing may turn it a little (the step
    // of a loaded machine's frames), never over.
    EXPECT_GT(mine->xform.j.y, 0.9f) << "upright";
    EXPECT_GT(facing(*mine, *player), 0.5f);
    const float dx = mine->xform.c.x - player->xform.c.x, dz = mine->xform.c.z - player->xform.c.z;
    EXPECT_LT(std::sqrt(dx * dx + dz * dz), 1.5f) << "at his feet";
    EXPECT_TRUE(support::frames_until([&] { return mine->lights_on(); }, 10)) << "its laser shows";
    // Its collision form answers for the body it lies with (made when it
    // left the hands), not for the one it had before it was carried.
    ASSERT_TRUE(mine->cform);
    EXPECT_TRUE(mine->cform->is_not_empty()) << "a form of the body it had";

    // The thrower never sets it off; nor does a friend or a dead enemy
    // that falls into its box, each lying there a while.
    report(*mine, player);
    EXPECT_EQ(mine->current_state(), claymore::state_activated);
    for (const bool friendly : {true, false}) {
        gtl::intrusive_ptr<real_body_object> body = drop_into_box(*mine, vfx::demo_player_friend_type);
        ASSERT_NE(body->shell, nullptr);
        if (!friendly) {
            body->friend_type = vfx::demo_enemy_friend_type;
            body->health = 0;
        }
        support::frames(90);
        EXPECT_EQ(mine->current_state(), claymore::state_activated) << (friendly ? "a friend" : "a dead enemy");
        cphysics_shell::destroy(body->shell, 0);
    }

    // A live enemy falls into the box: the physics world reports it.
    gtl::intrusive_ptr<real_body_object> enemy = drop_into_box(*mine, vfx::demo_enemy_friend_type);
    ASSERT_NE(enemy->shell, nullptr);
    // The click came after the engine time of the frame before it was seen.
    u32 clicked = engine.timing().engine_time();
    ASSERT_TRUE(support::frames_until(
        [&] {
            if (mine->current_state() == claymore::state_triggered)
                return true;
            clicked = engine.timing().engine_time();
            return false;
        },
        600))
        << "the enemy in the box was never reported";
    cphysics_shell::destroy(enemy->shell, 0);
    EXPECT_FALSE(mine->trigger_form);
    EXPECT_EQ(mine->armed, 0);
    const u32 bullets = g_level->bullets->bullets_added();
    // The blast came after the engine time of the frame before it was seen.
    u32 blew = engine.timing().engine_time();
    ASSERT_TRUE(support::frames_until(
        [&] {
            if (alive.get() && mine->blast_pellets != 0)
                return true;
            blew = engine.timing().engine_time();
            return false;
        },
        600));
    EXPECT_GE(engine.timing().engine_time() - clicked, mine->record().delay_exp - claymore::click_lead_ms);
    EXPECT_EQ(mine->blast_pellets, u32(vfx::demo_claymore_pellets));
    EXPECT_GE(g_level->bullets->bullets_added() - bullets, u32(vfx::demo_claymore_pellets)) << "into the bullet server";
    EXPECT_NEAR(mine->firepoint_xform.k.y, mine->xform.k.y, 0.05f) << "along its facing";
    // The blast kicks it back, against its facing.
    const _vec3<float> facing_way = {mine->xform.k.x, mine->xform.k.y, mine->xform.k.z};
    EXPECT_TRUE(support::frames_until(
        [&] {
            const _vec3<float> v = mine->physics_shell->point_velocity(
                {mine->xform.c.x, mine->xform.c.y, mine->xform.c.z});
            return v.x * facing_way.x + v.y * facing_way.y + v.z * facing_way.z < -0.01f;
        },
        10))
        << "kicked back";
    // The blast shakes the view, weighed by the viewer's distance to the
    // mine (the weight follows it at the track's next update).
    camera_manager* cameras = g_game ? g_game->cameras : nullptr;
    const str_shared shake_name(vfx::demo_blast_track);
    ASSERT_NE(cameras ? cameras->find_track(shake_name) : nullptr, nullptr) << "the blast plays its camera track";
    support::frames(1);
    const icamera_track* shake = cameras->find_track(shake_name);
    const uobject* viewer = g_level->viewed_entity();
    ASSERT_TRUE(shake && viewer && alive.get());
    const _vector &at = mine->xform.c, &eye = viewer->xform.c;
    const float away = std::sqrt((at.x - eye.x) * (at.x - eye.x) + (at.y - eye.y) * (at.y - eye.y) +
                                 (at.z - eye.z) * (at.z - eye.z));
    const float reach = vfx::demo_claymore_shake_reach;
    const float weight = std::max(std::clamp((reach - away) / reach, 0.0f, 1.0f), vfx::demo_claymore_least_shake);
    EXPECT_NEAR(shake->factor(), weight, 0.05f) << "at " << away << " m";
    ASSERT_TRUE(support::frames_until([&] { return !alive.get(); }, 2000)) << "never deleted";
    EXPECT_GE(engine.timing().engine_time() - blew, vfx::demo_claymore_record().delay_destroy);
}

TEST_F(claymore_engine, shot_to_death_it_blows_once)
{
    claymore* mine = mine_named(shot_mine);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->armed, 1) << "\"active_on_level\"";
    ASSERT_NE(g_level->bullets, nullptr);
    ASSERT_TRUE(mine->cform) << "its body's form";
    // It lies on the floor (its level place, its box's half height up);
    // the bullet flies through the bullet server, which hits what its ray
    // meets, and kills it; a second bullet's hit finds it dead.
    vfx::fire_at_claymore(*mine, *g_level->player());
    ASSERT_TRUE(support::frames_until([&] { return mine->blast_pellets != 0; }, 200)) << "health " << mine->health;
    EXPECT_FALSE(mine->health > 0);
    EXPECT_EQ(mine->blast_pellets, u32(vfx::demo_claymore_pellets));
    mine->blast_pellets = 0;
    hit_info h;
    h.type = hit_info::type_bullet;
    h.power = 50;
    h.initiator = uobject::object_ref(g_level->player());
    (void)mine->hit(h);
    support::frames(5);
    EXPECT_EQ(mine->blast_pellets, 0u) << "once";
}

TEST_F(claymore_engine, a_saved_game_with_an_armed_mine_loads_with_its_trigger)
{
    claymore* mine = mine_named(saved_mine);
    ASSERT_NE(mine, nullptr);
    mine->fast_activate();
    mine->start_trigger();
    ASSERT_TRUE(mine->trigger_form);
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave claymore");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_claymore";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    console()->execute("gameload claymore");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    claymore* loaded = mine_named(saved_mine);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->armed, 1);
    EXPECT_EQ(loaded->current_state(), claymore::state_activated);
    EXPECT_TRUE(loaded->trigger_form) << "loaded with its trigger";
}

} // namespace claymore_engine_test
