// The locomotion driver's and the path manager's active data: a route,
// its locks, the stopping path, the jump script and the times survive a
// save and a load; damaged records (a waypoint count past the data or the
// 16-bit limit, jump links past the level's, counts that disagree) load
// none with a "!" line; a deadline already passed leaves the field; a save
// without a secondary motor loads on the primary.

#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_animation.h"
#include "ai/ai_state_writer.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "support/ai/test_motor.h"

namespace driver_state_cases {

using body_type = uobject_t<base_npc, 0, 25>;
using movement_test::motor_brain;

// Two brains share one body: a case fills and saves `brain`, then loads into `other`, so a
// restored value can't be a leftover of the driver that wrote it. The cover manager is a global,
// which is why both ends of a case unload it.
class driver_state : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        // The saved times are unsigned: with 150 ms on the clock, now() - 40 doesn't wrap below
        // zero.
        clock.advance(150);
        covers().unload_dynamic();
        const std::vector<u8> file = cover_files::level_file(cover_files::demo_level());
        ASSERT_TRUE(covers().load_level_file(file.data(), u32(file.size())));
        // The cases use links 0 and 1 as sound ones, so a level with fewer would make their checks
        // meaningless.
        ASSERT_GE(covers().links.size(), 2u);
        body->health = 100;
        brain.construct(body.get(), nullptr);
        other.construct(body.get(), nullptr);
    }
    void TearDown() override
    {
        // The brains go first, while the covers their routes may have locked are still loaded and
        // g_level is still set.
        brain.destroy();
        other.destroy();
        covers().unload_dynamic();
        g_level = nullptr;
    }
    static ucover::manager& covers() { return *ucover_manager; }
    static u32 now() { return engine.timing().engine_time(); }
    static u_archive_ptr reader(const std::vector<u8>& bytes)
    {
        return create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    }
    // ASSERT_TRUE returns from this helper only; after a failed load the calling case still runs
    // its own checks.
    void load(ai_animation& into, const std::vector<u8>& bytes)
    {
        const u_archive_ptr in = reader(bytes);
        ASSERT_TRUE(in);
        into.load_active(*in, 0);
    }
    // Writes hand-set fields instead of a live driver's, which lets a case store a count that its
    // data don't back.
    static std::vector<u8> record(const ai_state::driver_fields& fields)
    {
        return vfx::archive_bytes(0, [&](u_archive& out) { ai_state::write_driver(out, fields); });
    }

    level_test::manual_clock clock;
    support::frame_level level;
    support::log_capture log;
    gtl::intrusive_ptr<body_type> body{new body_type};
    // Declared after `body`, so both brains are destructed before the reference to their body is
    // dropped.
    motor_brain brain;
    motor_brain other;
};

