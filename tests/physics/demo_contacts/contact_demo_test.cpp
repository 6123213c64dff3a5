// Contacts in the real engine, on the running demo level: a crate dropped
// onto the floor hears one hit for its landing and none while it rests
// within 400 ms; the level's contact callback hears the demo statue's stone
// land on the floor's concrete once, and the game material library plays
// their pair's sound and one of its particle systems; a body dropped beyond
// the level's edge falls onto the bottom plane under the level and is taken
// out of its shell, without a hit; the demo body's step and melee
// collections are the library's. The engine's own frames step the world and
// deliver the hits.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "graphics/material_writers.h"
#include "models/model_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "particles/particle_manager.h"
#include "physics/demo/physics_demo.h"
#include "physics/shells/nx_element.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/engine_frames.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Sound and particle services that record what the game asks of them,
// installed before the engine starts (the engine keeps them to its end): a
// sound is bound to a definition of its name, so that playing it tells
// the name.
class recorded_sounds final : public support::recording_sound {
public:
    void create(usound::sound& sound, const str_shared& name) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        gtl::intrusive_ptr<usound::handle_def> definition(new usound::handle_def);
        definition->name = name;
        sound = usound::sound();
        sound.definition = definition.get();
        m_definitions.push_back(definition);
    }
    void play(usound::sound& sound, const usound::play_params&) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_played.emplace_back(sound.name().c_str());
    }
    bool played(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return std::find(m_played.begin(), m_played.end(), name) != m_played.end();
    }

private:
    std::mutex m_lock;
    std::vector<gtl::intrusive_ptr<usound::handle_def>> m_definitions;
    std::vector<std::string> m_played;
};

class recorded_particles final : public upapi::particle_manager {
public:
    upapi::system_def* find_system(const str_shared& name) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_asked.emplace_back(name.c_str());
        return nullptr;
    }
    bool asked(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return std::find(m_asked.begin(), m_asked.end(), name) != m_asked.end();
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_asked;
};

recorded_sounds* s_sounds = nullptr;
recorded_particles* s_particles = nullptr;

// They live as long as the process: the engine reads them to its end.
const bool s_services_installed = [] {
    g_sound = s_sounds = new recorded_sounds;
    g_particles = s_particles = new recorded_particles;
    return true;
}();

u16 material_named(const char* name)
{
    return game_material::instance().find(str_shared(name));
}

// Counts the contacts the world hands the level's callback, with the
// shortest time between two of them, and passes them on to it. Called on
// the thread that drains the world's queues.
physics_static_callback s_level_callback = nullptr;
std::atomic<int> s_static_calls{0};
std::atomic<u32> s_last_call_ms{0}, s_closest_calls_ms{~0u};
std::atomic<u16> s_touched_material{0xFFFF}, s_toucher_material{0xFFFF};

void counted_contact(float speed, u16 touched, u16 toucher, const _vector& point, const _vector& normal)
{
    const u32 now = engine.timing().engine_time();
    if (s_static_calls++ == 0) {
        s_touched_material = touched;
        s_toucher_material = toucher;
    } else {
        s_closest_calls_ms = std::min(s_closest_calls_ms.load(), now - s_last_call_ms);
    }
    s_last_call_ms = now;
    s_level_callback(speed, touched, toucher, point, normal);
}

// Counts the hits the entity registry hands it. Written on the thread that
// runs the registry's physics pass, read here between frames.
class struck final : public uobject {
public:
    bool hit(hit_info& h) override
    {
        types.push_back(h.type);
        return true;
    }
    bool should_send_contacts() const override { return true; }
    cphysics_shell* slow_physics_shell() const override { return shell; }
    cphysics_shell* shell = nullptr;
    std::vector<ehit_type> types;
};

