// The bullet server over a small physics world: its parameter record, the
// power and penetration of one hit, bullets flown by the task pool's jobs
// against boxes that record the hits they are given, and what is seen of
// them: tracers drawn near the view and trails left by first hits; and a
// magazine weapon's burst from the shot to its tracers on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/matrix4.h"
#include "game/level/level_overlays.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/ccartridge.h"
#include "game/throwables/knife/dagger.h"
#include "game/throwables/kulemet.h"
#include "game/weapons/firearms.h"
#include "game/world/materials/game_material_desc.h"
#include "objects/base/base_npc.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/forms/cnx_mesh.h"
#include "physics/forms/nx_raycast_shape.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_world.h"
#include "sound/sound_manager.h"
#include "graphics/naming_render.h"
#include "models/physics_writers.h"
#include "spatial/spatial_db.h"
#include "support/box_world.h"
#include "support/bullet_materials.h"
#include "support/held_claim.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/particle_effects.h"
#include "support/recording_sound.h"
#include "support/test_clock.h"
#include "game_data/throwable_writer.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/level/igame_level.h"
#include "game_data/weapon_data_writer.h"

namespace {

using support::bullet_materials;

u_archive_ptr archive_of(const vfx::bytes& data)
{
    // The reader gets a bare pointer and a length, so each caller keeps its bytes in a named local
    // declared before the archive. Locals go in reverse order, so the buffer outlives the archive
    // that reads from it.
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// ---- the parameter record ------------------------------------------------------------------

TEST(bullet_params, loads_the_eight_fields_plain_and_tagged_and_saves_them_back)
{
    // The library has to stand before the load: the record carries the wallmark material as a
    // name, while the server keeps an id, and the id expected below is the library's flesh.
    bullet_materials library;
    for (bool tagged : {false, true}) {
        const vfx::bytes data = vfx::bullet_manager_bytes({.whine_sounds = "a,b,c"}, tagged);
        u_archive_ptr in = archive_of(data);
        ASSERT_TRUE(in);
        bullet_server server;
        server.load(*in);
        EXPECT_FLOAT_EQ(server.gravity_const, 9.8f);
        EXPECT_FLOAT_EQ(server.cancel_on_death, 2.0f);
        EXPECT_FLOAT_EQ(server.tracer_radius, 0.5f);
        EXPECT_FLOAT_EQ(server.min_offset, 0.1f);
        EXPECT_FLOAT_EQ(server.collision_energy_max, 100.0f);
        EXPECT_EQ(server.death_wallmark_material, bullet_materials::flesh);
        EXPECT_EQ(server.whine_count(), 3u);

        // Saving in the same form as the input, tagged or plain, must give the input back byte for
        // byte. That is stricter than comparing fields: it also fails on a changed field order, a
        // lost whine name or a value that was altered on the way in.
        const vfx::bytes saved = vfx::archive_bytes(tagged ? 1 : 0, [&](u_archive& out) { server.save(out); });
        EXPECT_EQ(saved, data) << "tagged " << tagged;
    }
}

TEST(bullet_params, damaged_records_give_zero_fields_and_a_line_each)
{
    bullet_materials library;
    // One damaged record and what a load must make of it. The record's initialiser names the
    // damaged field alone, so the other expectations are the writer's defaults: gravity 9.8,
    // min_offset 0.1, flesh and two whine sounds. A null line means that no log line is looked
    // for.
    struct damage {
        const char* what;
        vfx::bullet_manager_record record;
        float gravity;
        float min_offset;
        u16 wallmark;
        u32 whines;
        const char* line;
    };
    // NaN compares unequal to everything, itself included, so the expected gravity of 0 can match
    // only if the load replaced the value and did not keep it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With three fields written, gravity is still read, but min_offset, the wallmark and the whine
    // list lie past the cut and fall back to 0, 0xFFFF and none. In the last row two commas with
    // no text between them count as two whine sounds, where "a,b,c" in the test above counts
    // three.
    const damage cases[] = {
        {"cut after three", {.fields = 3}, 9.8f, 0, 0xFFFF, 0, "no valid \"min_offset\""},
        {"not finite", {.gravity_const = nan}, 0, 0.1f, bullet_materials::flesh, 2, "no valid \"gravity_const\""},
        {"unknown material", {.death_wallmark_material = "glass"}, 9.8f, 0.1f, 0xFFFF, 2, nullptr},
        {"empty whine items", {.whine_sounds = ",,"}, 9.8f, 0.1f, bullet_materials::flesh, 2, nullptr},
    };
    for (const damage& c : cases) {
        support::log_capture log;
        for (bool tagged : {false, true}) {
            const vfx::bytes data = vfx::bullet_manager_bytes(c.record, tagged);
            u_archive_ptr in = archive_of(data);
            ASSERT_TRUE(in);
            bullet_server server;
            server.load(*in);
            EXPECT_FLOAT_EQ(server.gravity_const, c.gravity) << c.what;
            EXPECT_FLOAT_EQ(server.min_offset, c.min_offset) << c.what;
            EXPECT_EQ(server.death_wallmark_material, c.wallmark) << c.what;
            EXPECT_EQ(server.whine_count(), c.whines) << c.what;
            if (c.line) {
                EXPECT_TRUE(log.has(c.line)) << c.what;
            }
            // The cut record also ends with 0xFFFF, but for want of the field. Asking for all
            // eight fields leaves just the row with the unknown name, whose save and reload must
            // give "no material" again and not some valid id.
            if (c.wallmark == 0xFFFF && c.record.fields == 8) {
                // The unknown name is written back empty.
                const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { server.save(out); });
                u_archive_ptr again = archive_of(saved);
                bullet_server reread;
                reread.load(*again);
                EXPECT_EQ(reread.death_wallmark_material, 0xFFFF);
            }
        }
    }
}

// ---- one hit ---------------------------------------------------------------------------------

cbullet plain_bullet()
{
    // The reference bullet of the tests that call the hit and step code directly. The two distance
    // bounds are fractions of the 100 m range, so its power falls between 10 m and 50 m, down to
    // the falloff of 0.5. Impulse is a tenth of power with the same falloff, so the two must stay
    // in that ratio through any hit.
    cbullet bullet;
    bullet.power = 100;
    bullet.impulse = 10;
    bullet.speed = 300;
    bullet.fire_distance = 100;
    bullet.fire_distance_min = 0.1f;
    bullet.fire_distance_max = 0.5f;
    bullet.power_falloff = 0.5f;
    bullet.impulse_falloff = 0.5f;
    bullet.head_coef = 2;
    bullet.pierce = 1;
    bullet.material = bullet_materials::metal;
    return bullet;
}

bullet_server::rq_result crossing(float entry, float exit)
{
    // Entry and exit are distances along the ray from where the bullet is now, not from the
    // muzzle; what it flew before is in its travelled field. Equal values mean a crossing without
    // depth.
    bullet_server::rq_result result;
    result.in.distance = entry;
    result.out.distance = exit;
    return result;
}

TEST(bullet_hit, power_falls_off_with_distance_and_penetration_follows_the_material)
{
    bullet_materials library;
    // One call of object_hit: what the bullet flew before, the crossing, the material's two
    // penetration values, and then the power the target receives, the power left to the bullet and
    // whether an exit point counts.
    struct hit_case {
        const char* what;
        float travelled, entry, exit;
        bool shoot_through;
        float shoot_factor, shoot_dist;
        float hit_power, left_power;
        bool exit_valid;
    };
    // In the second row the bullet has flown 25 + 5 = 30 m, halfway from 10 m to 50 m, so half of
    // the 0.5 falloff applies and 75 is left. For an ordinary bullet a factor of 0.39 stops it and
    // 0.4 lets 40 % through. A shoot-through one pays by depth: 0.3 m of 0.6 m at factor 0.5 costs
    // a quarter, and the full 0.6 m stops it.
    const hit_case cases[] = {
        {"near: full power, stopped by pen 0", 0, 5, 5, false, 0, 0, 100, 0, false},
        {"k = 0.5 with falloff 0.5", 25, 5, 5, false, 0, 0, 75, 0, false},
        {"beyond far: the falloff", 60, 0, 0, false, 0, 0, 50, 0, false},
        {"pen 0.39 stops", 0, 1, 1, false, 0.39f, 0, 100, 0, false},
        {"pen 0.4 keeps 40 %", 0, 1, 1, false, 0.4f, 0, 100, 40, false},
        {"0.3 m of 0.6 at pen 0.5", 0, 1, 1.3f, true, 0.5f, 0.6f, 100, 75, true},
        {"0.6 m of 0.6 stops", 0, 1, 1.6f, true, 0.5f, 0.6f, 100, 0, false},
        {"shoot-through without depth keeps pen", 0, 1, 1, true, 0.3f, 0, 100, 30, false},
    };
    bullet_server server;
    for (const hit_case& c : cases) {
        // The rows share one wood description, so each sets both values, zeros included; otherwise
        // a row would run with the penetration of the row before it.
        library.desc_of(bullet_materials::wood).shoot_factor = c.shoot_factor;
        library.desc_of(bullet_materials::wood).shoot_dist = c.shoot_dist;
        // A new bullet for each row, because object_hit takes the lost power and impulse out of
        // the bullet itself, while the power the target receives comes back in the separate hit
        // values.
        cbullet bullet = plain_bullet();
        bullet.travelled = c.travelled;
        bullet.shoot_through = c.shoot_through;
        bullet_server::hit_values values;
        bool in_valid = false, out_valid = false;
        server.object_hit(bullet, {}, crossing(c.entry, c.exit), bullet_materials::wood, values, in_valid, out_valid);
        EXPECT_NEAR(values.power, c.hit_power, 1e-3f) << c.what;
        EXPECT_NEAR(bullet.power, c.left_power, 1e-3f) << c.what;
        EXPECT_NEAR(bullet.impulse, c.left_power / 10, 1e-4f) << c.what;
        EXPECT_TRUE(in_valid) << c.what;
        EXPECT_EQ(out_valid, c.exit_valid) << c.what;
    }
}

// ---- bullets in flight -------------------------------------------------------------------------

// A box that takes damage and records the hits queued on it.
class target_box final : public uobject {
public:
    bool can_receive_damage() const override { return true; }
    // Copies the hit, so a test can read it after the bullet and its server record are gone. The
    // vector has no lock: hits must come from one thread at a time, as they do when they are
    // handed over in commit_events.
    void ph_hit(const hit_info& h) override { hits.push_back(h); }
    std::vector<hit_info> hits;
};

// The weapon that fired, told of its bullets.
class gun final : public uobject {
public:
    // The counters are plain integers, so the notices too must come from one thread at a time. The
    // test with eight workers relies on this when it expects exactly 250 of them.
    void on_my_bullet_hit(const object_ref&, const _vector&) override { ++hit_notices; }
    void on_my_bullet_missed() override { ++missed_notices; }
    u32 hit_notices = 0;
    u32 missed_notices = 0;
};

// An NPC body of two capsules, both met by a ray along +z from the origin:
// bone 1 across z = 2, bone 2 just behind it.
class capsule_body_form final : public icform {
public:
    // The form refers to its body weakly while the body owns the form through its cform, so the
    // two do not keep each other alive.
    capsule_body_form(const gtl::weak_ptr<uobject>& owner, u16 material) : icform(owner), m_material(material)
    {
        kind = kind_dynamic;
    }
    bool _ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver) override
    {
        // One result is reused for both capsules: the form and the material stay, and only the
        // element changes, to 1 for the first capsule and 2 for the second. So a single ray can
        // report the same body twice, which the one-hit test depends on.
        uspatial::rq_result result;
        result.form = gtl::weak_ptr<icform>(this);
        result.material = m_material;
        bool any = false;
        for (u16 bone = 0; bone < 2; ++bone) {
            result.element = bone + 1;
            // The raycast stands left of the "||" on purpose. The other way round, a hit on the
            // first capsule would skip the second one, and the body would be reported once only.
            any = raycast_shape(m_capsules[bone], ray, result, receiver) || any;
        }
        return any;
    }
    void destroy(bool) override {}
    void _box_query(const uspatial::box_defs&, const ray_receiver&) override {}
    void _overlap_query(const overlap_receiver&) const override {}
    bool valid() override { return true; }
    void setup_as_dynamic(bool) override {}
    bool is_not_empty() const override { return true; }
    void save_active(u_archive&) const override {}

private:
    u16 m_material;
    // The centres are 0.25 m apart and the radius is 0.1 m, so a ray along z meets the first from
    // 1.9 to 2.1 and the second from 2.15 to 2.35. The gap of 5 cm between them makes two separate
    // entries into one body.
    NX_RAYCAST_SHAPE m_capsules[2] = {{{{}, {0, 0, 2}}, px::capsule_geometry{0.1f, 0.3f}},
                                      {{{}, {0, 0, 2.25f}}, px::capsule_geometry{0.1f, 0.3f}}};
};