TEST_F(driver_state, a_route_with_its_locks_and_times_survives_a_save_and_a_load)
{
    ai_animation& d = brain.animation;
    const gtl::weak_ptr<uobject> me(body.get());
    ai_path_manager::waypoints_t list;
    ASSERT_TRUE(list.resize(3));
    // Each waypoint gets its own values, so a shifted or swapped field shows: number 2 has
    // position (2, 0, 4), node (2000, 2000, 2), flags 0x12 and yaw 0.5.
    for (u32 i = 0; i < 3; ++i) {
        list[i].pos = {float(i), 0, float(2 * i), 1};
        list[i].node = {s32(i) * 1000, 2000, s32(i)};
        list[i].flags = u16(0x0010 | i);
        list[i].yaw = 0.25f * float(i);
    }
    // Only the middle waypoint is locked here, so a lock restored on the wrong waypoint fails the
    // loop's comparison.
    ASSERT_TRUE(list[1].cover_lock.lock(covers().find(3), me, 1500, true));
    d.path_manager.goaltype(ai::goal_cover);
    // The manual clock stands still between this line and set_waypoints, so set_at equals the
    // start time the path gets.
    const u32 set_at = now();
    d.path_manager.set_waypoints(list, 1, 0);
    d.path_manager.action = str_shared("walk");
    ASSERT_TRUE(d.clipped_waypoints.resize(2));
    d.clipped_waypoints[1].pos = {7, 0, 7, 1};
    // One time in the past and one ahead. Saved at T, they are T - 40 and T + 900; loaded at T +
    // 100 they must be T + 60 and T + 1000, the same age and the same time left.
    d.time_clipped = now() - 40;
    d.steered_until = now() + 900;
    // The script holds pointers into the manager's links. Both drivers use that manager, so the
    // restored entry must be the same address.
    ASSERT_TRUE(d.jump_script.push_back(&covers().links[1]));
    ASSERT_TRUE(d.lock_from.lock(covers().find(0), me, 0, true));
    d.target_yaw = 0.75f;
    d.activate_sec_motor();
    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) { d.save_active(out); });

    // Moving the clock between save and load tells relative times from absolute ones: a stamp
    // stored as it stood would come back without the extra 100.
    clock.advance(100);
    ai_animation& e = other.animation;
    load(e, saved);
    // Fatal, because the loop below indexes three waypoints.
    ASSERT_EQ(e.path_manager.waypoints.size(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        const ai_path_manager::waypoint& a = d.path_manager.waypoints[i];
        const ai_path_manager::waypoint& b = e.path_manager.waypoints[i];
        EXPECT_EQ(b.pos.z, a.pos.z) << i;
        EXPECT_EQ(b.node, a.node) << i;
        EXPECT_EQ(b.flags, a.flags) << i;
        EXPECT_EQ(b.yaw, a.yaw) << i;
        EXPECT_EQ(b.cover_lock.cover.get(), a.cover_lock.cover.get()) << i;
    }
    EXPECT_EQ(e.path_manager.waypoints[1].cover_lock.reuse_delay, 1500);
    EXPECT_EQ(e.path_manager.goaltype_value, u32(ai::goal_cover));
    EXPECT_EQ(e.path_manager.start_time, set_at + 100) << "saved as its age, the clock moved on";
    EXPECT_EQ(e.path_manager.action, str_shared("walk"));
    ASSERT_EQ(e.clipped_waypoints.size(), 2u);
    EXPECT_EQ(e.clipped_waypoints[1].pos.x, 7);
    EXPECT_EQ(e.time_clipped, d.time_clipped + 100);
    EXPECT_EQ(e.steered_until, d.steered_until + 100) << "a deadline keeps its time left";
    ASSERT_EQ(e.jump_script.size(), 1u);
    EXPECT_EQ(e.jump_script[0], &covers().links[1]);
    EXPECT_EQ(e.lock_from.cover.get(), covers().find(0).get());
    EXPECT_EQ(e.target_yaw, 0.75f);
    EXPECT_EQ(e.motor, e.sec_motor) << "\"_sec_motor_active\"";
    EXPECT_FALSE(log.has_error());
}