TEST_F(physics_demo, landings_are_heard_once_by_the_body_and_the_level_and_a_body_under_the_level_leaves_its_shell)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    cnxph_world& world = *physics_world();
    ASSERT_NE(world.bottom_plane(), nullptr) << "the level's static collision hangs a plane under it";

    // The falls and rests take some seconds of game time.
    const support::fixed_frame_time steps(physics_test::frame_step_ms);

    // 2.5 m onto the floor: about 7 m/s at the touch.
    gtl::intrusive_ptr<struck> crate = physics_demo_bodies::box_body<struck>(-12, 2.5f, 14, 1);
    ASSERT_NE(crate->shell, nullptr);
    ASSERT_TRUE(support::frames_until([&] { return !crate->types.empty(); }, 20000)) << "no hit for the landing";
    EXPECT_EQ(crate->types[0], hit_info::type_collision);
    const cnxph_element& box = *crate->shell->elements[0];
    ASSERT_TRUE(support::frames_until([&] { return !box.is_u_awake(); }, 20000)) << "the crate never slept";
    EXPECT_EQ(crate->types.size(), 1u) << "settling within 400 ms is no second hit";

    // The statue lifted half a metre and let fall: its stone lands on the
    // floor's concrete, a call of the level's callback; should it rock and
    // strike again, never within 400 ms of the last strike.
    ASSERT_TRUE(s_services_installed);
    s_level_callback = world.static_callback();
    ASSERT_NE(s_level_callback, nullptr) << "the level installs its contact callback";
    uobject* found = g_entities->e_find(str_shared("demo_statue")).get();
    centity* statue = found ? found->dcast_centity() : nullptr;
    ASSERT_TRUE(statue && statue->physics_shell);
    cphysics_shell& stone = *statue->physics_shell;
    ASSERT_TRUE(support::frames_until([&] { return physics_test::shell_asleep(world, stone); }, 20000));
    // A contact's sound fades out within the square root of
    // "ph_ce_sound_distance" (about 8.4 m) of the camera: the player stands
    // 3 m before the statue.
    uobject* player = g_level ? g_level->player() : nullptr;
    ASSERT_NE(player, nullptr);
    _matrix near_statue = player->xform;
    near_statue.c = {vfx::demo_statue_position[0], 0, vfx::demo_statue_position[2] - 3, 1};
    player->force_transform(near_statue, 0);
    support::frames(3);
    const _vector& eye = engine.camera().position;
    const float dx = eye.x - vfx::demo_statue_position[0], dz = eye.z - vfx::demo_statue_position[2];
    ASSERT_LT(dx * dx + dz * dz, 25.0f) << "the camera follows the player to the statue";
    world.set_static_callback(&counted_contact);
    // Its root, the pelvis, stands 1 m up.
    stone.element_set_nx_pos(0, {vfx::demo_statue_position[0], 1.5f, vfx::demo_statue_position[2]});
    stone.wake_up();
    ASSERT_TRUE(support::frames_until([] { return s_static_calls > 0; }, 20000)) << "no callback for the landing";
    EXPECT_EQ(s_touched_material.load(), material_named(vfx::demo_statue_material)) << "the statue's stone first";
    EXPECT_EQ(s_toucher_material.load(), material_named("concrete")) << "the floor's concrete";
    EXPECT_TRUE(s_sounds->played(vfx::demo_pair_sound("stone", "concrete"))) << "the pair's sound plays";
    EXPECT_TRUE(s_particles->asked(vfx::demo_pair_particles("stone", "concrete")) ||
                s_particles->asked("collide\\sparks"))
        << "one of the pair's particle systems plays";
    ASSERT_TRUE(support::frames_until([&] { return physics_test::shell_asleep(world, stone); }, 20000))
        << "the statue never settled";
    EXPECT_GT(s_closest_calls_ms.load(), 400u);
    world.set_static_callback(s_level_callback);

    // Beyond the level's edge it falls until the plane catches it.
    gtl::intrusive_ptr<struck> lost = physics_demo_bodies::box_body<struck>(400, 2, 400, 1);
    ASSERT_NE(lost->shell, nullptr);
    ASSERT_TRUE(support::frames_until(
        [&] { return physics_test::between_steps(world, [&] { return lost->shell->elements.empty(); }); }, 20000))
        << "the body under the level kept its element";
    EXPECT_TRUE(lost->types.empty()) << "the plane's touch is no hit";

    cphysics_shell::destroy(crate->shell, 0);
    cphysics_shell::destroy(lost->shell, 0);
    support::frames(2);
}

TEST_F(physics_demo, the_demo_body_names_collections_of_the_game_material_library)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    const vfx::bytes data = vfx::model_bytes(vfx::demo_body_model());
    vfs::reader_base in(data.data(), s32(data.size()));
    gtl::intrusive_ptr<uskeleton::model_value> body(new uskeleton::model_value);
    body->name = "demo_body";
    ASSERT_TRUE(body->load(in, 0));
    const game_material::library& library = game_material::instance();
    EXPECT_EQ(body->step_collections.find(0, 0xFFFF), library.step_collection(str_shared(vfx::demo_step_collection)));
    EXPECT_EQ(body->melee_collections.find(0, 0xFFFF), library.melee_collection(str_shared(vfx::demo_melee_collection)));
    EXPECT_NE(body->step_collections.find(0, 0xFFFF), 0xFFFF);
    EXPECT_NE(body->melee_collections.find(0, 0xFFFF), 0xFFFF);
    EXPECT_EQ(body->materials.find(0, 0xFFFF), material_named("flesh"));
}

} // namespace