// An NPC that records its hits and is the friend of one other object.
class npc_body final : public base_npc {
public:
    bool can_receive_damage() const override { return true; }
    // A null object is no friend, even while friend_of is null itself: without the first test two
    // nulls would compare equal, and a bullet with no shooter would pass for a friend's.
    bool is_friend(const uobject* other) const override { return other && other == friend_of; }
    void ph_hit(const hit_info& h) override { hits.push_back(h); }
    const uobject* friend_of = nullptr;
    std::vector<hit_info> hits;
};

// Flies bullets through a server, level and physics world of its own, under a clock moved by hand.
// add_bullet puts a bullet on the pending list, update_workload queues jobs that fly the pending
// bullets, and what the jobs found reaches the targets and weapons at the next commit_events. A
// hit is therefore seen one frame after the step that made it.
class bullet_flight : public ::testing::Test {
protected:
    void SetUp() override
    {
        level.bullets = &server;
        g_level = &level;
        clock.advance(10);
    }
    void TearDown() override
    {
        // The jobs still queued may look at the level, so they are run to the end before the
        // global pointer to it is cleared.
        drain();
        g_level = nullptr;
        // The bodies leave the database before the world goes.
        for (gtl::intrusive_ptr<npc_body>& body : npcs) {
            body->uspatial::entity::spatial_unregister(0);
            body->cform = nullptr;
        }
        // The unregistering takes effect with this commit, so the test's own references to the
        // bodies are dropped only after it.
        g_spatial_space->commit();
        npcs.clear();
    }

    target_box& add_box(const px::vec3& at, const px::vec3& half, u16 game = 0xFFFF)
    {
        return world.place(new target_box, at, half, game);
    }

    npc_body& add_npc(u16 game)
    {
        gtl::intrusive_ptr<npc_body> body = new npc_body;
        body->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        body->cform = new capsule_body_form(gtl::weak_ptr<uobject>(body.get()), support::box_world::engine_material(game));
        uspatial::entity& entry = *body;
        entry.db = g_spatial_space;
        // The sphere spans 1.5 to 2.7 m along z and so encloses both capsules, which lie between
        // 1.9 and 2.35 m and are less than half a metre to either side. A smaller one could make
        // the query pass over the body before its form is asked.
        entry.center = {0, 0, 2.1f};
        entry.radius = 0.6f;
        entry.type_flags.store(0x80);
        // The database's own registration: the object's would size the
        // sphere from a model the body does not have.
        entry.uspatial::entity::spatial_register();
        g_spatial_space->commit();
        npcs.push_back(body);
        return *body;
    }

    weapon_params shot(float speed = 300, float distance = 100) const
    {
        // Both distance bounds are the whole range and both falloffs are 1, so distance takes
        // nothing from the power. A hit reads exactly 100 however far the box is, and a lower
        // value can only come from something the bullet went through.
        weapon_params w;
        w.power = 100;
        w.impulse = 10;
        w.speed = speed;
        w.fire_distance = distance;
        w.fire_distance_min = 1;
        w.fire_distance_max = 1;
        w.head_coef = 1;
        w.power_falloff = 1;
        w.impulse_falloff = 1;
        w.material = s16(bullet_materials::metal);
        return w;
    }
    static ccartridge unit_cartridge()
    {
        // The factors scale the weapon's own values, so with all of them at 1 a test can work out
        // its expectations from the weapon's numbers alone.
        ccartridge c;
        c.k_power = c.k_impulse = c.k_power_falloff = c.k_impulse_falloff = c.k_speed = 1;
        c.k_head_coef = c.k_fire_distance_min = c.k_fire_distance_max = c.k_fire_distance = c.k_pierce = 1;
        c.k_monster_coef = 0.5f;
        c.material = bullet_materials::metal;
        return c;
    }

    void drain()
    {
        // The calling thread runs the queued jobs itself until the pool is idle, so a test needs
        // no workers and, without them, all bullets fly on this thread. With workers it helps and
        // waits for them.
        threading::taskpool& pool = engine.pool();
        while (!pool.idle())
            pool.help();
    }
    // One game frame of `ms`: the commit and the new jobs, run to the end.
    void frame(u32 ms)
    {
        // The order matters. The clock moves first, since the step's time comes from it; then the
        // events of the last frame's jobs are handed over; then the new jobs are queued and
        // finished. The events found now stay in the server until the next call.
        clock.advance(ms);
        server.commit_events();
        server.update_workload();
        drain();
    }

    // The library first: the world's engine materials map onto its names.
    bullet_materials library;
    support::box_world world;
    level_test::manual_clock clock;
    support::frame_level level;
    // Declared after the world, the clock and the level, so it is destroyed before them, while
    // what its bullets refer to still stands.
    bullet_server server;
    std::vector<gtl::intrusive_ptr<npc_body>> npcs;
};

TEST_F(bullet_flight, a_burst_from_two_metres_hits_the_box_once_a_bullet)
{
    // The near face is 2 m out, and at 300 m/s a frame of 50 ms covers 15 m. The bullets therefore
    // arrive in their first step, and the next frame's commit delivers the hits; the remaining
    // frames would show a bullet that struck twice.
    target_box& box = add_box({0, 0, 2.5f}, {0.5f, 0.5f, 0.5f});
    gtl::intrusive_ptr<gun> weapon = new gun;
    for (u32 i = 0; i < 30; ++i)
        server.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), unit_cartridge(), {}, gtl::weak_ptr<uobject>(weapon.get()), 0, 1);
    // Adding a bullet only puts it on the pending list; nothing flies before the first
    // update_workload.
    EXPECT_EQ(server.pending_count(), 30u);
    for (u32 i = 0; i < 4; ++i)
        frame(50);
    ASSERT_EQ(box.hits.size(), 30u);
    const hit_info& first = box.hits[0];
    EXPECT_FLOAT_EQ(first.power, 100);
    EXPECT_EQ(first.type, 5u);
    EXPECT_EQ(first.material, bullet_materials::metal);
    EXPECT_EQ(first.fraction, 32768);
    EXPECT_TRUE(first.has(1u << 10));
    // Local to the box: its front face.
    EXPECT_NEAR(first.point.z, -0.5f, 1e-3f);
    EXPECT_EQ(weapon->hit_notices, 30u);
    EXPECT_EQ(weapon->missed_notices, 0u);
    EXPECT_EQ(server.pending_count(), 0u);
}

// A throwing knife's stab is one bullet of the knife's melee values: it
// hits a box within its reach and none beyond it.
// A mounted gun's bullets hit with the weapon class of its record; any
// other weapon object's with the class heading its static data.
TEST_F(bullet_flight, a_mounted_guns_hit_bears_the_weapon_class_of_its_record)
{
    target_box& box = add_box({0, 0, 2.5f}, {0.5f, 0.5f, 0.5f});
    kulemet::static_params record;
    // The record holds two different class ids and both guns use the same record, so the ids found
    // in the hits tell which of the two fields was read for which gun.
    record.info.class_id = 0x11110000u;
    record.weapon_class = 0x22220000u;
    gtl::intrusive_ptr<uobject_t<kulemet, 0, 25>> mounted(new uobject_t<kulemet, 0, 25>);
    mounted->params = &record;
    gtl::intrusive_ptr<gun> plain(new gun);
    plain->params = &record;
    server.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), unit_cartridge(), {}, gtl::weak_ptr<uobject>(mounted.get()), 0, 1);
    server.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), unit_cartridge(), {}, gtl::weak_ptr<uobject>(plain.get()), 0, 1);
    for (u32 i = 0; i < 4; ++i)
        frame(50);
    // The hits are told apart by their place in the list: the mounted gun fired first, so its hit
    // must be delivered first.
    ASSERT_EQ(box.hits.size(), 2u);
    EXPECT_EQ(box.hits[0].weapon_class, record.weapon_class) << "the mounted gun";
    EXPECT_EQ(box.hits[1].weapon_class, record.info.class_id) << "another weapon object";
    // The guns only borrow the record, a local of this test, so they let go of it before they are
    // destroyed.
    mounted->params = plain->params = nullptr;
}

