// Contacts in the real engine, on the running demo level: a crate dropped
// onto the floor hears one hit for its landing and none while it rests
// within 400 ms; the level's contact callback hears the demo statue's stone
// land on the floor's concrete once; a body dropped beyond the level's edge
// falls onto the bottom plane under the level and is taken out of its
// shell, without a hit. The engine's own frames step the world and deliver
// the hits.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "animation/model_value.h"
#include "model_writer.h"
#include "physics/demo/physics_demo.h"
#include "physics/nx_element.h"
#include "physics/nx_world.h"
#include "support/engine_frames.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/entities/entities_core.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/object_kinds/centity.h"
#include "vEdiroz/objects/hit_info.h"
#include "vEdiroz/objects/uobject.h"

namespace {

// The game materials of the demo's surfaces, as the game's material
// library will hold them (it is not built yet): installed before the
// engine starts, so that the level's collision meshes and the models it
// loads name them.
class demo_materials final : public game_material::library {
public:
    u16 find(const str_shared& name) const override
    {
        for (u16 i = 0; i < count; ++i)
            if (std::strcmp(name.c_str(), surfaces[i]) == 0)
                return i;
        return no_material;
    }
    str_shared name(u16 index) const override { return index < count ? str_shared(surfaces[index]) : str_shared(); }
    void names(u_vector<str_shared>& out) const override
    {
        for (const char* each : surfaces)
            if (!out.push_back(str_shared(each)))
                return;
    }

    static constexpr u16 count = 4;
    static constexpr const char* surfaces[count] = {"default", "concrete", "metal", vfx::demo_statue_material};
};

u16 demo_material_index(const str_shared& name)
{
    return game_material::instance().find(name);
}

// The library lives as long as the process: the engine reads it to its end.
const bool s_materials_installed = [] {
    game_material::install(new demo_materials);
    uskeleton::g_material_lookup.material = &demo_material_index;
    return true;
}();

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
    ASSERT_TRUE(physics_test::run_demo_level()) << "the demo level did not start";
    cnxph_world& world = *physics_world();
    ASSERT_NE(world.bottom_plane(), nullptr) << "the level's static collision hangs a plane under it";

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
    ASSERT_TRUE(s_materials_installed);
    s_level_callback = world.static_callback();
    ASSERT_NE(s_level_callback, nullptr) << "the level installs its contact callback";
    uobject* found = g_entities->e_find(str_shared("demo_statue")).get();
    centity* statue = found ? found->dcast_centity() : nullptr;
    ASSERT_TRUE(statue && statue->physics_shell);
    cphysics_shell& stone = *statue->physics_shell;
    ASSERT_TRUE(support::frames_until([&] { return physics_test::shell_asleep(world, stone); }, 20000));
    world.set_static_callback(&counted_contact);
    // Its root, the pelvis, stands 1 m up.
    stone.element_set_nx_pos(0, {vfx::demo_statue_position[0], 1.5f, vfx::demo_statue_position[2]});
    stone.wake_up();
    ASSERT_TRUE(support::frames_until([] { return s_static_calls > 0; }, 20000)) << "no callback for the landing";
    EXPECT_EQ(s_touched_material.load(), 3) << "the statue's stone first";
    EXPECT_EQ(s_toucher_material.load(), 1) << "the floor's concrete";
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

} // namespace