TEST_F(driver_state, damaged_routes_and_jump_scripts_load_as_none)
{
    // stored_waypoints is the count the record claims and written_waypoints the number it really
    // holds. The jump script has two counts, which must agree with each other.
    struct row {
        const char* name;
        u32 stored_waypoints, written_waypoints;
        u32 jump_size, jump_count;
        std::vector<u32> links;
        u32 route_after, jumps_after;
        const char* line;  // null: no "!" line
    };
    // The first row is sound. Row 2 claims 1000 waypoints with 40 written, and row 3's 70000 is
    // above 65535. In the last two rows only the jump script is dropped, whole, though links 0 and
    // 1 are valid; the two waypoints stay.
    const row rows[] = {
        {"40 waypoints and 3 links", 40, 40, 3, 3, {0, 1, 0}, 40, 3, nullptr},
        {"a count past the data", 1000, 40, 0, 0, {}, 0, 0, "does not fit its data"},
        {"a count past the 16-bit limit", 70000, 2, 0, 0, {}, 0, 0, "does not fit its data"},
        {"links past the level's", 2, 2, 3, 3, {0, 7, 1}, 2, 0, "names links past"},
        {"counts that disagree", 2, 2, 3, 2, {0, 1}, 2, 0, "(counted 2)"},
    };
    for (const row& r : rows) {
        // A line left from the previous row could satisfy this row's has_error or break its check
        // for a quiet load.
        log.clear();
        ai_state::driver_fields f;
        f.path.waypoints = ai_state::straight_route(r.written_waypoints);
        f.path.stored_waypoints = r.stored_waypoints;
        f.jump_script_size = r.jump_size;
        f.jump_script_count = r.jump_count;
        f.jump_links = r.links;
        // Puts a lock on cover 2 into the last written waypoint, so a rejected route that had
        // already taken its locks would leave an owner on that cover.
        f.path.waypoints.back().cover_lock = {2, body->id, 0, true};
        ai_animation& d = brain.animation;
        load(d, record(f));
        EXPECT_EQ(d.path_manager.waypoints.size(), r.route_after) << r.name;
        EXPECT_EQ(d.jump_script.size(), r.jumps_after) << r.name;
        if (r.route_after == 0) {
            EXPECT_EQ(d.path_manager.goaltype_value, 0u) << r.name << ": the goal is dropped";
            EXPECT_EQ(covers().covers[2].owner.get(), nullptr) << r.name << ": no lock taken";
        }
        if (r.line)
            EXPECT_TRUE(log.has_error(r.line)) << r.name;
        else
            EXPECT_FALSE(log.has_error()) << r.name;
        // Every row starts without a route: row 1 can leave cover 2 locked, and row 2 expects it
        // to have no owner.
        d.path_manager.invalidate();
    }
}

// A record that failed before its route (a field of the body's it could
// not read) has said so once: the route is dropped without a second line.
TEST_F(driver_state, a_record_failed_before_its_route_drops_the_route_quietly)
{
    ai_state::driver_fields f;
    f.path.waypoints = ai_state::straight_route(3);
    const u_archive_ptr in = reader(record(f));
    ASSERT_TRUE(in);
    // The record itself is sound; only the archive's failed state can make the route drop.
    in->fail("damaged before the route");
    // Removes whatever fail() logged, so the last check sees just the lines of load_active.
    log.clear();
    ai_animation& d = brain.animation;
    // Called directly, since load() would open a fresh archive that hasn't failed.
    d.load_active(*in, 0);
    EXPECT_EQ(d.path_manager.waypoints.size(), 0u);
    EXPECT_FALSE(log.has_error("saved route"));
}

TEST_F(driver_state, a_passed_deadline_and_a_save_without_a_secondary_motor)
{
    ai_state::driver_fields f;
    f.process_ideal = 0xFFFFFFFF;
    f.sec_motor_active = false;
    ai_animation& d = brain.animation;
    // A marker: if the load wrote the field at all, 1234 would be gone.
    d.steered_until = 1234;
    // Switched on before the load, to show that a false flag doesn't switch back to the primary
    // motor. A driver ends on the primary only if it was there already, as `other` is below.
    d.activate_sec_motor();
    load(d, record(f));
    EXPECT_EQ(d.steered_until, 1234u) << "a passed deadline leaves the field";
    EXPECT_EQ(d.motor, d.sec_motor) << "a false flag switches nothing";
    EXPECT_EQ(d.avg_vel.avg, 1);
    EXPECT_EQ(d.avg_vel.time, 0u);

    motor_brain single(true, false);
    single.construct(body.get(), nullptr);
    // The bytes must be taken before destroy(); `other` then loads from them alone.
    const std::vector<u8> saved =
        vfx::archive_bytes(0, [&](u_archive& out) { single.animation.save_active(out); });
    single.destroy();
    ai_animation& e = other.animation;
    load(e, saved);
    EXPECT_EQ(e.motor, e.pri_motor) << "written false without a secondary motor";
}

} // namespace driver_state_cases
