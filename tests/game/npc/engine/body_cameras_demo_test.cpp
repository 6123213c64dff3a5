// A body's cameras in the real engine, on the running demo level "000": a
// body of the test's own kind gets its six cameras from the player's class
// record as the writer writes it. Its first-eye camera rides the demo
// puppet's "head" bone, soft limits slow the pitch near the hard limit, a
// 2 s limit blend is half way after 1 s of the engine's clock and a save in
// the middle of it restores both limit sets, a shot effector's kick turns
// the view once, and the look camera stops in front of the floor that the
// ray front reports behind it. The record itself loads with its clamps and
// sorted sets and saves back flat.

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <numbers>

#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/math/object_math.h"
#include "game/npc/base_npc_cameras.h"
#include "game/cameras/ccamera_first_eye.h"
#include "game/cameras/ccamera_look.h"
#include "game/player/player_static_params.h"
#include "game/player/shot_effector.h"
#include "objects/base/base_npc.h"
#include "objects/entities/entities_core.h"
#include "game_data/player_class_writer.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/level_doubles.h"
#include "support/packed_demo_content.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;
// The demo level's puppet, a skeletal body of the demo model.
constexpr u16 demo_puppet_id = 4;

class body_cameras_demo : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::frames_until(support::level_running, 600)) << "the demo level runs";
        const vfx::bytes bytes = vfx::player_class_record(vfx::demo_player_class(), 0);
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
        ASSERT_TRUE(in);
        record.load(*in, in->r_u16(0, "version"));
        body = new viewer;
        body->params = &record;
        body->init_view();
        ASSERT_NE(body->cameras(), nullptr);
    }
    void TearDown() override
    {
        body.reset();
        support::demo_engine<&support::write_packed_demo_content>::TearDown();
    }

    class viewer final : public base_npc {};

    ccamera_base& camera(u32 kind) { return *body->cameras()->camera(kind); }
    u32 now() const { return engine.timing().engine_time(); }

    cplayer::static_params record;
    gtl::intrusive_ptr<viewer> body;
};

TEST_F(body_cameras_demo, the_first_eye_rides_the_puppets_head)
{
    uobject* puppet = a_find_entity(demo_puppet_id).get();
    ASSERT_NE(puppet, nullptr);
    uskeleton::skeleton* bones = puppet->skeleton();
    cskeleton* instance = bones ? bones->is_cskeleton() : nullptr;
    ASSERT_TRUE(instance && instance->model && instance->model->skeleton) << "a skeletal puppet";
    const u16 head = instance->model->skeleton->attp_id(str_shared("head"));
    ASSERT_NE(head, 0xFFFF);

    ccamera_base& eye = camera(base_npc_cameras::first_eye);
    EXPECT_TRUE(eye.params->first_eye) << "the record's first section";
    eye._att_entity = puppet;
    eye._att_attp_id = head;
    body->cameras()->cam_update(0);

    matrix_43T local;
    ASSERT_TRUE(instance->attp_transform_nocalc(head, local));
    const _matrix world = object_math::product(uskeleton::matrix_of_43T(local), puppet->xform);
    EXPECT_NEAR(eye._position.x, world.c.x, 1e-4f) << "the head's place, not the body's";
    EXPECT_NEAR(eye._position.y, world.c.y, 1e-4f);
    EXPECT_NEAR(eye._position.z, world.c.z, 1e-4f);
    EXPECT_GT(eye._position.y, puppet->xform.c.y + 1) << "the head is well above the puppet's feet";
    EXPECT_EQ(body->cameras()->position.x, eye._position.x) << "the set shows it";
}

