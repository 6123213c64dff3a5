// The light level: each light type's falloff at a sample point, the lights
// a measurement skips (not measured, out of reach, without a sector where
// the route is needed), the sun and the ambient terms, the smoothing of the
// colour and the direction, more lights than the list's first room, and
// the meter's answers without an object.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/world/stealth_base.h"
#include "spatial/spatial_db.h"
#include "spatial/spatial_entity.h"
#include "uRender/lights/light.h"

namespace stealth_base_cases {

using v3 = _vec3<float>;

// A light as a query finds it: a spatial entity of the light kind whose
// record the measurement reads.
class test_light : public spatial_entity {
public:
    // Sphere and type flag are filled in before registering, so the entity is complete when the
    // database receives it; the sector goes last, or registering would wipe it.
    explicit test_light(const urender::light_data& data, u16 in_sector)
    {
        record.data = data;
        center = data.position;
        // The sphere holds the origin from every position used in these tests, so an expected 0
        // cannot come from the sphere falling short of the sample point.
        radius = 100;
        type_flags.store(query_flag::light);
        spatial_register();
        // Registering forgets the sector.
        sector = in_sector;
    }
    // Unregistering needs the database still alive, which is why the fixture drops its lights
    // before destroying it.
    ~test_light() override { spatial_unregister(0); }
    // The cast to urender::light* comes before the conversion to void*, so a reader must cast back
    // to exactly that type.
    void* dcast_light() override { return static_cast<urender::light*>(&record); }

    urender::light record;
};

// Each test gets its own empty spatial database in the global g_spatial_space, and the previous
// pointer is put back afterwards.
class stealth_base_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = g_spatial_space;
        g_spatial_space = database_create();
    }
    void TearDown() override
    {
        // Must stay ahead of database_destroy: the destructors of the lights unregister from that
        // database.
        lights.clear();
        database_destroy(&g_spatial_space);
        g_spatial_space = saved;
    }
    // The default sector is the one measure() queries from, so a light is in the point's own
    // sector unless a test says otherwise.
    void add(const urender::light_data& data, u16 sector = 1)
    {
        // The vector holds pointers, so its growth never moves an entity that has registered
        // itself.
        lights.push_back(std::make_unique<test_light>(data, sector));
        g_spatial_space->commit();
    }
    // The luminosity at the origin, the sphere a point (no jitter), no
    // smoothing.
    float measure(const luminosity_env& env = {}, float ao = 1)
    {
        luminosity_query query;
        query.sector = 1;
        query.ao = ao;
        urandom::simple random;
        // Colour and direction restart from zero on each call and stay in the fixture afterwards,
        // so a test can read the direction of its latest measurement.
        colour = {0, 0, 0};
        direction = {0, 0, 0};
        return calculate_luminosity(env, query, random, colour, direction);
    }

    uSpatialDB* saved = nullptr;
    std::vector<std::unique_ptr<test_light>> lights;
    v3 colour = {0, 0, 0};
    v3 direction = {0, 0, 0};
};

// Only the type bits of the default flags are replaced; the others stay. Fields not set here keep
// their defaults, among them the range of 8 that the expected values rest on: at distance 4 a
// point light gives 1 - 4 / 8 = 0.5.
urender::light_data light_of(u32 type, const v3& position, u32 extra_flags = 0)
{
    urender::light_data data;
    data.flags = (data.flags & ~urender::light_flags::type_mask) | type | extra_flags;
    data.position = position;
    return data;
}

