// The cover task's tables and choices: the pose drawn over masks and
// window bounds (85 degrees outside, 84.9 inside), the fire-back crouch
// beside a rising pose, the request and posture names and the pose of a
// request, the bands of its waits (equal and reversed bounds) and its
// level and active data.

#include <gtest/gtest.h>

#include <set>

#include "ai/cover/ucover.h"
#include "ai/tasks/cover_task.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/urandom.h"
#include "formats/content_writers.h"
#include "support/log_capture.h"

namespace cover_task_cases {

// Radians in one degree, so the tables below can hold degrees while the task is given radians: 85
// * deg is about 1.4835.
constexpr float deg = 0.017453292f;

// The reader gets only a pointer and a length, so callers keep the buffer in a named local for as
// long as they read from the archive.
u_archive_ptr reading(const vfx::bytes& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// Every pose a hundred draws give.
std::set<u32> drawn(u32 mask, float yaw, float pitch, int fitting_only, int fire_back_only)
{
    // A set, because only which poses can come up matters, not their order or number. If six poses
    // come up evenly, a hundred draws miss one of them less than once in ten million runs.
    std::set<u32> poses;
    for (u32 i = 0; i < 100; ++i)
        poses.insert(cover_task::draw_pose(mask, yaw, pitch, fitting_only, fire_back_only));
    return poses;
}

TEST(cover_task_poses, the_pose_over_masks_and_windows)
{
    using ct = cover_task;
    // One bit for each of the six poses, at the pose's own number, as `1u << ct::up_left` in the
    // rows shows.
    const u32 all = 0x3F;
    struct row {
        const char* what;
        u32 mask;
        float yaw_deg, pitch_deg;
        int fitting_only, fire_back_only;
        std::set<u32> expected;
    };
    // Positive yaw is to the right, negative to the left. The two flags are best read from pairs
    // of rows: with only up_left available and a yaw of 120, no window fits and the draw falls
    // back to up_left, but with fitting_only set it gives pose_none instead. pose_none is an
    // ordinary member of the expected set, since draw_pose returns it like a pose.
    const row rows[] = {
        {"ahead: every pose fits", all, 0, 0, 0, 0, {ct::sit_left, ct::sit_right, ct::stand_left, ct::stand_right,
                                                    ct::up_left, ct::up_right}},
        {"70 to the right: the right-hand poses", all, 70, 0, 0, 0, {ct::sit_right, ct::stand_right}},
        {"85 to the left is inside the left windows", all, -85, 0, 0, 0, {ct::sit_left, ct::stand_left}},
        {"a pitch of 42 leaves the crouch", all, 0, 42, 0, 0, {ct::stand_left, ct::stand_right, ct::up_left,
                                                               ct::up_right}},
        {"none fits: every available one", (1u << ct::up_left), 120, 0, 0, 0, {ct::up_left}},
        {"none fits, fitting only", (1u << ct::up_left), 120, 0, 1, 0, {ct::pose_none}},
        {"only up_left, fire back: its crouch", (1u << ct::up_left), 0, 0, 0, 1, {ct::sit_left}},
        {"only up_right, fire back: its crouch", (1u << ct::up_right), 0, 0, 0, 1, {ct::sit_right}},
        {"an empty mask", 0, 0, 0, 0, 0, {ct::pose_none}},
        {"fire back keeps the rising poses out", all, 0, 0, 0, 1, {ct::sit_left, ct::sit_right, ct::stand_left,
                                                                   ct::stand_right}},
    };
    for (const row& r : rows)
        EXPECT_EQ(drawn(r.mask, r.yaw_deg * deg, r.pitch_deg * deg, r.fitting_only, r.fire_back_only), r.expected)
            << r.what;
}

TEST(cover_task_poses, the_last_draw_stays_in_the_list)
{
    // A state whose next draw is 32767, which makes r equal the count.
    u32 state = 0;
    while (urandom::simple::draw_of(urandom::simple::step(state)) != 32767)
        ++state;
    // The game's generator is shared by the whole program, so its seed is put back below.
    // EXPECT_EQ does not leave the test when it fails, so the restore runs in that case too.
    const u32 kept = urandom::game.seed;
    urandom::game.seed = state;
    // Mask 0x03 offers two poses, at list positions 0 and 1. This draw makes r equal 2, one past
    // the end, and must still give the pose at position 1.
    EXPECT_EQ(cover_task::draw_pose(0x03, 0, 0, 0, 0), u32(cover_task::sit_right)) << "the last of the two";
    urandom::game.seed = kept;
}

TEST(cover_task_poses, the_aim_fires_back_from_85_degrees)
{
    // The limit itself counts as firing back, on both sides, while a tenth of a degree less does
    // not.
    EXPECT_TRUE(cover_task::fires_back(cover_task::fire_back_yaw));
    EXPECT_TRUE(cover_task::fires_back(-cover_task::fire_back_yaw));
    EXPECT_FALSE(cover_task::fires_back(84.9f * deg));
    EXPECT_FALSE(cover_task::fires_back(-84.9f * deg));
}

TEST(cover_task_poses, requests_postures_and_the_pose_of_a_request)
{
    using ct = cover_task;
    struct row {
        u32 pose, action;
        const char *request, *posture;
    };
    // The request is the action followed by the pose, the posture is inside or outside followed by
    // the pose. Idle and throw keep the body inside, attack and lookout put it outside. A rising
    // pose idles as its crouch, so up_left with act_idle gives "idle_sit_left", yet it keeps its
    // own name to throw or attack.
    for (const row& r : {row{ct::sit_left, ct::act_idle, "idle_sit_left", "inside_sit_left"},
                         row{ct::sit_right, ct::act_attack, "attack_sit_right", "outside_sit_right"},
                         row{ct::stand_left, ct::act_lookout, "lookout_stand_left", "outside_stand_left"},
                         row{ct::up_left, ct::act_idle, "idle_sit_left", "inside_sit_left"},
                         row{ct::up_left, ct::act_throw, "throw_up_left", "inside_sit_left"},
                         row{ct::up_right, ct::act_attack, "attack_up_right", "outside_up_right"},
                         row{ct::up_right, ct::act_idle_force, "idle_force_sit_right", "inside_sit_right"}}) {
        EXPECT_STREQ(ct::combat_pose_request(r.pose, r.action).c_str(), r.request);
        EXPECT_STREQ(ct::combat_pose_param(r.pose, r.action).c_str(), r.posture);
    }
    // Both sit_left and up_left produce this request in the table above, so the way back is
    // ambiguous and must settle on the crouch.
    EXPECT_EQ(ct::pose_by_request(str_shared("idle_sit_left")), ct::sit_left) << "not up_left";
    EXPECT_EQ(ct::pose_by_request(str_shared("lookout_up_right")), ct::up_right);
    EXPECT_EQ(ct::pose_by_request(str_shared("no_such_action")), ct::pose_none);
}

TEST(cover_task_data, bands_params_and_the_saved_records)
{
    EXPECT_EQ(cover_task::band_wait(500, 500), 500u) << "a band of zero width";
    // Bounds given as 3000 and 1000 act as the band from 1000 up to, but not including, 3000.
    for (u32 i = 0; i < 50; ++i) {
        const u32 reversed = cover_task::band_wait(3000, 1000);
        EXPECT_GE(reversed, 1000u);
        EXPECT_LT(reversed, 3000u);
    }
    cover_task task;
    // Unlike band_wait, set_params stores its bands in order and never empty here: 500 and 500
    // become 500 and 501, and 4000 and 2000 are swapped.
    task.set_params(5000, 500, 500, 4000, 2000, 700);
    EXPECT_EQ(task.lookout_min, 500u);
    EXPECT_EQ(task.lookout_max, 501u);
    EXPECT_EQ(task.lookout_cooldown_min, 2000u);
    EXPECT_EQ(task.lookout_cooldown_max, 4000u);

    const vfx::bytes level = vfx::archive_bytes(0, [&](u_archive& out) { task.save_dynamic(out); });
    // A fresh task, so the values checked next can come only from the archive or from its own
    // defaults.
    cover_task loaded;
    loaded.load_dynamic(*reading(level));
    EXPECT_EQ(loaded.lookout_max, 501u);
    EXPECT_EQ(loaded.aim_while_lookout_timeout, 700u);
    EXPECT_EQ(loaded.hc_cover(), nullptr);

    // No cover is set before saving, so the load has to turn the saved 0xFFFF back into a null
    // cover while the pose still survives.
    task.selected_pose = cover_task::stand_right;
    const vfx::bytes active = vfx::archive_bytes(0, [&](u_archive& out) { task.save_active(out, nullptr); });
    cover_task back;
    back.load_active(*reading(active), nullptr, 30);
    EXPECT_EQ(back.selected_pose, u32(cover_task::stand_right));
    EXPECT_EQ(back.held_cover().get(), nullptr) << "no cover saves 0xFFFF";
    EXPECT_EQ(back.hc_cover(), nullptr);
    EXPECT_STREQ(back.debug_info(), "cover");
}

} // namespace cover_task_cases
