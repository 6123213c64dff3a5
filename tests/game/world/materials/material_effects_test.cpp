// The material effect players: a mark's size rule and frames, the least
// volume a sound plays at and its priority; the choice of a particle system
// and its binding; a physics contact's distance, volume, pose and pair, and
// the contacts that play nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/world/materials/game_material_manager.h"
#include "game/world/materials/material_effects.h"
#include "graphics/material_writers.h"
#include "sound/sound_manager.h"
#include "support/level_doubles.h"
#include "support/recording_sound.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

class marking_render final : public urender::server {
public:
    struct mark {
        u16 frame;
        float size;
        bool aligned;
        float angle;
    };
    void add_bulletmark(u16 frame, const _vector&, const _vector&, float size, bool aligned,
                        const gtl::weak_ptr<uobject>&, u16, float angle, const _vector&) override
    {
        marks.push_back({frame, size, aligned, angle});
    }
    std::vector<mark> marks;
};

class playing_sounds final : public support::recording_sound {
public:
    void play(usound::sound&, const usound::play_params& params) override
    {
        volumes.push_back(params.volume);
        priorities.push_back(params.priority);
    }
    std::vector<float> volumes, priorities;
};

// A level that keeps the particles it is asked to play.
class particle_level final : public igame_level {
public:
    struct played {
        std::string name;
        matrix_43T where;
        std::string bone;
        u32 flags;
    };
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    void play_particles(const matrix_43T& where, const _vec3<float>&, const str_shared& effect,
                        const gtl::weak_ptr<uobject>&, const str_shared& locator, u32 flags) override
    {
        list.push_back({effect.c_str(), where, locator.c_str(), flags});
    }
    std::vector<played> list;

private:
    support::quiet_dialog m_dialog;
};

TEST(material_effects, marks_take_their_size_by_the_alignment_rule_and_a_frame_of_their_list)
{
    marking_render render;
    urender::server* previous = g_render;
    g_render = &render;
    const struct {
        std::vector<u16> frames;
        bool aligned;
        float factor;
        float placed;  // 0: no mark
    } cases[] = {
        {{3, 5}, false, 0.5f, 0.1f},
        {{3, 5}, true, 0.001f, 0.2f},
        {{3, 5}, false, 0.001f, 0},
        {{}, true, 1, 0},
    };
    for (const auto& c : cases) {
        game_material::mark_desc mark;
        mark.mark_count = u16(c.frames.size());
        for (u16 i = 0; i < mark.mark_count; ++i)
            mark.marks[i] = c.frames[i];
        mark.marks_size = 0.2f;
        mark.aligned = c.aligned;
        render.marks.clear();
        for (int i = 0; i < 16; ++i)
            game_material::mtl_set_bulletmark(mark, {0, 0, 0, 1}, {0, 1, 0, 0}, c.factor, {}, 0xFFFF);
        if (c.placed == 0) {
            EXPECT_TRUE(render.marks.empty()) << c.factor;
            continue;
        }
        ASSERT_EQ(render.marks.size(), 16u);
        bool both_frames[2] = {false, false};
        for (const auto& placed : render.marks) {
            EXPECT_FLOAT_EQ(placed.size, c.placed);
            EXPECT_EQ(placed.aligned, c.aligned);
            EXPECT_FLOAT_EQ(placed.angle, 3.14159265f / 12);
            ASSERT_TRUE(placed.frame == 3 || placed.frame == 5) << placed.frame;
            both_frames[placed.frame == 5] = true;
        }
        EXPECT_TRUE(both_frames[0] && both_frames[1]) << "a random frame of the list";
    }
    g_render = previous;
}

TEST(material_effects, sounds_play_from_the_least_volume_on)
{
    playing_sounds sounds;
    usound::manager* previous = g_sound;
    g_sound = &sounds;
    gtl::intrusive_ptr<usound::handle_def> definition(new usound::handle_def);
    usound::sound bound;
    bound.definition = definition.get();
    for (float volume : {1.0f, 0.001f, 0.0009f})
        game_material::mtl_play_sound(bound, {0, 0, 0, 1}, volume);
    game_material::mtl_play_sound(usound::sound(), {0, 0, 0, 1}, 1);
    EXPECT_EQ(sounds.volumes, (std::vector<float>{1.0f, 0.001f}));
    EXPECT_EQ(sounds.priorities, (std::vector<float>{0.75f, 0.75f})) << "impacts give way to the game's sounds";
    g_sound = previous;
}

