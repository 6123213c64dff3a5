// Particle effects seen in the real engine on the demo level, drawn by the
// OpenGL device: the demo's smoke, made by the mesh server and played two
// metres before the camera, emits on the task pool; its puffs rise and
// slow; the model's box follows them; the presented frame shows them (the
// region round the effect brighter than before it played); a hard stop
// clears it by the next frame.
//
// With PARTICLES_SEEN_PICTURES naming a folder, the frames before, during
// and after are written there as PNG files for a person to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/png_writer.h"
#include "graphics/shader_cache_writer.h"
#include "objects/base/cplayer.h"
#include "particles/effect_inst.h"
#include "support/demo_engine.h"
#include "support/packed_demo_content.h"
#include "support/presented_pixels.h"
#include "uRender/front/crender.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_particles.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using upapi::particle_t;

bool write_content_and_shaders(const std::string& root)
{
    return support::write_packed_demo_content(root) && vfx::write_demo_shaders(root);
}

void save_picture(const char* name)
{
    const char* folder = std::getenv("PARTICLES_SEEN_PICTURES");
    const support::presented_pixels& p = support::presented;
    if (!folder || p.rgba.empty())
        return;
    std::vector<u8> rgb;
    for (u32 y = p.height; y-- > 0;)
        for (u32 x = 0; x < p.width; ++x)
            for (u32 c = 0; c < 3; ++c)
                rgb.push_back(p.rgba[(size_t(y) * p.width + x) * 4 + c]);
    std::string error;
    EXPECT_TRUE(vfx::write_png_rgb((std::string(folder) + "/" + name).c_str(), p.width, p.height, rgb, error))
        << error;
}

// Where a world point lies in the presented frame, in the design units
// (1024 x 768) of presented_pixels::mean.
_vec3<float> on_screen(const _vec3<float>& p)
{
    const _matrix& m = engine.camera().view_projection;
    const float x = p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x;
    const float y = p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y;
    const float w = p.x * m.i.w + p.y * m.j.w + p.z * m.k.w + m.c.w;
    return {(x / w * 0.5f + 0.5f) * 1024, (0.5f - y / w * 0.5f) * 768, w};
}

class particle_seen : public support::demo_engine<&write_content_and_shaders> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::frames_until(support::level_shown, 20000));
        ASSERT_NE(g_level->player(), nullptr);
        look_ahead(*g_level->player()->dcast_cplayer());
    }

    // The player at the origin looking along +z, and the view still.
    static void look_ahead(cplayer& player)
    {
        g_game->cameras->stop_tracks();
        const _matrix place = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        player.force_transform(place, 0);
        player.head_angles(0, 0, 0);
        _vector last = engine.camera().position;
        int still = 0;
        EXPECT_TRUE(support::frames_until(
            [&] {
                const _vector now = engine.camera().position;
                still = std::abs(now.x - last.x) + std::abs(now.y - last.y) + std::abs(now.z - last.z) < 0.001f
                            ? still + 1
                            : 0;
                last = now;
                return still >= 3;
            },
            200));
    }

    // The mean brightness of the frame round a point.
    static float brightness_round(const _vec3<float>& centre)
    {
        const _vec3<float> at = on_screen(centre);
        return support::presented.mean(at.x - 60, at.y - 90, 120, 120).sum();
    }

    support::presented_frames_scope m_presented;
};

TEST_F(particle_seen, the_demo_smoke_rises_slows_is_bounded_is_drawn_and_a_hard_stop_clears_it)
{
    const _vector eye = engine.camera().position, ahead = engine.camera().direction;
    const _vec3<float> at = {eye.x + ahead.x * 2, eye.y + ahead.y * 2 - 0.3f, eye.z + ahead.z * 2};
    ASSERT_TRUE(support::capture_presented());
    save_picture("before.png");
    const float before = brightness_round(at);

    const urender::model_ptr model = rimpl.meshes().create_model_pe(str_shared("demo\\smoke"));
    ASSERT_NE(model, nullptr);
    auto* effect = static_cast<urender::model_particle_effect*>(model->dcast_model_base());
    ASSERT_NE(effect->inst_def(), nullptr) << "the demo's particles file has the smoke";
    ASSERT_NE(effect->shader(), nullptr) << "the smoke's shader is in the demo's caches";
    matrix_43T place = m43f_identity;
    place.m[0][3] = at.x, place.m[1][3] = at.y, place.m[2][3] = at.z;
    effect->play(place, {0, 0, 0}, 1, 1);
    // A particles object of the level carries it: it moves the effect to its
    // own place each update and hands it to the renderer.
    g_level->free_particles({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}}, model);

    // Long enough for the first puffs to have risen a while.
    ASSERT_TRUE(support::frames_until(
        [&] {
            effect->update(0);
            const upapi::effect_inst::shown_buffer shown = effect->instance_of()->drawn();
            return shown.count >= 20 && shown.step >= 40;
        },
        2000))
        << "the source emits on the task pool";
    effect->update(0);
    const upapi::effect_inst::shown_buffer shown = effect->instance_of()->drawn();
    const urender::model_base::bounds bounds = effect->read_bounds();
    u32 old_ones = 0;
    for (u32 i = 0; i < shown.count; ++i) {
        const particle_t& p = shown.particles[i];
        SCOPED_TRACE("particle " + std::to_string(i) + " of age " + std::to_string(p.age));
        EXPECT_GE(p.pos.x, bounds.box.min.x);
        EXPECT_LE(p.pos.x, bounds.box.max.x);
        EXPECT_GE(p.pos.y, bounds.box.min.y);
        EXPECT_LE(p.pos.y, bounds.box.max.y);
        EXPECT_GE(p.pos.z, bounds.box.min.z);
        EXPECT_LE(p.pos.z, bounds.box.max.z);
        if (p.age < 20)
            continue;
        ++old_ones;
        // Born within 0.15 of the emitter at 0.9 to 1.5 m/s upward, damped
        // by 0.98 a tick and pulled down a little.
        EXPECT_GT(p.pos.y, at.y + 0.2f) << "it rose";
        EXPECT_LT(p.vel.length(), 1.51f * std::pow(0.9802f, float(p.age))) << "it slowed";
        EXPECT_GT(p.vel.y, 0) << "it still rises";
    }
    EXPECT_GT(old_ones, 0u);

    ASSERT_TRUE(support::capture_presented());
    save_picture("smoke.png");
    const float seen = brightness_round(at);
    EXPECT_GT(seen, before + 6) << "the smoke shows round the effect";

    effect->stop(0);
    EXPECT_EQ(effect->instance_of()->drawn().count, 0u) << "a hard stop drops the particles";
    EXPECT_FALSE(effect->playing());
    ASSERT_TRUE(support::capture_presented());
    save_picture("stopped.png");
    EXPECT_LT(brightness_round(at), seen - 6) << "the next frame shows none";
}

} // namespace