TEST_F(body_cameras_demo, soft_limits_a_running_blend_its_save_and_a_kick)
{
    auto& eye = static_cast<ccamera_first_eye&>(camera(base_npc_cameras::first_eye));
    // A soft band over the outer half of the pitch range.
    eye.set_limits({-3, 3}, {-3, 3}, {-1.3f, 1.3f}, {-0.65f, 0.65f}, 1, 0);
    float far = 0, near = 1.2f, pending_far = 0.01f, pending_near = 0.01f;
    eye.update_pitch(far, pending_far, 0, 1);
    eye.update_pitch(near, pending_near, 0, 1);
    EXPECT_NEAR(far, 0.01f, 1e-6f);
    EXPECT_LT(near - 1.2f, 0.01f * 0.25f) << "a step near the hard limit is a fraction of one far from it";
    EXPECT_GT(near, 1.2f);

    eye.set_limits({-1, 1}, {-0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.25f, 0.25f}, 2, 2);
    const u32 start = eye.limits_blend.start;
    support::frames_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(support::frames_until([&] { return now() - start >= 1000; }, 200));
    const u32 passed = now() - start;
    ASSERT_LT(passed, 1400u) << "a loaded machine ran late";
    const float t = float(passed) / 2000;
    const ccamera_base::limits midway = eye.blended_limits();
    EXPECT_NEAR(midway.yaw.y, 3 + (1 - 3) * t, 1e-4f) << "the yaw range " << t << " of the way";
    EXPECT_NEAR(midway.pitch.y, 1.3f + (0.5f - 1.3f) * t, 1e-4f);
    EXPECT_NEAR(midway.factor, 1 + t, 1e-4f);

    const vfx::bytes saved = vfx::archive_bytes(0x10, [&](u_archive& out) { eye.save_active(out); });
    ccamera_first_eye loaded{gtl::weak_ptr<uobject>(body.get())};
    loaded.params = eye.params;
    {
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(saved.data(), saved.size()));
        ASSERT_TRUE(in);
        loaded.load_active(*in, 1);
        EXPECT_FALSE(in->failed());
    }
    EXPECT_EQ(loaded.limits_from.yaw.y, eye.limits_from.yaw.y) << "both limit sets";
    EXPECT_EQ(loaded.limits_to.soft_pitch.x, -0.25f);
    EXPECT_NEAR(loaded.blended_limits().yaw.y, eye.blended_limits().yaw.y, 1e-4f) << "the blend goes on";

    ccamera_shot_effector& effector = *body->shot_effector();
    eye.effector = &effector;
    body->head = {0.1f, 0.2f, 0};
    effector.angle_vert = 0.05f;
    body->cameras()->cam_update(0);
    EXPECT_FLOAT_EQ(body->head.x, 0.05f) << "the kick turned the view";
    body->cameras()->cam_update(0);
    EXPECT_FLOAT_EQ(body->head.x, 0.05f) << "once";
}

TEST_F(body_cameras_demo, the_look_camera_stops_in_front_of_the_floor_behind_it)
{
    body->cameras()->cam_set(base_npc_cameras::look, FLT_MAX, 0);
    auto& look = static_cast<ccamera_look&>(camera(base_npc_cameras::look));
    EXPECT_EQ(body->active_camera, &look);
    look._dist = 3;
    // Looking straight up from 1 m over the floor: the way back is down.
    _vec3<float> angles = {-pi / 2, 0, 0};
    const float slack = 6 * r_near_plane;
    look.update(angles, {-15, 1, 15}, {0, 0, 0});
    EXPECT_NEAR(look._prev_dist, 0.75f * (1 - slack), 1e-3f) << "the floor 1 m behind";
    for (int i = 0; i < 20; ++i)
        look.update(angles, {-15, 1, 15}, {0, 0, 0});
    EXPECT_NEAR(look._prev_dist, 1 - slack, 1e-3f);
    EXPECT_NEAR(look._position.y, 1 - (1 - slack + r_near_plane), 1e-3f) << "above the floor";
    EXPECT_GT(look._position.y, 0.0f);
}

TEST_F(body_cameras_demo, the_players_record_keeps_its_rules_and_saves_back_flat)
{
    ASSERT_EQ(record.health_sets.size(), 3u);
    EXPECT_EQ(record.health_sets[0].threshold, 1.0f);
    EXPECT_EQ(record.current_health_set(0.599f)->threshold, 0.6f);
    EXPECT_EQ(record.balance_sets.size(), 6u);
    EXPECT_EQ(record.player_vision.min_update_time, 100u);
    EXPECT_EQ(record.ghost_strict_time, 2000u);
    const vfx::bytes flat = vfx::archive_bytes(0x10, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 27);
        record.save(out);
    });
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(flat.data(), flat.size()));
    ASSERT_TRUE(in);
    cplayer::static_params again;
    again.load(*in, in->r_u16(0, "version"));
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(again.balance_sets[5].wound_power, record.balance_sets[5].wound_power);
    EXPECT_EQ(again.health_sets[2].threshold, 0.3f);
    EXPECT_EQ(again.cameras->look_cam.lim_zoom.y, record.cameras->look_cam.lim_zoom.y);
    const vfx::bytes twice = vfx::archive_bytes(0x10, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 27);
        again.save(out);
    });
    EXPECT_EQ(twice, flat) << "the flat form is stable";
}

} // namespace