TEST_F(bullet_flight, a_knifes_stab_hits_within_its_reach_and_not_beyond)
{
    using knives = object_manager_hud<dagger, dagger_hud_item, 0>;
    knives manager{CLSID_WEAPON_DAGGER};
    vfx::dagger_record fields;
    fields.weapon.version = 27;
    fields.weapon.shot.blt_speed = 300;
    fields.own.melee_distance = 2;
    const vfx::bytes data = vfx::dagger_static_data(fields, false);
    // The record goes into the cache under the class and the number 1, and object_instance(1)
    // below builds the knife from it. So the load must succeed before any knife is asked for.
    ASSERT_NE(manager.cache().load_static_data(
                  {CLSID_WEAPON_DAGGER, 1},
                  create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))))),
              nullptr);
    // Each stab from a place of its own (the knife's), 5 m apart.
    const struct {
        float x, front;
    } rows[] = {{0, 0.5f}, {5, 3.0f}};
    // With a melee distance of 2 m the first box, half a metre out, is struck, and the second, 3 m
    // out, is not. The first box stays in the world for the second stab, which is why that one is
    // made in a lane of its own.
    for (const auto& row : rows) {
        const float front = row.front;
        SCOPED_TRACE(front);
        // The box is a metre deep and its centre is set half a metre behind the wanted distance,
        // so its near face is exactly at the row's front.
        target_box& box = add_box({row.x, 0, front + 0.5f}, {0.5f, 0.5f, 0.5f});
        gtl::intrusive_ptr<gun> holder = new gun;
        auto* object = static_cast<uobject*>(manager.object_instance(1));
        ASSERT_NE(object, nullptr);
        dagger* knife = object->dcast_dagger();
        knife->parent = gtl::weak_ptr<uobject>(holder.get());
        knife->xform.c = {row.x, 0, 0, 1};
        holder->xform.c = {row.x, 0, 0, 1};
        // The stab is set off as the animation does it, by a time tag whose name is the record's
        // melee hit event. The bullet is on the pending list as soon as on_event returns.
        uskeleton::time_tag tag;
        tag.name = str_shared(fields.own.event_melee_hit.c_str());
        knife->on_event(tag, 0, 0);
        ASSERT_EQ(server.pending_count(), 1u);
        const float reach = fields.own.melee_distance * knife->record().cartridge.k_fire_distance;
        for (u32 i = 0; i < 4; ++i)
            frame(50);
        if (front < reach) {
            ASSERT_EQ(box.hits.size(), 1u) << "reach " << reach;
            EXPECT_EQ(box.hits[0].type, 5u);
            EXPECT_EQ(box.hits[0].material, bullet_materials::knife);
        } else {
            EXPECT_TRUE(box.hits.empty()) << "reach " << reach;
        }
        // The manager hands out a plain pointer, so the test ends the object itself. The next row
        // then starts with a new knife and a new holder.
        factory_destroy(object);
    }
}

// Plays every sound with a feedback of its own, so that what it carries
// can be read.
class heard_sounds final : public support::recording_sound {
public:
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        // Each play gets a new feedback, referred to both by the sound and by the list here. The
        // list keeps it alive when the effect's own sound is gone, and the test reads the game
        // data from it.
        sound.feedback = new usound::play_feedback(params);
        played.push_back(sound.feedback);
    }
    std::vector<usound::feedback_ref> played;
};

// An impact sound carries who fired, from where and its AI sound type, so
// that the level's hearers notice where a bullet lands.
TEST_F(bullet_flight, an_impact_sound_tells_the_hearers_its_shooter_origin_and_type)
{
    heard_sounds sounds;
    usound::manager* previous = std::exchange(g_sound, &sounds);
    gtl::intrusive_ptr<gun> shooter(new gun);
    game_material::effect_desc effect;
    effect.sound.id = 1;
    const _vec3<float> start = {1, 2, 3};
    server.fire_effects(effect, uobject::object_ref(shooter.get()), start, uobject::object_ref(), 0, {0, 0, 5, 1}, {0, 1, 0, 0},
                        {0, 0, 1, 0}, 7, false, false, str_shared(), "bullet", 0xFFFF);
    // The global goes back before the first ASSERT. A failed ASSERT returns from the test at once
    // and would otherwise leave g_sound pointing to a local that no longer exists.
    g_sound = previous;
    ASSERT_EQ(sounds.played.size(), 1u);
    const usound::user_data_ref data = sounds.played[0]->game_data();
    ASSERT_TRUE(data);
    // The user data is an untyped pointer here; the cast holds because an impact sound attaches a
    // sound_game_data.
    const sound_game_data& heard = *static_cast<const sound_game_data*>(data->game_data());
    EXPECT_EQ(heard.object.get(), static_cast<uobject*>(shooter.get()));
    EXPECT_EQ(heard.ai_type(), 7u);
    EXPECT_EQ(heard.position.z, 5.0f);
    EXPECT_TRUE(heard.packed & sound_game_data::has_direction);
    // Despite its name the field holds a place and not a unit vector: 2 is the y of the start
    // point {1, 2, 3}. The has_direction bit says that it is filled in.
    EXPECT_EQ(heard.direction.y, 2.0f) << "the shot's origin";

    game_material::effect_desc silent;
    server.fire_effects(silent, uobject::object_ref(shooter.get()), start, uobject::object_ref(), 0, {0, 0, 5, 1}, {0, 1, 0, 0},
                        {0, 0, 1, 0}, 7, false, false, str_shared(), "bullet", 0xFFFF);
    EXPECT_EQ(sounds.played.size(), 1u) << "no sound, nothing played";
}

// A body moving under the bullet.
class moving_box final : public uobject {
public:
    // A velocity across the bullet's flight along z, so the body's share of the particle velocity
    // shows in x and the bullet's in z, and neither can hide the other.
    _vec3<float> lin_vel() const override { return {2, 0, 0}; }
};

// A level that keeps the impact particles it is asked to play.
class impact_level final : public igame_level {
public:
    struct played {
        str_shared effect;
        _vec3<float> velocity;
        uobject* owner;
        u32 flags;
    };
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    void play_particles(const matrix_43T&, const _vec3<float>& velocity, const str_shared& effect,
                        const gtl::weak_ptr<uobject>& owner, const str_shared&, u32 flags) override
    {
        // The owner is kept as a plain pointer for comparison only; the targets outlive the list's
        // use in the test.
        list.push_back({effect, velocity, owner.get(), flags});
    }
    std::vector<played> list;

private:
    support::quiet_dialog m_dialog;
};

