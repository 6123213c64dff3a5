// The trip mine in the real engine, on the demo level: the demo player
// sets its carried mine down (the end of the view model's motion sends the
// throw event); it lies upright at his feet facing his way, arms with its
// box trigger on its first contact and shows its laser; neither the
// thrower nor a friend sets it off, an enemy body does: the click, then
// after "delay_exp" - 66 ms every pellet of its cartridge with the class
// "WEAPON_CLAYMORE", and the mine goes after "delay_destroy". A mine of
// the level shot to death blows once; a saved game with an armed mine
// loads with its trigger.
//
// The bullet that shoots the level mine to death flies through the level's
// bullet server and meets its body's form. The first contact and the trigger reports
// reach the mine as the physics world's deferred reports deliver them (hit
// and on_trigger on the game thread): the physics world counts no impact
// of less than 20.25 J, which the demo mine's body (the render model's
// 3 kg box) landing from its 0.6 m does not reach, and the test bodies are
// no physics actors.
// Everything is measured in frames, never in wall time.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/fs/os_file.h"
#include "core/u_core.h"
#include "demo/throwables/demo_claymore.h"
#include "demo/demo_sight.h"
#include "formats/package_writer.h"
#include "game/throwables/bullet_server.h"
#include "game/throwables/claymore/claymore.h"
#include "level/level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "physics/world/hit_trigger.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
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
    // The mine to shoot has its body's collision form (0x40), which bullets
    // meet.
    vfx::entity_fields shot = vfx::demo_claymore_entity(861, shot_mine, shot_at, 0xFFFF, true);
    shot.entity.physics_flags |= 0x40;
    return vfx::write_demo_content(tree) &&
           vfx::write_demo_level(tree, {shot, vfx::demo_claymore_entity(862, saved_mine, saved_at, 0xFFFF, true)}) &&
           writer.write_folder(tree);
}

claymore* mine_named(const char* name)
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
    return found ? found->dcast_claymore() : nullptr;
}

class test_body : public human {
public:
    test_body() { health = 100; }
};
using body_object = uobject_t<test_body, 0, 25>;

void report(claymore& mine, uobject* other)
{
    hit_trigger t;
    t.other = uobject::object_ref(other);
    mine.on_trigger(t);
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

    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(mine));
    mine->fast_activate();
    mine->on_animation_end(str_shared(), 0);
    ASSERT_TRUE(support::frames_until([&] { return !mine->parent.get(); }, 200)) << "not set down";
    // It leaves levelled, upright and facing the player's way.
    EXPECT_NEAR(mine->xform.j.y, 1, 1e-3f);
    EXPECT_GT(facing(*mine, *player), 0.99f);
    EXPECT_EQ(mine->initiator.get(), static_cast<uobject*>(player)) << "the thrower";
    ASSERT_EQ(mine->missile_state(), missile_weapon::ms_flying);
    // Its first contact, as the physics world reports a body's impact.
    hit_info contact;
    contact.type = hit_info::type_collision;
    (void)mine->hit(contact);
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

    // The thrower, a friend and a dead enemy never set it off.
    gtl::intrusive_ptr<body_object> friendly = new body_object;
    friendly->friend_type = vfx::demo_player_friend_type;
    gtl::intrusive_ptr<body_object> dead = new body_object;
    dead->friend_type = vfx::demo_enemy_friend_type;
    dead->health = 0;
    for (uobject* other : {static_cast<uobject*>(player), static_cast<uobject*>(friendly.get()),
                           static_cast<uobject*>(dead.get())})
        report(*mine, other);
    EXPECT_EQ(mine->current_state(), claymore::state_activated);

    gtl::intrusive_ptr<body_object> enemy = new body_object;
    enemy->friend_type = vfx::demo_enemy_friend_type;
    const u32 clicked = engine.timing().engine_time();
    report(*mine, enemy.get());
    EXPECT_EQ(mine->current_state(), claymore::state_triggered) << "the click";
    EXPECT_FALSE(mine->trigger_form);
    EXPECT_EQ(mine->armed, 0);
    ASSERT_TRUE(support::frames_until([&] { return alive.get() && mine->blast_pellets != 0; }, 600));
    EXPECT_GE(engine.timing().engine_time() - clicked, mine->record().delay_exp - claymore::click_lead_ms);
    EXPECT_EQ(mine->blast_pellets, u32(vfx::demo_claymore_pellets));
    EXPECT_NEAR(mine->firepoint_xform.k.y, mine->xform.k.y, 0.05f) << "along its facing";
    const u32 blew = engine.timing().engine_time();
    ASSERT_TRUE(support::frames_until([&] { return !alive.get(); }, 2000)) << "never deleted";
    EXPECT_GE(engine.timing().engine_time() - blew, vfx::demo_claymore_record().delay_destroy);
}

// One bullet of the mine's own cartridge (power 50) from the player,
// through the level's bullet server, from 3 m west of the middle of the
// mine's body (its bounds' centre) and 0.5 m above it, aimed there.
void fire_at(claymore& mine)
{
    weapon_params shot = mine.weapon_data().bullet;
    shot.power = 50;
    shot.impulse = 1;
    shot.speed = 300;
    shot.fire_distance = shot.fire_distance_max = 50;
    shot.hit_type = hit_info::type_bullet;
    const _vec3<float> target = mine.placed().center;
    const _vec3<float> from = {target.x - 3, target.y + 0.5f, target.z};
    const float length = std::sqrt(9.0f + 0.25f);
    g_level->bullets->add_bullet(from, {3 / length, -0.5f / length, 0}, shot, mine.record().cartridge,
                                 uobject::object_ref(g_level->player()), {}, 1, 1);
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
    fire_at(*mine);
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
    ASSERT_TRUE(support::frames_until([&] { return vfs::exist_safe(file.c_str()); }, 60000)) << "no save file";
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