TEST(material_effects, the_contact_volume_fades_over_the_distance_and_grows_with_the_speed)
{
    const struct {
        float speed, distance_sq, volume;
    } cases[] = {
        {1, 0, 0},          {25.5f, 0, 0.49f}, {51, 0, 1},       {80, 0, 1},
        {0.5f, 0, 0},       {51, 35, 0.5f},    {51, 70, 0},      {51, 81, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(game_material::contact_volume(c.speed, c.distance_sq), c.volume, 1e-5f)
            << "speed " << c.speed << " at d2 " << c.distance_sq;
}

TEST(material_effects, the_contact_pose_stands_on_its_normal)
{
    for (const _vector& normal : {_vector{0, 1, 0, 0}, _vector{3, 0, 0, 0}, _vector{0.3f, -0.9f, 0.2f, 0},
                                  _vector{0, 0, -2, 0}, _vector{0.6f, 0.6f, 0.1f, 0}}) {
        const matrix_43T m = game_material::contact_pose({1, 2, 3, 1}, normal);
        const auto axis = [&](int c) { return _vector{m.m[0][c], m.m[1][c], m.m[2][c], 0}; };
        const auto dot = [](const _vector& a, const _vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        const _vector i = axis(0), j = axis(1), k = axis(2);
        const float length = std::sqrt(dot(normal, normal));
        EXPECT_NEAR(dot(k, normal), length, 1e-5f) << "the third axis is the unit normal";
        for (const _vector& a : {i, j, k})
            EXPECT_NEAR(dot(a, a), 1, 1e-5f);
        EXPECT_NEAR(dot(i, j), 0, 1e-5f);
        EXPECT_NEAR(dot(j, k), 0, 1e-5f);
        EXPECT_NEAR(dot(i, k), 0, 1e-5f);
        EXPECT_FLOAT_EQ(m.m[0][3], 1);
        EXPECT_FLOAT_EQ(m.m[2][3], 3);
    }
}

// The demo's materials and pairs installed as the library, a recording
// level, the camera at the origin.
class contacts : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = vfx::material_library_bytes(vfx::demo_material_library(), false);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        ASSERT_TRUE(in && library.load_internal(*in));
        game_material::install(&library);
        g_level = &level;
        engine.camera().position = {0, 0, 0, 1};
        first = library.material_index(str_shared("concrete"));
        second = library.material_index(str_shared("wood"));
        ASSERT_NE(first, game_material::library::no_material);
        ASSERT_NE(second, game_material::library::no_material);
        const game_material::collide_desc* pair = library.pair(first, second);
        ASSERT_TRUE(pair && pair->effect.particle_count != 0) << "the demo pair plays particles";
    }
    void TearDown() override
    {
        g_level = nullptr;
        game_material::install(nullptr);
    }

    vfx::bytes bytes;
    game_material::manager library;
    particle_level level;
    u16 first = 0, second = 0;
};

TEST_F(contacts, play_within_the_distance_in_either_order_and_nothing_when_not_finite)
{
    const struct {
        const char* what;
        float speed;
        _vector point, normal;
        bool swapped;
        bool played;
    } cases[] = {
        {"at 9 m", 30, {9, 0, 0, 1}, {0, 1, 0, 0}, false, true},
        {"the other order", 30, {9, 0, 0, 1}, {0, 1, 0, 0}, true, true},
        {"at 69 m, slowly", 0.01f, {0, 0, 69, 1}, {0, 1, 0, 0}, false, true},
        {"at 71 m", 30, {71, 0, 0, 1}, {0, 1, 0, 0}, false, false},
        {"a NaN speed", NAN, {1, 0, 0, 1}, {0, 1, 0, 0}, false, false},
        {"a NaN normal", 30, {1, 0, 0, 1}, {NAN, 1, 0, 0}, false, false},
        {"a normal of 0", 30, {1, 0, 0, 1}, {0, 0, 0, 0}, false, false},
        {"an infinite point", 30, {INFINITY, 0, 0, 1}, {0, 1, 0, 0}, false, false},
    };
    for (const auto& c : cases) {
        level.list.clear();
        game_material::physx_contact(c.speed, c.swapped ? second : first, c.swapped ? first : second, c.point,
                                     c.normal);
        ASSERT_EQ(level.list.size(), c.played ? 1u : 0u) << c.what;
        if (!c.played)
            continue;
        EXPECT_EQ(level.list[0].flags, 0xFFFFFFFFu) << c.what;
        EXPECT_TRUE(level.list[0].bone.empty()) << "a contact binds to no bone";
        EXPECT_FLOAT_EQ(level.list[0].where.m[0][3], c.point.x);
        EXPECT_FLOAT_EQ(level.list[0].where.m[1][2], 1) << "laid along the normal";
    }
}

TEST_F(contacts, the_particles_need_the_view_and_choose_from_the_list)
{
    game_material::effect_desc effect;
    for (const char* name : {"a", "b", "c", "d"})
        effect.particles[effect.particle_count++] = str_shared(name);
    // The first choice from four after a reset is the second name.
    game_material::mtl_rnd.seed = 1;
    game_material::mtl_play_particles(effect, m43f_identity, {});
    ASSERT_EQ(level.list.size(), 1u);
    EXPECT_EQ(level.list[0].name, "b");
    // Out of the view: nothing, and no number drawn.
    frustum& view = engine.camera().view;
    const frustum kept = view;
    view = {};
    // Only x > 100 in view: the 10 m round the origin lie outside.
    view._add(_plane{{-1, 0, 0}, 100});
    view._finalize();
    const u32 seed = game_material::mtl_rnd.seed;
    game_material::mtl_play_particles(effect, m43f_identity, {});
    EXPECT_EQ(level.list.size(), 1u);
    EXPECT_EQ(game_material::mtl_rnd.seed, seed);
    view = kept;
}

} // namespace