// The impact particles fly along the bullet plus the body it hit, on the
// hit body, tinted by the level surface's value (none off the level).
TEST_F(bullet_flight, impact_particles_take_the_bullets_and_the_bodys_velocity_and_the_surfaces_value)
{
    impact_level particles;
    igame_level* previous = std::exchange(g_level, &particles);
    game_material::effect_desc effect;
    effect.particles[effect.particle_count++] = str_shared("sparks");
    gtl::intrusive_ptr<moving_box> moving(new moving_box);
    gtl::intrusive_ptr<target_box> still(new target_box);
    const u16 metal = support::box_world::engine_material(bullet_materials::metal);
    // The table below indexes the engine's materials with this id, so it has to be a real one
    // before the table is built.
    ASSERT_NE(metal, engine_material_factory::no_material);
    // The bullet's share of the velocity is its direction {0, 0, 1}, unscaled by its speed, so the
    // moving body gives {2, 0, 1} and a body at rest {0, 0, 1}. Only the hit on the level takes
    // the material's colour as its flags. The last row uses the table's size, the first id past
    // its end, and must give 0 without reading there.
    const struct {
        const char* what;
        uobject* target;
        u16 geometry;
        _vec3<float> velocity;
        u32 surface;
    } cases[] = {
        {"a moving body", moving.get(), 0xFFFF, {2, 0, 1}, 0},
        {"a body at rest", still.get(), 0xFFFF, {0, 0, 1}, 0},
        {"the level's metal", nullptr, metal, {0, 0, 1}, engine.materials()[metal].color},
        {"a material id past the table", nullptr, u16(engine.materials().size()), {0, 0, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        particles.list.clear();
        server.fire_effects(effect, {}, {0, 0, 0}, uobject::object_ref(c.target), 3, {0, 0, 5, 1}, {0, 1, 0, 0},
                            {0, 0, 1, 0}, 0, true, false, str_shared(), nullptr, c.geometry);
        ASSERT_EQ(particles.list.size(), 1u);
        EXPECT_EQ(particles.list[0].effect, str_shared("sparks"));
        EXPECT_EQ(particles.list[0].owner, c.target);
        EXPECT_FLOAT_EQ(particles.list[0].velocity.x, c.velocity.x);
        EXPECT_FLOAT_EQ(particles.list[0].velocity.z, c.velocity.z);
        EXPECT_EQ(particles.list[0].flags, c.surface);
    }
    g_level = previous;
}

// A bullet starts its flight from its shooter's place when the shot runs in
// the shooter's own update (the gun is the shooter or hangs on it), else
// from the muzzle: a mounted gun's gunner moves on another worker.
TEST(bullet_start, the_shooters_place_only_where_the_shot_runs_in_the_shooters_update)
{
    // The shooter stands at x = 5 and the muzzle is at x = 1, so the start's x alone tells which
    // place was taken. The held gun has the shooter as its parent. The mounted one has no parent,
    // so its bullet must leave from the muzzle although it has a shooter.
    gtl::intrusive_ptr<gun> shooter(new gun), held(new gun), mounted(new gun);
    shooter->xform.c = {5, 6, 7, 1};
    held->parent = gtl::weak_ptr<uobject>(shooter.get());
    const struct {
        const char* name;
        uobject* shooter;
        uobject* fired_by;
        float start_x;
    } cases[] = {
        {"no firing object", shooter.get(), nullptr, 5},
        {"the shooter fires itself", shooter.get(), shooter.get(), 5},
        {"a gun in the shooter's hands", shooter.get(), held.get(), 5},
        {"a mounted gun its gunner fires", shooter.get(), mounted.get(), 1},
        {"no shooter", nullptr, mounted.get(), 1},
    };
    weapon_params w;
    ccartridge ammo;
    for (const auto& c : cases) {
        const cbullet bullet({1, 2, 3}, {0, 0, 1}, w, ammo, gtl::weak_ptr<uobject>(c.shooter),
                             gtl::weak_ptr<uobject>(c.fired_by), 0, 1);
        EXPECT_EQ(bullet.start_pos.x, c.start_x) << c.name;
    }
    held->parent.reset();
}

TEST(bullet_steps, short_frames_step_a_bullet_every_fourth_frame)
{
    cbullet bullet = plain_bullet();
    bullet.tracer_min_dist = 0;
    u32 first = 0;
    // Time adds up in frames of 10 ms. A step of one such frame is already 3 m, far more than the
    // 0.1 m offset, so only the time floor holds the bullet back: 30 ms is too short and 40 ms is
    // enough.
    for (u32 frames = 1; frames <= 8 && !first; ++frames)
        if (bullet.enough_time(0.01f * float(frames), 0.1f))
            first = frames;
    EXPECT_EQ(first, 4u);
    // A slow bullet waits until its step covers min_offset.
    bullet.speed = 1;
    // At 1 m/s the time floor is passed but 50 ms make a step of only 5 cm, short of the 10 cm
    // offset; 200 ms make 20 cm and the bullet may move. Both conditions must hold.
    EXPECT_FALSE(bullet.enough_time(0.05f, 0.1f));
    EXPECT_TRUE(bullet.enough_time(0.2f, 0.1f));
}

TEST_F(bullet_flight, workers_fly_a_burst_while_the_game_thread_adds_more)
{
    target_box& box = add_box({0, 0, 2.5f}, {0.5f, 0.5f, 0.5f});
    gtl::intrusive_ptr<gun> weapon = new gun;
    threading::taskpool& pool = engine.pool();
    pool.spawnworkers(8);
    for (u32 i = 0; i < 200; ++i)
        server.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), unit_cartridge(), {}, gtl::weak_ptr<uobject>(weapon.get()), 0, 1);
    // The first frame flies the 200 bullets of the burst and receives 50 more while the jobs run.
    // The second commits the first hits and flies the newcomers, and the third commits theirs. No
    // bullet may be lost or flown twice, so 250 hits and 250 notices are expected.
    for (u32 i = 0; i < 4; ++i) {
        clock.advance(50);
        server.commit_events();
        server.update_workload();
        // More bullets arrive while the jobs run: they wait for the next frame.
        for (u32 k = 0; k < 50 && i == 0; ++k)
            server.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), unit_cartridge(), {}, gtl::weak_ptr<uobject>(weapon.get()), 0,
                              1);
        drain();
    }
    // The workers leave before the results are read, and the pool is again without threads of its
    // own for the tests that count queued jobs.
    pool.exitworkers();
    EXPECT_EQ(box.hits.size(), 250u);
    EXPECT_EQ(weapon->hit_notices, 250u);
    EXPECT_EQ(server.pending_count(), 0u);
}

TEST_F(bullet_flight, a_bullet_that_cannot_move_ends_at_once_and_one_out_of_range_misses_once)
{
    gtl::intrusive_ptr<gun> weapon = new gun;
    // With no speed no step can ever cover the least offset, so without an early end this bullet
    // would stay on the pending list for good.
    server.add_bullet({0, 0, 0}, {0, 0, 1}, shot(0), unit_cartridge(), {}, gtl::weak_ptr<uobject>(weapon.get()), 0, 1);
    server.add_bullet({0, 0, 0}, {0, 1, 0}, shot(300, 20), unit_cartridge(), {}, gtl::weak_ptr<uobject>(weapon.get()), 0, 1);
    for (u32 i = 0; i < 4; ++i)
        frame(100);
    EXPECT_EQ(server.pending_count(), 0u);
    // The single notice belongs to the second bullet: its step of 100 ms is 30 m, past its range
    // of 20 m. The bullet without speed ends without telling its weapon of a miss.
    EXPECT_EQ(weapon->missed_notices, 1u);
    EXPECT_EQ(weapon->hit_notices, 0u);
}

TEST_F(bullet_flight, gravity_bends_a_step_and_the_range_cuts_the_last_one)
{
    server.gravity_const = 9.8f;
    cbullet bullet = plain_bullet();
    bullet.dir = {1, 0, 0, 0};
    u_vector<bullet_server::event> events;
    float t = 0.1f;
    bool missed = false;
    EXPECT_TRUE(server.calc_bullet(bullet, events, t, missed));
    // In 0.1 s gravity adds 9.8 * 0.1 = 0.98 m/s downwards. The direction is relative to the speed
    // of 300 m/s, so its y becomes -0.98 / 300, about -0.0033.
    EXPECT_NEAR(bullet.dir.y, -0.98f / 300, 1e-5f);
    // The call uses up the time it is given and reports what is left through the same variable, so
    // the time is set again before the second bullet's step.
    EXPECT_FLOAT_EQ(t, 0);
    EXPECT_FALSE(missed);

    cbullet last = plain_bullet();
    last.travelled = 90;
    t = 0.1f;
    // A false return says that the bullet has ended, and the flag says that it ended as a miss.
    // From 90 m a full step would reach 120 m; it is cut at the range of 100 m, with a millimetre
    // over, so that the bullet counts as past its range.
    EXPECT_FALSE(server.calc_bullet(last, events, t, missed));
    EXPECT_TRUE(missed);
    EXPECT_NEAR(last.travelled, 100.001f, 1e-3f);
}

TEST_F(bullet_flight, a_bullet_that_cannot_pierce_stops_at_the_first_box)
{
    target_box& front = add_box({0, 0, 2}, {1, 1, 0.15f});
    // The far box begins at 3.5 m, well inside the first step of 15 m. The same ray meets both
    // boxes, so only the stop at the first one keeps this one from being hit.
    target_box& behind = add_box({0, 0, 4}, {1, 1, 0.5f});
    server.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), unit_cartridge(), {}, {}, 0, 1);
    for (u32 i = 0; i < 4; ++i)
        frame(50);
    ASSERT_EQ(front.hits.size(), 1u);
    EXPECT_FLOAT_EQ(front.hits[0].power, 100);
    EXPECT_TRUE(behind.hits.empty());
    EXPECT_EQ(server.pending_count(), 0u);
}

TEST_F(bullet_flight, a_shoot_through_bullet_keeps_three_quarters_across_a_board_and_stops_in_a_thick_one)
{
    library.desc_of(bullet_materials::wood).shoot_factor = 0.5f;
    library.desc_of(bullet_materials::wood).shoot_dist = 0.6f;
    struct board_case {
        float thickness;
        float behind_power;
    };
    // Wood here has factor 0.5 over 0.6 m. The 0.3 m board uses half of that depth and costs a
    // quarter of the power, so 75 reaches the box behind it. The 0.6 m board uses all of it and
    // the bullet stops inside.
    const board_case cases[] = {{0.3f, 75}, {0.6f, 0}};
    float x = 0;
    for (const board_case& c : cases) {
        target_box& board = add_box({x, 0, 2}, {0.5f, 0.5f, c.thickness / 2}, bullet_materials::wood);
        target_box& behind = add_box({x, 0, 4}, {0.5f, 0.5f, 0.5f}, bullet_materials::wood);
        weapon_params w = shot();
        w.shoot_through = true;
        w.pierce = 1;
        server.add_bullet({x, 0, 0}, {0, 0, 1}, w, unit_cartridge(), {}, {}, 0, 1);
        for (u32 i = 0; i < 4; ++i)
            frame(50);
        ASSERT_EQ(board.hits.size(), 1u) << c.thickness;
        EXPECT_FLOAT_EQ(board.hits[0].power, 100);
        if (c.behind_power > 0) {
            ASSERT_EQ(behind.hits.size(), 1u) << c.thickness;
            EXPECT_NEAR(behind.hits[0].power, c.behind_power, 0.01f);
        } else {
            EXPECT_TRUE(behind.hits.empty()) << c.thickness;
        }
        // The boxes of the first case stay in the world, so the next case is set up 10 m to the
        // side, out of their way.
        x += 10;
    }
}

// A shoot-through bullet crossing both capsules of one body hits it once
// and flies on to the box behind; fired by the body's friend it leaves the
// body untouched.
TEST_F(bullet_flight, a_body_entered_by_two_capsules_takes_one_hit_and_a_friends_bullet_none)
{
    // Each capsule is about 0.2 m deep along the ray, a small part of the 1 m this flesh can be
    // shot through, so the bullet loses some power in both and still has enough to leave the body.
    library.desc_of(bullet_materials::flesh).shoot_factor = 0.5f;
    library.desc_of(bullet_materials::flesh).shoot_dist = 1;
    npc_body& body = add_npc(bullet_materials::flesh);
    target_box& behind = add_box({0, 0, 4}, {0.5f, 0.5f, 0.5f});
    gtl::intrusive_ptr<npc_body> shooter = new npc_body;
    body.health = shooter->health = 100;
    struct shot_case {
        const char* what;
        bool friendly;
        size_t body_hits;
    };
    const shot_case cases[] = {{"a stranger's bullet", false, 1}, {"a friend's bullet", true, 0}};
    for (const shot_case& c : cases) {
        // Both rows shoot at the same body and box, so the records of the first bullet are cleared
        // before the second one flies.
        body.hits.clear();
        behind.hits.clear();
        body.friend_of = c.friendly ? shooter.get() : nullptr;
        weapon_params w = shot();
        w.shoot_through = true;
        server.add_bullet({0, 0, 0.5f}, {0, 0, 1}, w, unit_cartridge(), gtl::weak_ptr<uobject>(shooter.get()), {}, 0,
                          1);
        for (u32 i = 0; i < 4; ++i)
            frame(50);
        EXPECT_EQ(body.hits.size(), c.body_hits) << c.what;
        ASSERT_EQ(behind.hits.size(), 1u) << c.what << ": the bullet flies on";
        // This is checked in both rows: a friend's bullet gives the body no hit but still pays for
        // the way through it, so sparing a friend does not mean that the body is ignored.
        EXPECT_LT(behind.hits[0].power, 100) << c.what << ": the body took some of its power";
    }
}