TEST_F(stealth_base_test, each_light_type_falls_off_by_its_shape)
{
    urender::light_data box = light_of(urender::light_directional_normal, {0, 6, 0});
    box.quad_sizes = {2, 2};
    urender::light_data box_beside = box;
    box_beside.position = {3, 6, 0};
    // From here the origin is 5.66 away, inside the range of 8, so the expected 0 can come only
    // from the cone: 45 degrees is past its 30-degree half angle.
    urender::light_data wide_spot = light_of(urender::light_spot_normal, {4, 4, 0});
    // Worked value for the spot light at {0.5, 4, 0}: the distance is 4.031, so the range term is
    // 0.496; the angle term is 1 - 2.8 / 30 = 0.906, and the product is 0.4495. With the true 7.1
    // degrees it would be about 0.379, far outside the tolerance.
    const struct {
        urender::light_data light;
        float want;
        const char* what;
    } cases[] = {
        {light_of(urender::light_omni_normal, {0, 0, 0}), 1.0f - 0.001f / 8, "at the light: t raised by 0.001"},
        {light_of(urender::light_omni_normal, {0, 4, 0}), 0.5f, "half its range away"},
        {light_of(urender::light_omni_normal, {0, 0.9995f * 8, 0}), 0, "k below 0.001 is skipped"},
        {light_of(urender::light_omni_normal, {0, 9, 0}), 0, "beyond its range"},
        {light_of(urender::light_omni_normal, {0, 4, 0}, 1u << 27), 0, "a light not measured"},
        {light_of(urender::light_omni_ambient, {0, 4, 0}), 0.25f, "an ambient light times lum_ambient_lights"},
        {light_of(urender::light_omni_normal, {0, 4, 0}, urender::light_flags::mul_by_ao), 0.25f,
         "a light multiplied by the ambient occlusion"},
        {light_of(urender::light_halfomni_normal, {0, 4, 0}), 0.5f, "in front of a half-space light"},
        {light_of(urender::light_halfomni_normal, {0, -4, 0}), 0, "behind its plane"},
        {light_of(urender::light_halfomni_normal, {0, -4, 0}, 1u << 28), 0.5f,
         "a plain point light has no half-space"},
        // The cone's odd arccos polynomial reads 7.1 degrees as 2.8.
        {light_of(urender::light_spot_normal, {0.5f, 4, 0}), 0.4495f,
         "7 degrees off a spot light's axis: (1 - a / 30) x (1 - t / range)"},
        {wide_spot, 0, "45 degrees off a 60-degree cone's axis"},
        {light_of(urender::light_elliptic_normal, {0, 4, 0}), 0.5f, "half-way out of an ellipsoid"},
        {box, 1, "inside a box light"},
        {box_beside, 0, "beside the box"},
    };
    // This factor and the ambient occlusion passed below are both 0.5, so a case that uses either
    // drops from 0.5 to 0.25, while the other cases show that neither touches ordinary lights.
    luminosity_env env;
    env.lum_ambient_lights = 0.5f;
    for (const auto& c : cases) {
        lights.clear();
        add(c.light);
        EXPECT_NEAR(measure(env, 0.5f), c.want, 2e-3f) << c.what;
    }
}

TEST_F(stealth_base_test, a_light_without_a_sector_counts_only_when_shadow_tested)
{
    add(light_of(urender::light_omni_normal, {0, 4, 0}), uspatial::entity::no_sector);
    EXPECT_EQ(measure(), 0.0f) << "the route to an unshadowed light needs its sector";
    // The first light is still registered, so the 0.5 below also shows that it goes on adding
    // nothing.
    add(light_of(urender::light_omni_shadowed, {0, 4, 0}), uspatial::entity::no_sector);
    EXPECT_NEAR(measure(), 0.5f, 1e-4f) << "a shadowed light takes a ray instead";
    EXPECT_NEAR(direction.y, -1.0f, 1e-4f) << "its light travels down to the point";
}

TEST_F(stealth_base_test, the_sun_and_the_hemisphere_reach_every_point)
{
    luminosity_env env;
    env.sun_travel = {0, -1, 0};
    env.sun_colour = {0.3f, 0.3f, 0.3f};
    env.hemi_colour = {0.2f, 0.2f, 0.2f};
    env.lum_scale = 2;
    // 0.3 + 0.2 = 0.5: the occlusion and lum_scale act on the hemisphere term alone, and the sun
    // is added unscaled.
    EXPECT_NEAR(measure(env, 0.5f), 0.3f + 0.2f * 0.5f * 2, 1e-5f);
    EXPECT_NEAR(direction.y, -1.0f, 1e-5f) << "the sun's way";
    // The sun keeps its colour; the zero direction by itself removes its 0.3.
    env.sun_travel = {0, 0, 0};
    EXPECT_NEAR(measure(env, 0.5f), 0.2f, 1e-5f) << "no sun direction: no sun";
    EXPECT_EQ(measure(), 0.0f) << "nothing at all";
}

