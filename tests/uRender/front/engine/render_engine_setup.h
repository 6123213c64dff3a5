// The renderer's engine suites share one set-up: the demo content with the
// shader caches beside it, a wall of crates below the floor and a cloth
// prop, the log captured from before the engine starts, and the camera
// placed down the row of crates. Each suite's binary starts the engine once.

#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/cgame/cgame.h"
#include "game/world/environment/environment.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/target_pixels.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/render_settings.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/camera_manager.h"
#include "graphics/shader_cache_writer.h"
#include "level/entity_list_writer.h"

namespace render_engine_setup {

// The game's environment: the game object always makes a cenvironment.
inline cenvironment& game_environment() { return static_cast<cenvironment&>(*g_environment); }

// A prop of the demo's soft-body model above the row of crates, in view of
// the crates' camera: drawn only once a cloth shell feeds it.
constexpr u16 test_cloth_id = 300;
constexpr float test_cloth_position[3] = {0, 2.5f, 8};

inline vfx::entity_fields test_cloth()
{
    vfx::entity_fields cloth = vfx::static_prop_entity(test_cloth_id, "test_cloth", "demo\\cloth",
                                                       test_cloth_position, {.flags = 0x05});
    cloth.object.oflags |= vfx::oflag::fixed_sector;
    return cloth;
}

// A wall of 20 x 15 demo crates far below the level's floor, in view of
// nothing the other cases look at.
constexpr u32 crate_wall_columns = 20;
constexpr u32 crate_wall_rows = 15;
constexpr u16 crate_wall_first_id = 2000;
constexpr float crate_wall_depth = 40;
constexpr float crate_wall_eye_height = -70;

inline std::vector<vfx::entity_fields> crate_wall()
{
    std::vector<vfx::entity_fields> crates;
    for (u32 row = 0; row < crate_wall_rows; ++row)
        for (u32 column = 0; column < crate_wall_columns; ++column) {
            const u32 index = row * crate_wall_columns + column;
            const float at[3] = {1.5f * (float(column) - 9.5f), crate_wall_eye_height + 1.5f * (float(row) - 7.0f),
                                 crate_wall_depth};
            crates.push_back(vfx::static_prop_entity(u16(crate_wall_first_id + index),
                                                     "crate_wall_" + std::to_string(index), "demo\\crate", at,
                                                     {.flags = 0x05}));
            crates.back().object.oflags |= vfx::oflag::fixed_sector;
        }
    return crates;
}

// The demo content with the shader caches beside it, where the device reads
// them, as scripts/run.sh lays it out. The level has no player: these tests
// place the engine's camera themselves, and a player's first-eye camera
// would write the view every frame.
inline bool write_content_and_shaders(const std::string& root)
{
    std::vector<vfx::entity_fields> extra = crate_wall();
    extra.push_back(test_cloth());
    return support::write_packed_demo_content_with(root, extra, vfx::demo_player::left_out) &&
           vfx::write_demo_shaders(root);
}

using demo_with_shaders = support::demo_engine<&write_content_and_shaders>;


class render_engine : public demo_with_shaders {
protected:
    static void SetUpTestSuite()
    {
        s_log = new support::log_capture;
        demo_with_shaders::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        demo_with_shaders::TearDownTestSuite();
        delete s_log;
        s_log = nullptr;
    }

    // The level starts with a camera track, which places the view every
    // frame while it plays; these tests place the camera themselves, so the
    // track goes once the level runs (on a fast machine it is still playing).
    void SetUp() override
    {
        if (support::frames_until(support::level_running, 20000))
            g_game->cameras->stop_tracks();
    }

    // The lines holding `text` so far.
    static int count_of(const char* text) { return s_log->count(text); }

    static inline support::log_capture* s_log = nullptr;
};

// The colour the last frame wrote into the target ("$clr" unless named).
inline bool colour_at(const _vector& point, u8 (&rgba)[4],
                      urender::rtx_server_pc::target target = urender::rtx_server_pc::clr)
{
    return support::read_pixel_at(point, target, GL_UNSIGNED_BYTE, rgba);
}

// Points the engine's camera from `eye` (by default eye height at the
// origin) along (yaw, pitch) in radians, yaw from +z towards +x, pitch up.
inline void look_along(engine_camera& camera, float yaw, float pitch, const _vector& eye = {0, 1, 0, 1})
{
    camera.fov = 60;
    camera.aspect = 16.0f / 9.0f;
    const _vector direction = {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch), 0};
    camera.commit_view(eye, direction, {0, 1, 0, 0});
}

// Along +z, the way the row of crates and the ragdoll behind it stand.
inline void look_down_the_row(engine_camera& camera) { look_along(camera, 0, 0); }

} // namespace render_engine_setup