// A bullet's job reads the objects a death changes: it holds a share of the
// registry's claim from its queuing to its end, is queued only once a
// death job holding the claim alone is done, and a withdrawn job gives its
// share back.
TEST_F(bullet_flight, a_bullets_job_holds_a_share_of_the_claim_that_deaths_take_alone)
{
    entities_core registry;
    g_entities = &registry;
    target_box& box = add_box({0, 0, 2.5f}, {0.5f, 0.5f, 0.5f});
    gtl::intrusive_ptr<gun> weapon = new gun;
    for (u32 i = 0; i < 3; ++i)
        server.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), unit_cartridge(), {}, gtl::weak_ptr<uobject>(weapon.get()), 0, 1);
    // The clock is moved by hand and frame() is not used, because the test has to stop between the
    // queuing of the jobs and their run to count the shares.
    clock.advance(50);
    {
        support::held_claim death(registry);
        server.update_workload();
        // The counter is positive while jobs share the claim and -1 while a death holds it alone.
        // The queuing must wait until the claim is released; adding a share to -1 would give 0,
        // which looks like a free claim.
        EXPECT_TRUE(death.released()) << "the jobs were queued while a death held the claim";
        EXPECT_EQ(death.seen(), -1) << "a share was counted into the claim held alone";
    }
    // The pool has no workers here, so the three jobs are still waiting in it and the count is
    // exact. They give their shares back when drain() runs them.
    EXPECT_EQ(registry.ser_jobs.load(), 3) << "a share for each queued job";
    drain();
    EXPECT_EQ(registry.ser_jobs.load(), 0);
    server.commit_events();
    EXPECT_EQ(box.hits.size(), 3u);
    {
        // This server is destroyed while its only job is still queued. The job will do no work, so
        // the share it took at its queuing has to be given back by the withdrawal.
        bullet_server local;
        level.bullets = &local;
        local.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), unit_cartridge(), {}, {}, 0, 1);
        local.update_workload();
        EXPECT_EQ(registry.ser_jobs.load(), 1);
    }
    EXPECT_EQ(registry.ser_jobs.load(), 0) << "the withdrawn job kept its share";
    // The level referred to the inner server, which is gone by now; it is pointed at the fixture's
    // server again before the teardown runs.
    level.bullets = &server;
    g_entities = nullptr;
}

TEST_F(bullet_flight, the_destructor_withdraws_queued_jobs)
{
    {
        bullet_server local;
        level.bullets = &local;
        local.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), unit_cartridge(), {}, {}, 0, 1);
        local.update_workload();
        // The job is queued and cannot have started, since nothing helps the pool inside this
        // block. The destructor therefore meets it in the state the test is about.
        EXPECT_EQ(local.working_count(), 1u);
    }
    // The blanked job runs nothing: the freed record is never touched.
    drain();
    level.bullets = &server;
}


// ---- tracers and trails ------------------------------------------------------------------------

// A renderer that records the tracers drawn and makes particle models of
// every name but "missing".
class tracer_render final : public urender::server {
public:
    struct drawn {
        _matrix transform;
        str_shared model;
    };
    void add_model(gather_context&, const matrix_43T* transform, const gtl::intrusive_ptr<urender::model>& m,
                   bool all_planes, bool hud_mark, renderable* owner) override
    {
        // Checked in the renderer itself, so that each tracer any of the tests draws is covered:
        // one drawn with all its planes, marked as part of the HUD or given an owner fails at
        // once.
        EXPECT_FALSE(all_planes);
        EXPECT_FALSE(hud_mark);
        EXPECT_EQ(owner, nullptr);
        // The transform arrives as a pointer that may be good for this call only, so the matrix is
        // copied out.
        draws.push_back({matrix4::from_43T(*transform), m->name()});
    }
    gtl::intrusive_ptr<urender::model> model_create_particles(const str_shared& name) override
    {
        // Counted before the name is looked at, so a request that fails is counted too. That lets
        // a test tell "asked for and not found" from "never asked for".
        ++particle_requests;
        if (name == str_shared("missing"))
            return nullptr;
        return new vfx::named_model(name);
    }
    std::vector<drawn> draws;
    u32 particle_requests = 0;
};

class bullet_tracers : public bullet_flight {
protected:
    void SetUp() override
    {
        bullet_flight::SetUp();
        // The renderer is a global, so the one in place is kept and put back in TearDown.
        previous = g_render;
        g_render = &render;
        server.tracer_radius = 0.5f;
        // A metre behind the muzzles, as a shooter's body stands.
        weapon->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 1}};
    }
    void TearDown() override
    {
        g_render = previous;
        // The camera belongs to the engine and outlives the fixture, so it is reset; otherwise the
        // next test would measure its tracers from where this one last looked.
        engine.camera() = engine_camera();
        bullet_flight::TearDown();
    }
    // As the frame's serial step hands the camera to the server.
    void look(const _vector& from, const _vector& along)
    {
        engine.camera().position = from;
        engine.camera().direction = along;
        server.on_serial();
    }
    static ccartridge tracer_cartridge()
    {
        // Starts from the unit cartridge, whose tracer scales are not set there, and brings them
        // to 1, so that the weapon's scales of 0.2 and 3 reach the drawn matrix unchanged.
        ccartridge c = unit_cartridge();
        c.flags = cbullet::flag_tracer;
        c.k_tracer_scale_xy = c.k_tracer_scale_z = c.k_tracer_min_dist = 1;
        c.tracer_mesh = new vfx::named_model(str_shared("tracer_mesh"));
        return c;
    }
    weapon_params tracer_shot(float min_dist) const
    {
        weapon_params w = shot();
        w.tracer_scale_xy = 0.2f;
        w.tracer_scale_z = 3;
        w.tracer_min_dist = min_dist;
        return w;
    }
    void fire(const _vec3<float>& from, const _vec3<float>& along, const weapon_params& w, const ccartridge& c)
    {
        server.add_bullet(from, along, w, c, {}, gtl::weak_ptr<uobject>(weapon.get()), 0, 1);
    }
    // One forward pass over the pending bullets; how many tracers it drew.
    size_t draw()
    {
        render.draws.clear();
        // Raw storage stands in for the renderer's context, which is passed on by reference. The
        // add_model of this fixture's renderer does not read it; a renderer that did would need a
        // real one.
        alignas(16) static char storage[16];
        server.render(*reinterpret_cast<gather_context*>(storage));
        return render.draws.size();
    }

    tracer_render render;
    urender::server* previous = nullptr;
    gtl::intrusive_ptr<gun> weapon = new gun;
};

