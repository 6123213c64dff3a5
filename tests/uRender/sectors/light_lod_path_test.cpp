// A dynamic light's level of detail in the two-room level: the distance
// from the camera runs through the portals (the sound manager's path from
// the camera's sector to the light's), the light's sector is looked up
// again only after it moves, and a level without sectors keeps the
// straight distance.

#include "two_rooms.h"

#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/default_services.h"
#include "uRender/effects/ssa.h"
#include "uRender/lights/rlight.h"

namespace {

using namespace sectors_test;
using urender::light_data;
using urender::rlight;

// The path between two points: the straight distance plus `detour`; the
// last question asked is kept.
class path_sounds final : public support::recording_sound {
public:
    // The result is not clamped to max_distance or min_distance; they are only recorded, so
    // `detour` alone sets how much longer the path is than the line.
    float virtual_distance_precise(u16 from, u16 to, const _vec3<float>& from_point, const _vec3<float>& to_point,
                                   float max_distance, float min_distance, bool flag) override
    {
        ++calls;
        asked_from = from;
        asked_to = to;
        asked_max = max_distance;
        asked_min = min_distance;
        asked_flag = flag;
        const float dx = to_point.x - from_point.x, dy = to_point.y - from_point.y, dz = to_point.z - from_point.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz) + detour;
    }
    float detour = 0;
    int calls = 0;
    u16 asked_from = 0, asked_to = 0;
    float asked_max = 0, asked_min = 0;
    // Starts as true so that a false seen later must have come from a call.
    bool asked_flag = true;
};

// Puts its own sound manager and a light distance of 20 into the globals for one test, then
// restores them. The distance and its inverse are separate globals and have to be changed
// together.
class light_lod_path : public two_rooms {
protected:
    light_lod_path()
    {
        g_sound = &sounds;
        rt_light_dist_uns = 20;
        rt_light_dist_uns_inv = 1.0f / 20;
    }
    // g_sound points at a member of this fixture, so it is put back here, before that member is
    // destroyed.
    ~light_lod_path() override
    {
        g_sound = support::default_sound;
        rt_light_dist_uns = saved_limit;
        rt_light_dist_uns_inv = saved_inverse;
    }

    // An omni light of range 3 in room 0, four metres from the camera in
    // room 1.
    static light_data room0_light()
    {
        // Only the type bits are replaced; the other default flags stay.
        light_data d;
        d.flags = (d.flags & ~urender::light_flags::type_mask) | urender::light_omni_normal;
        d.position = {-2, 1.5f, 0};
        d.range = 3;
        return d;
    }
    // Reads the current sector at the time of the call, so the sectors must be updated with the
    // camera's position first.
    urender::light_lod_view view_from_room1()
    {
        urender::light_lod_view view;
        view.camera = {2, 1.5f, 0};
        view.frame = 100;
        view.sectors = &sectors();
        view.camera_sector = sectors().current_sector();
        return view;
    }

    path_sounds sounds;
    // Member initialisers run before the constructor's body, so these hold the values from before
    // it overwrites the globals.
    const float saved_limit = rt_light_dist_uns;
    const float saved_inverse = rt_light_dist_uns_inv;
};

TEST_F(light_lod_path, the_distance_runs_through_the_portals_from_the_cameras_sector_to_the_lights)
{
    load_door();
    sectors().update({2, 1.5f, 0, 1}, 0.1f);
    ASSERT_EQ(sectors().current_sector(), 1);
    rlight light;
    light_data d = room0_light();
    light.commit_state(d);
    ASSERT_TRUE(light.type_flags.load() & spatial_entity::sector_dirty) << "placed: its sector is unknown";

    // The straight distance is 4, from x = 2 to x = -2, so the path reported is 5. That is the
    // last argument of the expected value below; -1 there stands for no path.
    sounds.detour = 1;
    const float lod = light.compute_lod_internal(view_from_room1());
    EXPECT_EQ(sounds.calls, 1);
    EXPECT_EQ(sounds.asked_from, 1);
    EXPECT_EQ(sounds.asked_to, 0) << "the light's sector found at its position";
    EXPECT_FLOAT_EQ(sounds.asked_max, 3 + 20.0f) << "range + the light distance";
    EXPECT_FLOAT_EQ(sounds.asked_min, 0.01f);
    EXPECT_FALSE(sounds.asked_flag);
    EXPECT_EQ(light.sector, 0);
    EXPECT_FALSE(light.type_flags.load() & spatial_entity::sector_dirty);
    EXPECT_FLOAT_EQ(lod, urender::light_lod_value(4, 3, 20, 1.0f / 20, 5));
    EXPECT_LT(lod, urender::light_lod_value(4, 3, 20, 1.0f / 20, -1)) << "dimmer than the straight distance gives";

    // The path is now 7, longer than the line of 4 by exactly the range of 3, and the level of
    // detail must be exactly 0. The light has not moved, so the sector found by the first call
    // still serves.
    sounds.detour = 3;
    EXPECT_EQ(light.compute_lod_internal(view_from_room1()), 0) << "a path a range longer than the line";
    EXPECT_EQ(sounds.asked_to, 0);
}

TEST_F(light_lod_path, a_light_moved_into_the_other_room_is_found_there_at_its_next_level_of_detail)
{
    load_door();
    sectors().update({2, 1.5f, 0, 1}, 0.1f);
    rlight light;
    light_data d = room0_light();
    light.commit_state(d);
    // Run first so that sector 0 is stored and the light is no longer marked dirty; otherwise the
    // later call would only show a first lookup, not a repeated one.
    light.compute_lod_internal(view_from_room1());
    ASSERT_EQ(light.sector, 0);
    d.position = {6, 1.5f, 0};
    light.commit_state(d);
    // The returned value does not matter here; the call is made because the sector is looked up
    // inside it.
    light.compute_lod_internal(view_from_room1());
    EXPECT_EQ(sounds.asked_to, 1);
    EXPECT_EQ(light.sector, 1);
}

TEST_F(light_lod_path, without_sectors_the_straight_distance_is_used_and_nothing_is_asked)
{
    rlight light;
    light_data d = room0_light();
    light.commit_state(d);
    // No level is loaded in this test. The view still carries a pointer to the sectors, so it is
    // their count of zero, not a null pointer, that leads to the straight distance.
    ASSERT_EQ(sectors().count(), 0);
    EXPECT_FLOAT_EQ(light.compute_lod_internal(view_from_room1()), urender::light_lod_value(4, 3, 20, 1.0f / 20, -1));
    EXPECT_EQ(sounds.calls, 0);
}

} // namespace