TEST_F(stealth_base_test, more_lights_than_the_first_room_all_count)
{
    // Seventy lights of 0.5 each sum to 35, so the total is not limited to 1.
    for (int i = 0; i < 70; ++i)
        add(light_of(urender::light_omni_normal, {0, 4, 0}));
    EXPECT_NEAR(measure(), 35.0f, 1e-3f);
    EXPECT_NEAR(measure(), 35.0f, 1e-3f) << "the list kept after it grew";
}

TEST_F(stealth_base_test, the_colour_moves_by_its_rate_and_the_direction_by_the_frame_time)
{
    add(light_of(urender::light_omni_normal, {0, 4, 0}));
    luminosity_query query;
    query.sector = 1;
    query.rate = 3;
    urandom::simple random;
    // The target is 0.5 straight down. The colour covers dt x rate of the way, at most all of it:
    // 0.1 x 3 = 0.3 gives 0.15, and 0.5 x 3 is cut to 1. The direction gains dt times the unit
    // vector, so dt 2 would reach -2 before the cut.
    const struct {
        float dt;
        float want_colour;
        float want_direction_y;
        const char* what;
    } cases[] = {
        {0.1f, 0.15f, -0.1f, "three tenths of the way; the direction a tenth"},
        {0.5f, 0.5f, -0.5f, "a third of a second or more jumps"},
        {2.0f, 0.5f, -1.0f, "the direction overshoots and is cut back to 1"},
    };
    for (const auto& c : cases) {
        query.dt = c.dt;
        // These locals hide the fixture's members and start every case from zero.
        v3 colour = {0, 0, 0}, direction = {0, 0, 0};
        EXPECT_NEAR(calculate_luminosity({}, query, random, colour, direction), c.want_colour, 1e-5f) << c.what;
        EXPECT_NEAR(direction.y, c.want_direction_y, 1e-5f) << c.what;
    }
    // With rate 0 the previous values do not matter; a zero direction sum
    // keeps the last direction.
    query.rate = 0;
    v3 colour = {9, 9, 9}, direction = {1, 0, 0};
    EXPECT_NEAR(calculate_luminosity({}, query, random, colour, direction), 0.5f, 1e-5f);
    lights.clear();
    // clear() only unregisters; add() commits by itself, but no add follows here.
    g_spatial_space->commit();
    // Set again because the measurement above could turn it.
    direction = {1, 0, 0};
    EXPECT_EQ(calculate_luminosity({}, query, random, colour, direction), 0.0f);
    EXPECT_EQ(direction.x, 1.0f) << "no light: the direction stays";
}

TEST_F(stealth_base_test, the_meter_jitters_from_seed_1_and_answers_1_without_an_object)
{
    add(light_of(urender::light_omni_normal, {0, 4, 0}));
    luminosity_query query;
    query.sector = 1;
    query.radius = 1;
    stealth_base first, second;
    first.update({}, query);
    second.update({}, query);
    EXPECT_EQ(first.luminosity, second.luminosity) << "fresh meters start from seed 1";
    const float before = first.luminosity;
    // Starting again from black leaves no smoothing from the first colour to explain a different
    // result.
    first.colour = {0, 0, 0};
    first.update({}, query);
    EXPECT_NE(first.luminosity, before) << "the sample point moves from call to call";
    // A sample point at most 1 from the origin is at most 5 from the light, so the value is at
    // least 1 - 5 / 8 = 0.375.
    EXPECT_GT(before, 0.3f);

    // Non-zero starting values, so that clearing them would show.
    v3 colour = {0.25f, 0.5f, 0.75f}, direction = {0, 1, 0};
    urandom::simple random;
    EXPECT_EQ(stealth_base::lmodel_trace(nullptr, {stealth_base::no_point, 0, 0}, {}, random, colour, direction, 3),
              1.0f);
    EXPECT_EQ(colour.y, 0.5f);
    EXPECT_EQ(direction.y, 1.0f);
    EXPECT_EQ(random.seed, 1u) << "nothing drawn";
}

} // namespace stealth_base_cases