float dot3(const _vector& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TEST_F(bullet_tracers, a_tracer_is_drawn_near_the_view_beyond_its_shooter_and_scaled_along_its_flight)
{
    struct tracer_case {
        const char* what;
        _vec3<float> pos;
        _vec3<float> dir;
        _vector camera;
        _vector view;
        float min_dist;
        bool tracer_flag;
        bool drawn;
    };
    // The weapon stands at z = -1, so a bullet at z = 4 is exactly 5 m from it and not yet beyond
    // a minimum of 5, while one at 4.1 is. The camera moves along with the bullet in these rows,
    // so the view cannot decide them. The rows up and down fly along the y axis, where sideways
    // axes built from a fixed up vector would collapse to zero.
    const tracer_case cases[] = {
        {"fired from the camera along the view", {0, 0, 0}, {0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, 0, true, true},
        {"within tracer_min_dist of the shooter", {0, 0, 4}, {0, 0, 1}, {0, 0, 4, 1}, {0, 0, 1, 0}, 5, true, false},
        {"beyond tracer_min_dist", {0, 0, 4.1f}, {0, 0, 1}, {0, 0, 4.1f, 1}, {0, 0, 1, 0}, 5, true, true},
        {"without the tracer flag", {0, 0, 0}, {0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, 0, false, false},
        {"three metres beside the camera", {0, 0, 0}, {0, 0, 1}, {3, 0, 0, 1}, {0, 0, 1, 0}, 0, true, false},
        {"straight up", {0, 0, 0}, {0, 1, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0, true, true},
        {"straight down", {0, 0, 0}, {0, -1, 0}, {0, 0, 0, 1}, {0, -1, 0, 0}, 0, true, true},
    };
    for (const tracer_case& c : cases) {
        look(c.camera, c.view);
        ccartridge ammo = tracer_cartridge();
        if (!c.tracer_flag)
            ammo.flags = 0;
        fire(c.pos, c.dir, tracer_shot(c.min_dist), ammo);
        ASSERT_EQ(draw(), c.drawn ? 1u : 0u) << c.what;
        // The bullet is in the render set even when no tracer was drawn: the set holds the
        // bullets, and whether one shows is decided while drawing.
        EXPECT_EQ(server.render_set_size(), 1u) << c.what;
        // Removes the bullet without flying it, so that the next row draws its own bullet alone.
        server.clear();
        if (!c.drawn)
            continue;
        const _matrix& m = render.draws[0].transform;
        EXPECT_EQ(render.draws[0].model, str_shared("tracer_mesh"));
        EXPECT_NEAR(std::sqrt(dot3(m.i, m.i)), 0.2f, 1e-5f) << c.what;
        EXPECT_NEAR(std::sqrt(dot3(m.j, m.j)), 0.2f, 1e-5f) << c.what;
        // The long axis is the flight direction times the length scale of 3. Together with the two
        // axes of length 0.2 and the zero dot products below, this shows a matrix that stretches
        // the mesh along the flight without shearing it.
        EXPECT_NEAR(m.k.x, c.dir.x * 3, 1e-5f) << c.what;
        EXPECT_NEAR(m.k.y, c.dir.y * 3, 1e-5f) << c.what;
        EXPECT_NEAR(m.k.z, c.dir.z * 3, 1e-5f) << c.what;
        EXPECT_NEAR(dot3(m.i, m.j), 0, 1e-5f) << c.what;
        EXPECT_NEAR(dot3(m.i, m.k), 0, 1e-5f) << c.what;
        EXPECT_NEAR(dot3(m.j, m.k), 0, 1e-5f) << c.what;
        EXPECT_NEAR(m.c.x, c.pos.x, 1e-5f) << c.what;
        EXPECT_NEAR(m.c.z, c.pos.z, 1e-5f) << c.what;
    }
    // The camera the frame's end moves is not the one measured from until
    // the next serial step hands it over.
    look({0, 0, 0, 1}, {0, 0, 1, 0});
    engine.camera().position = {3, 0, 0, 1};
    fire({0, 0, 0}, {0, 0, 1}, tracer_shot(0), tracer_cartridge());
    EXPECT_EQ(draw(), 1u) << "measured from the serial step's camera";
    server.clear();
    server.on_serial();
    fire({0, 0, 0}, {0, 0, 1}, tracer_shot(0), tracer_cartridge());
    EXPECT_EQ(draw(), 0u) << "three metres beside the camera handed over";
    server.clear();
    // The render set follows the pending list, emptied with it.
    for (u32 i = 0; i < 5; ++i)
        fire({0, 0, 0}, {0, 0, 1}, tracer_shot(0), tracer_cartridge());
    // A render set built without drawing must hold the five bullets just fired, and an emptied
    // pending list must empty it again. Kept entries would refer to bullets that are gone.
    server.commit_render_set();
    EXPECT_EQ(server.render_set_size(), 5u);
    server.clear();
    server.commit_render_set();
    EXPECT_EQ(server.render_set_size(), 0u);
}

// A streak that reaches a metre behind its bullet (the demo's is so, at its
// scale), 0.1 across, on bullets coming at the eye: nearer than a metre to
// the eye its end face would fill much of the view, and it is not drawn;
// one that leaves the eye along the view is drawn however near.
TEST_F(bullet_tracers, a_streak_coming_at_the_eye_is_not_drawn_within_a_metre_of_it)
{
    // Ten times the fixture's radius, so that the bullet 1.5 m beside the eye still counts as near
    // the view and only the rule for the approaching end face decides these rows.
    server.tracer_radius = 5;
    struct streak_case {
        const char* what;
        _vec3<float> pos, dir;
        _vector view;
        bool drawn;
    };
    // The second and third rows are at the same depth, half a metre before the eye, and differ
    // only in the 1.5 m to the side. The rule thus goes by the distance to the eye and not by
    // depth alone. The last row is nearest of all but flies away from the eye.
    const streak_case cases[] = {
        {"3 m before the eye", {0, 0, -3}, {0, 0, 1}, {0, 0, -1, 0}, true},
        {"half a metre before the eye", {0, 0, -0.5f}, {0, 0, 1}, {0, 0, -1, 0}, false},
        {"half a metre before the eye, 1.5 m beside it", {1.5f, 0, -0.5f}, {0, 0, 1}, {0, 0, -1, 0}, true},
        {"leaving the eye along the view", {0, 0, 0}, {0, 0, 1}, {0, 0, 1, 0}, true},
    };
    for (const streak_case& c : cases) {
        look({0, 0, 0, 1}, c.view);
        ccartridge ammo = tracer_cartridge();
        ammo.tracer_mesh->bounding_box = {{-0.05f, -0.05f, -1, 1}, {0.05f, 0.05f, 0, 1}};
        fire(c.pos, c.dir, tracer_shot(0), ammo);
        EXPECT_EQ(draw(), c.drawn ? 1u : 0u) << c.what;
        server.clear();
    }
}

TEST_F(bullet_tracers, a_particle_tracer_is_made_only_for_a_bullet_that_starts_near_the_view_beyond_its_shooter)
{
    support::log_capture log;
    look({0, 0, 0, 1}, {0, 0, 1, 0});
    struct particle_case {
        const char* what;
        const char* name;
        float min_dist;
        u32 requests;
        bool drawn;
    };
    const particle_case cases[] = {
        {"beyond the shooter", "tracer_fx", 0, 1, true},
        {"within tracer_min_dist", "tracer_fx", 5, 0, false},
        {"an effect that does not exist", "missing", 0, 1, false},
    };
    for (const particle_case& c : cases) {
        render.particle_requests = 0;
        ccartridge ammo = tracer_cartridge();
        // Without a mesh the bullet has to take its particles, and the renderer counts the
        // requests for those.
        ammo.tracer_mesh = nullptr;
        ammo.bullet_particles = str_shared(c.name);
        fire({0, 0, 0}, {0, 0, 1}, tracer_shot(c.min_dist), ammo);
        // Read before the first draw, so the model is asked for when the bullet is added. A bullet
        // that starts too near its shooter asks for none, and a missing effect is asked for once
        // and leaves a bullet that flies without a tracer.
        EXPECT_EQ(render.particle_requests, c.requests) << c.what;
        ASSERT_EQ(draw(), c.drawn ? 1u : 0u) << c.what;
        if (c.drawn) {
            EXPECT_EQ(render.draws[0].model, str_shared(c.name));
        }
        server.clear();
    }
    EXPECT_TRUE(log.has("!failed to load tracer particles [missing]"));
}

TEST_F(bullet_tracers, a_near_tracer_steps_every_frame_and_others_wait_for_their_step)
{
    cbullet bullet = plain_bullet();
    look({0, 0, 0, 1}, {0, 0, 1, 0});
    // 10 ms are under the time floor, and the bullet is near the view but no tracer. With the flag
    // set the same step of 3 m is allowed at once.
    EXPECT_FALSE(bullet.enough_time(0.01f, 0.1f));
    bullet.flags = cbullet::flag_tracer;
    EXPECT_TRUE(bullet.enough_time(0.01f, 0.1f));
    // The near-camera rule lifts only the time floor.
    bullet.speed = 1;
    // At 1 m/s the step would be 1 cm, under the offset of 10 cm, which holds for a near tracer
    // too. The last check goes back to full speed but moves the camera 3 m aside, and the time
    // floor applies again.
    EXPECT_FALSE(bullet.enough_time(0.01f, 0.1f));
    look({3, 0, 0, 1}, {0, 0, 1, 0});
    bullet.speed = 300;
    EXPECT_FALSE(bullet.enough_time(0.01f, 0.1f));
}

TEST_F(bullet_tracers, the_first_hit_beyond_twenty_metres_leaves_a_trail_and_no_later_hit_does)
{
    ccartridge ammo = unit_cartridge();
    ammo.trail_mesh = new vfx::named_model(str_shared("trail_mesh"));
    ammo.trail_time = 400;
    ammo.trail_beg_scale_xy = {0.1f, 0.2f};
    ammo.trail_end_scale_xy = {0.3f, 0.4f};
    const uobject::object_ref gun_ref(weapon.get());
    add_box({0, 0, 25.5f}, {0.5f, 0.5f, 0.5f});
    // Reading the key also advances the counter, so the trail of the next shot gets the one after
    // it, modulo 16. Nothing else may take a key between this line and the hit, or the find below
    // would look for the wrong trail.
    const u32 key = (bullet_server::next_trail_key() + 1) % 16;
    fire({0, 0, 0}, {0, 0, 1}, shot(), ammo);
    for (u32 i = 0; i < 4; ++i)
        frame(50);
    level_overlays::cheat_render trail;
    ASSERT_TRUE(level.overlays->find(gun_ref, ammo.trail_mesh, key, trail));
    const _matrix placed = matrix4::from_43T(trail.transform);
    EXPECT_NEAR(placed.c.z, 0, 1e-3f) << "it starts where the shot came from";
    EXPECT_NEAR(trail.a.x, 0.1f, 1e-6f);
    EXPECT_NEAR(trail.a.y, 0.2f, 1e-6f);
    // The near face of the box is 25 m from the muzzle, and that length is the z scale of both the
    // trail's start and its end. Only the widths change over its time, from the cartridge's begin
    // scale to its end scale.
    EXPECT_NEAR(trail.a.z, 25, 1e-3f);
    EXPECT_NEAR(trail.b.x, 0.3f, 1e-6f);
    EXPECT_NEAR(trail.b.z, 25, 1e-3f);
    EXPECT_EQ(trail.duration, 400u);
    EXPECT_EQ(level.overlays->live_count(), 1u);

    // A shoot-through bullet whose first hit is at 15 m leaves none, nor
    // at the box beyond 20 m.
    add_box({5, 0, 15}, {0.5f, 0.5f, 0.1f});
    // Set 5 m to the side, clear of the first box. The thin box in front has its face at 14.9 m,
    // so it takes the bullet's first hit within 20 m, and the second hit at 25 m comes too late
    // for a trail.
    add_box({5, 0, 25.5f}, {0.5f, 0.5f, 0.5f});
    weapon_params through = shot();
    through.shoot_through = true;
    through.pierce = 1;
    fire({5, 0, 0}, {0, 0, 1}, through, ammo);
    // A bullet whose weapon is gone before its first hit leaves none.
    gtl::intrusive_ptr<gun> brief = new gun;
    server.add_bullet({0, 0, 0}, {0, 0, 1}, shot(), ammo, {}, gtl::weak_ptr<uobject>(brief.get()), 0, 1);
    // The server holds the weapon weakly, so dropping this one reference ends the gun before the
    // bullet has moved.
    brief = nullptr;
    for (u32 i = 0; i < 4; ++i)
        frame(50);
    EXPECT_EQ(level.overlays->live_count(), 1u);
}

TEST(trail_keys, run_from_one_to_fifteen_then_zero)
{
    u32 last = bullet_server::next_trail_key();
    bool wrapped = false;
    // Twenty keys are more than the cycle of sixteen, so the step from 15 to 0 is met wherever the
    // earlier tests left the shared counter.
    for (u32 i = 0; i < 20; ++i) {
        const u32 key = bullet_server::next_trail_key();
        EXPECT_EQ(key, (last + 1) % 16);
        EXPECT_LT(key, 16u);
        wrapped = wrapped || (last == 15 && key == 0);
        last = key;
    }
    EXPECT_TRUE(wrapped);
}

// ---- a magazine weapon's burst, end to end ------------------------------------------------

// A level that plays the particles it is asked for by name only.
class shot_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    void play_particles(const matrix_43T& where, const _vec3<float>&, const str_shared& effect,
                        const gtl::weak_ptr<uobject>&, const str_shared&, u32) override
    {
        // Copies the matrix, because a later test takes the shell's place from it once the shot is
        // over.
        played.push_back({effect, where});
    }
    struct particles_played {
        str_shared effect;
        matrix_43T where;
    };
    std::vector<particles_played> played;

private:
    support::quiet_dialog m_dialog;
};

// A renderer with lights, recording particle models and recorded draws.
class shot_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::light_proxy> create_light() override { return new urender::light_proxy; }
    gtl::intrusive_ptr<urender::model> model_create(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>&,
                                                    u32) override
    {
        return new vfx::named_model(name);
    }
    gtl::intrusive_ptr<urender::model> model_create_particles(const str_shared& name) override
    {
        // A log and a model are added together, so the same index in both lists belongs to one
        // model. The burst test counts on this when it looks up the flame's plays and rewinds.
        logs.emplace_back();
        made.emplace_back(new support::particle_model(name, logs.back(), false));
        return made.back();
    }
    void add_model(gather_context&, const matrix_43T*, const gtl::intrusive_ptr<urender::model>& m, bool, bool,
                   renderable*) override
    {
        drawn.push_back(m->name());
    }
    u32 made_named(const char* name) const
    {
        u32 count = 0;
        for (const auto& m : made)
            count += m->name() == str_shared(name) ? 1 : 0;
        return count;
    }
    // A deque: the models made keep references to their logs.
    std::deque<support::effect_log> logs;
    std::vector<gtl::intrusive_ptr<urender::model>> made;
    std::vector<str_shared> drawn;
};

// An NPC holding the weapon: hears of its shots.
class shooting_npc final : public base_npc {
public:
    bool is_alive() const override { return true; }
    void notify_is_fire(weapon* gun, dynamite*) override { fired_with.push_back(gun); }
    std::vector<weapon*> fired_with;
};

// The abzac of a record whose shots name a flame, a shell and tracer
// particles and light the muzzle, held by an NPC four metres behind its
// muzzle, with the camera at the muzzle looking along the shots.
class magazine_burst : public bullet_flight {
protected:
    using manager = object_manager_hud<weapon_abzac, weapon_abzac_hud_item, 0>;

    void SetUp() override
    {
        bullet_flight::SetUp();
        previous = g_render;
        g_render = &render;
        // The base fixture has made its own level the current one. This one takes its place to
        // record particles, so it needs the bullet server as well.
        burst_level.bullets = &server;
        g_level = &burst_level;
        server.tracer_radius = 0.5f;
        engine.camera().position = muzzle;
        engine.camera().direction = {0, 0, 1, 0};
        server.on_serial();
        vfx::weapon_record_fields weapon;
        weapon.hud_fire_bone = weapon.hud_shell_bone = "";
        weapon.shot.flame_particles = "flame";
        weapon.shot.shell_particles = "shell";
        weapon.shot.light_range = 5;
        vfx::firearm_fields firearm;
        firearm.mag_size = 30;
        firearm.cartridge = {.k_material = "metal", .ammo_material = "metal", .bullet_particles = "tracer",
                             .trail_mesh = "trail", .flags0 = 0x04};
        // A derived fixture changes the shot here, after the common values are set and before the
        // record is written to bytes. A later change would not reach the weapon.
        shape(weapon.shot);
        const vfx::bytes record = vfx::firearm_static_record("WEAPON_ABZAC", weapon, firearm);
        ASSERT_NE(managers.cache().load_static_data({CLSID_WEAPON_ABZAC, 1},
                                                    create_u_archive_stream(support::owning_reader(record.data(),
                                                                                                   record.size()))),
                  nullptr);
        object = static_cast<uobject*>(managers.object_instance(1));
        gun = object->dcast_weapon_magazined();
        ASSERT_NE(gun, nullptr);
        gun->xform.c = muzzle;
        // The holder stands at the origin and the muzzle is 4 m ahead of it, which is the distance
        // the tracer's minimum from the shooter is measured against.
        holder->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        gun->parent = uobject::object_ref(holder.get());
        gun->ammo_loaded(30);
    }
    // What a fixture changes in the shot records.
    virtual void shape(vfx::weapon_shot_fields&) {}
    void TearDown() override
    {
        // The object is null when the setup stopped before creating it. Otherwise the weapon
        // leaves its holder, stops its flame and is destroyed while this fixture's renderer is
        // still the current one, since its flame and light came from there.
        if (object) {
            gun->parent.reset();
            gun->stop_flame_particles();
            factory_destroy(object);
        }
        g_render = previous;
        engine.camera() = engine_camera();
        bullet_flight::TearDown();
    }
    void shoot()
    {
        // One shot is this pair of calls, the trace first. The tests expect a pair to use one
        // round, add one bullet and tell the holder once, so neither call may be made alone.
        gun->fire_trace(muzzle, {0, 0, 1, 0}, {1, 0, 0, 0}, 0);
        gun->on_shot(1, 0);
    }
    size_t draw()
    {
        render.drawn.clear();
        alignas(16) static char storage[16];
        server.render(*reinterpret_cast<gather_context*>(storage));
        return render.drawn.size();
    }

    const _vector muzzle = {0, 0, 4, 1};
    shot_level burst_level;
    shot_render render;
    urender::server* previous = nullptr;
    manager managers{CLSID_WEAPON_ABZAC};
    uobject* object = nullptr;
    weapon_magazined* gun = nullptr;
    gtl::intrusive_ptr<shooting_npc> holder = new shooting_npc;
};

TEST_F(magazine_burst, a_burst_flashes_plays_the_flame_drops_shells_tells_its_holder_and_draws_tracers)
{
    constexpr u32 shots = 3;
    for (u32 i = 0; i < shots; ++i)
        shoot();
    EXPECT_EQ(gun->ammo_loaded(), 30u - shots);

    ASSERT_TRUE(gun->light) << "the first flash makes the muzzle light";
    EXPECT_NE(gun->light->data.flags & urender::light_flags::enabled, 0u) << "and lights it";
    EXPECT_GT(gun->light_time_left, 0);

    ASSERT_EQ(render.made_named("flame"), 1u) << "one flame, rewound for each later shot";
    ASSERT_TRUE(gun->flame_model);
    EXPECT_TRUE(gun->flame_model->p_control()->playing());
    u32 flame_plays = 0, flame_rewinds = 0;
    // Several models may carry the name, so plays and rewinds are added up over all of them. Three
    // shots give one play and two rewinds; a flame that was started anew for each shot would show
    // three plays.
    for (size_t i = 0; i < render.made.size(); ++i)
        if (render.made[i]->name() == str_shared("flame")) {
            flame_plays += render.logs[i].plays;
            flame_rewinds += render.logs[i].rewinds;
        }
    EXPECT_EQ(flame_plays, 1u);
    EXPECT_EQ(flame_rewinds, shots - 1);

    u32 shells = 0;
    for (const shot_level::particles_played& p : burst_level.played)
        shells += p.effect == str_shared("shell") ? 1 : 0;
    EXPECT_EQ(shells, shots) << "a shell for each shot within the shell distance of the camera";

    ASSERT_EQ(holder->fired_with.size(), shots) << "the holding NPC hears of each shot once";
    for (weapon* told : holder->fired_with)
        EXPECT_EQ(told, gun->dcast_weapon());

    ASSERT_EQ(server.pending_count(), shots);
    EXPECT_EQ(render.made_named("tracer"), shots) << "each bullet starts beyond its holder with its tracer";
    EXPECT_EQ(draw(), shots) << "drawn from the first frame, before any bullet moved";
    for (const str_shared& name : render.drawn)
        EXPECT_EQ(name, str_shared("tracer"));

    // A step of three seconds right after the flash leaves half of it, so
    // that a frame that long still draws it; the next step ends it.
    gtl::intrusive_ptr<urender::light_proxy> light = gun->light;
    gun->update_so(3000);
    EXPECT_NE(light->data.flags & urender::light_flags::enabled, 0u);
    // The step is far longer than the light lives, yet the first update after the flash takes only
    // half of the lifetime. The second one finds the flash no longer fresh and puts it out.
    EXPECT_FLOAT_EQ(gun->light_time_left, gun->cur_light_lifetime() / 2);
    gun->update_so(3000);
    EXPECT_EQ(light->data.flags & urender::light_flags::enabled, 0u);
}

TEST_F(magazine_burst, a_thousand_shots_leave_along_the_aim_and_each_draws_its_tracer_from_the_first_frame)
{
    // With no scatter weights every bullet flies along the aim: a target
    // 10 cm across 10 m ahead takes them all.
    constexpr u32 shots = 1000;
    // The target reaches 5 cm to each side of the aim at 10 m, so a stray of about 0.005 in the
    // direction would already miss it. That makes the count of hits a check on the aim.
    target_box& target = add_box({muzzle.x, muzzle.y, muzzle.z + 10}, {0.05f, 0.05f, 0.05f});
    u32 fired = 0, drawn_first = 0;
    while (fired < shots) {
        // Loads at most a magazine and no more than the shots still to come: 33 loads of 30 and a
        // last one of 10 make exactly 1000.
        gun->ammo_loaded(std::min(30u, shots - fired));
        const u32 loaded = gun->ammo_loaded();
        for (u32 i = 0; i < loaded; ++i)
            shoot();
        fired += loaded;
        ASSERT_EQ(gun->ammo_loaded(), 0u);
        // Drawn before the first frame moves a bullet, so what is counted here are the tracers at
        // the muzzle.
        drawn_first += u32(draw());
        // The limit on the steps keeps a bullet that never ends from hanging the test; the check
        // after the loop reports it instead.
        for (u32 step = 0; step < 10 && server.pending_count() > 0; ++step)
            frame(50);
        ASSERT_EQ(server.pending_count(), 0u);
    }
    // The last hits are handed over at the next frame's commit.
    frame(50);
    EXPECT_EQ(drawn_first, shots);
    EXPECT_EQ(target.hits.size(), shots);
    EXPECT_EQ(holder->fired_with.size(), shots);
    EXPECT_EQ(render.made_named("flame"), 1u);
}

TEST_F(magazine_burst, a_first_hit_25_metres_out_leaves_the_cartridges_trail_for_its_time)
{
    const gtl::intrusive_ptr<urender::model>& mesh = gun->cartridge().trail_mesh;
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name(), str_shared("trail"));
    // The near face is 25 m beyond the muzzle, past the 20 m from which a first hit leaves a
    // trail, and the trail is as long as that way.
    add_box({muzzle.x, muzzle.y, muzzle.z + 25.5f}, {0.5f, 0.5f, 0.5f});
    const u32 key = (bullet_server::next_trail_key() + 1) % 16;
    shoot();
    for (u32 step = 0; step < 10 && server.pending_count() > 0; ++step)
        frame(50);
    level_overlays::cheat_render trail;
    ASSERT_TRUE(burst_level.overlays->find(uobject::object_ref(object), mesh, key, trail));
    EXPECT_NEAR(trail.a.z, 25, 1e-2f) << "as long as the flight";
    EXPECT_EQ(trail.duration, 200u) << "the cartridge's trail_time";
    EXPECT_NEAR(matrix4::from_43T(trail.transform).c.z, muzzle.z, 1e-2f) << "it starts at the muzzle";
}

// The same abzac whose shots stray up and to both sides but never down,
// whose dispersion lies within [0.02, 0.05] (0.08 after an NPC's shot: the
// record is a one-shot weapon) and whose shells show within 7.5 m.
class magazine_scatter : public magazine_burst {
protected:
    void shape(vfx::weapon_shot_fields& shot) override
    {
        shot.axes[0] = 1; // left
        shot.axes[1] = 1; // up
        shot.axes[2] = 1; // right
        shot.axes[3] = 0; // down
        shot.dispersion_min = min;
        shot.dispersion_max = max;
        shot.dispersion_max_npc = max_npc;
        shot.one_shot_weapon = true;
        shot.shell_occlusion_distance = shell_distance;
    }
    // Flies what is pending out of its range.
    void fly_out()
    {
        for (u32 step = 0; step < 20 && server.pending_count() > 0; ++step)
            frame(50);
        // An ASSERT in a helper leaves the helper only, so after a failure here the calling test
        // goes on.
        ASSERT_EQ(server.pending_count(), 0u);
    }
    u32 shells() const
    {
        u32 count = 0;
        for (const shot_level::particles_played& p : burst_level.played)
            count += p.effect == str_shared("shell") ? 1 : 0;
        return count;
    }

    static constexpr float min = 0.02f, max = 0.05f, max_npc = 0.08f, shell_distance = 7.5f;
};

TEST_F(magazine_scatter, a_thousand_shots_never_go_below_the_aim_and_the_dispersion_keeps_its_bounds)
{
    // The aim is +z with +x to the right, so the up axis is +y.
    constexpr u32 shots = 1000;
    // The loop counts and the checks come after it, so a fault in the scatter gives one message
    // with its number and not one for each of a thousand shots.
    u32 fired = 0, below = 0, out_of_bounds = 0, over_after_update = 0;
    float highest = 0, leftmost = 0, rightmost = 0, most = 0;
    while (fired < shots) {
        gun->ammo_loaded(std::min(30u, shots - fired));
        const u32 loaded = gun->ammo_loaded();
        for (u32 i = 0; i < loaded; ++i) {
            shoot();
            const _vec3<float>& d = gun->last_shot_dir;
            below += d.y < 0 ? 1 : 0;
            highest = std::max(highest, d.y);
            leftmost = std::min(leftmost, d.x);
            rightmost = std::max(rightmost, d.x);
            // Up to the next update the dispersion may stand above the ordinary bound of 0.05, as
            // far as the NPC's 0.08, so the wider interval is the right one here.
            out_of_bounds += gun->dispersion < min || gun->dispersion > max_npc ? 1 : 0;
            most = std::max(most, gun->dispersion);
        }
        fired += loaded;
        // The smallest possible update: 1 ms is enough to bring the dispersion from up to 0.08
        // back under 0.05, so the check is on the clamp and not on a slow decay.
        gun->update_so(1);
        over_after_update += gun->dispersion > max || gun->dispersion < min ? 1 : 0;
        fly_out();
    }
    EXPECT_EQ(below, 0u) << "no down weight: no bullet below the aim line";
    EXPECT_GT(highest, 0.01f) << "the up weight scatters upward";
    EXPECT_LT(leftmost, -0.01f) << "and the side weights to both sides";
    EXPECT_GT(rightmost, 0.01f);
    EXPECT_EQ(out_of_bounds, 0u) << "after each shot within [dispersion_min, dispersion_max_npc]";
    // The largest value must be the bound itself. Staying below it would also pass the interval
    // check, but would mean that the NPC's bound was never used.
    EXPECT_FLOAT_EQ(most, max_npc) << "the NPC's shots climb to their own bound";
    EXPECT_EQ(over_after_update, 0u) << "the next update clamps by dispersion_max";
}

TEST_F(magazine_scatter, a_shell_exactly_at_its_distance_from_the_camera_shows_and_one_a_hair_beyond_does_not)
{
    // Where the shot drops its shell: near the camera at the muzzle.
    shoot();
    ASSERT_EQ(shells(), 1u);
    const _vector at = matrix4::from_43T(burst_level.played.back().where).c;
    const float exactly = at.z - shell_distance;
    // The camera takes the shell's x and y, so the distance is the difference in z alone. Floats
    // round, so the test first makes sure that subtracting 7.5 and taking the difference again
    // gives exactly 7.5; otherwise the first row would test a neighbouring value.
    ASSERT_EQ(at.z - exactly, shell_distance) << "the test's premise: the distance is exact in floats";
    struct camera_case {
        const char* what;
        float z;
        u32 shells;
    };
    // Floats of a few metres lie well under a micrometre apart, so the 10 micrometres of the
    // second row survive the rounding. The distance itself still shows the shell: the limit is
    // inclusive.
    const camera_case cases[] = {
        {"exactly at the distance", exactly, 1},
        {"ten micrometres beyond", exactly - 1e-5f, 0},
        {"well within", at.z - 1, 1},
    };
    for (const camera_case& c : cases) {
        engine.camera().position = {at.x, at.y, c.z, 1};
        burst_level.played.clear();
        gun->ammo_loaded(1);
        shoot();
        EXPECT_EQ(shells(), c.shells) << c.what;
    }
}

TEST_F(magazine_scatter, the_flash_slides_from_half_a_metre_ahead_to_half_behind_and_a_second_in_the_frame_starts_none)
{
    shoot();
    ASSERT_TRUE(gun->light);
    // A reference into the gun's light, so every later read shows its present state. It holds as
    // long as the gun keeps the same light object.
    const urender::light_data& light = gun->light->data;
    const float lifetime = gun->cur_light_lifetime();
    ASSERT_FLOAT_EQ(gun->light_time_left, lifetime);
    // Where the light stands against the fire point, along the barrel.
    auto offset = [&] {
        // Projects the way from the fire point to the light onto the barrel: positive is ahead of
        // the muzzle, negative behind it.
        const _vector p = gun->current_fire_point(1), d = gun->current_fire_direction(1);
        return (light.position.x - p.x) * d.x + (light.position.y - p.y) * d.y + (light.position.z - p.z) * d.z;
    };
    EXPECT_NEAR(offset(), 0.5f, 1e-5f) << "the flash starts half a metre ahead of the muzzle";
    float last = offset(), brightest = light.color.w;
    u32 steps = 0;
    while (gun->light_time_left > 0) {
        gun->update_so(10);
        // The update that uses up the time puts the light out, so there is no lit position left to
        // compare and the step is not counted.
        if (gun->light_time_left <= 0)
            break;
        ++steps;
        // The share of the lifetime left runs from 1 to 0 and the offset is that share less a
        // half: 0.5 m ahead at the start, 0 at half time, and 0.25 m behind the muzzle with a
        // quarter left.
        const float k = gun->light_time_left / lifetime;
        EXPECT_NEAR(offset(), k - 0.5f, 1e-5f) << "step " << steps;
        EXPECT_LT(offset(), last) << "it moves back every step";
        EXPECT_LT(light.color.w, brightest) << "and fades";
        last = offset();
        brightest = light.color.w;
    }
    EXPECT_GE(steps, 5u);
    EXPECT_LT(last, -0.3f) << "it ends behind the muzzle";
    EXPECT_GE(last, -0.5f) << "no more than half a metre behind";
    EXPECT_EQ(light.flags & urender::light_flags::enabled, 0u) << "and goes out";

    // A second shot in the same engine frame starts no flash.
    const u32 seed = urandom::game.seed;
    // The time left is over by now, so a flash that started again would set it anew. Together with
    // the unchanged random seed this shows that the call returned before it drew or set anything.
    const float left = gun->light_time_left;
    gun->light_start();
    EXPECT_EQ(urandom::game.seed, seed) << "no colour or range drawn";
    EXPECT_EQ(gun->light_time_left, left) << "no new fade";
    EXPECT_EQ(light.flags & urender::light_flags::enabled, 0u);
}

} // namespace
