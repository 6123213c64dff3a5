// Records of the player's saved state: the camera target (what a stored
// record becomes against the living entities: kept, cleared, its attach
// point refused; each shape reads exactly its own fields; saved again) and
// the points of the scripted walk (kept, or read and dropped when the list
// cannot hold them or the stream ends early).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "level/camera_state_writer.h"
#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_doubles.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

using object_test::test_model;
using object_test::test_skeleton;

// The load and save paths ask is_alive(), so a plain field lets a test make an entity die without
// destroying it or taking it out of the registry.
class mark : public uobject {
public:
    bool is_alive() const override { return alive; }
    bool alive = true;
};
using target_object = uobject_t<mark, 1, 25>;

constexpr u16 skinned_id = 5;  // three attach points: two bones, a locator
constexpr u16 plain_id = 6;    // no skeleton
constexpr u16 dead_id = 7;
constexpr u16 unknown_id = 9;
// Read after the record: it must follow the record's last field.
constexpr u32 sentinel = 0x5EA1ED;

class camera_target : public ::testing::Test {
protected:
    // The registry must be in g_entities before a record is loaded, since the stored u16 ids are
    // resolved through it. The clock moves on by 10000 so that taking an age of 200 from the
    // unsigned engine time cannot wrap below zero.
    camera_target()
    {
        g_entities = &registry;
        // Two bones and one locator give the ids 0 to 2, so 2 is the last point the model has and
        // 3 the first it lacks.
        skinned->model = new test_model("skinned", std::make_unique<test_skeleton>(
                                                       std::initializer_list<const char*>{"root", "head"},
                                                       std::initializer_list<const char*>{"loc_eye"}));
        dead->alive = false;
        EXPECT_TRUE(registry.e_register(skinned.get(), skinned_id));
        EXPECT_TRUE(registry.e_register(plain.get(), plain_id));
        EXPECT_TRUE(registry.e_register(dead.get(), dead_id));
        clock.advance(10000);
    }
    // The body of a destructor runs before the members are destroyed, so the global pointer is
    // cleared while the registry still exists.
    ~camera_target() override { g_entities = nullptr; }

    // The record as the writer writes it, then the sentinel.
    static vfx::bytes stored(const vfx::player_camera_target_state& state, u8 options)
    {
        // The sentinel follows with no gap. A load that reads one field too few or too many takes
        // other bytes for it, and the comparison in load() fails.
        return vfx::archive_bytes(options, [&](u_archive& out) {
            vfx::write_player_camera_target(out, state);
            out.w_u32(0, "after", "u32", sentinel);
        });
    }
    // Loads `bytes` into `target` and answers whether the sentinel came next.
    static bool load(const vfx::bytes& bytes, cplayer::camera_target& target)
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
        target.load(*in);
        // The sentinel is read before failed() is asked, so a stream that ran out during this last
        // read is caught too.
        return in->r_u32(0, "after") == sentinel && !in->failed();
    }

    level_test::manual_clock clock;
    // Members go in reverse order, so the three entities are released before the registry that
    // lists them.
    entities_server registry;
    gtl::intrusive_ptr<target_object> skinned{new target_object};
    gtl::intrusive_ptr<target_object> plain{new target_object};
    gtl::intrusive_ptr<target_object> dead{new target_object};
};

TEST_F(camera_target, a_stored_record_becomes_a_target_only_of_a_living_entity_with_a_point_it_has)
{
    struct row {
        const char* what;
        u16 target;
        u8 flags;
        u16 attp_id;
        const uobject* kept;  // null: the record is cleared
        u16 attp_loaded;
        bool refused;  // the "!G" line of an unknown point
    };
    // Refusing a point does not cost the target: with 3 or 0xFFFE the entity is kept and the point
    // becomes 0xFFFF, with a log line. A stored 0xFFFF already means no point and is accepted
    // silently, while 0xFFFE is an id like any other and gets refused.
    const row rows[] = {
        {"no target", 0xFFFF, 3, 1, nullptr, 0xFFFF, false},
        {"a point of the target", skinned_id, 0, 2, skinned.get(), 2, false},
        {"no point", skinned_id, 1, 0xFFFF, skinned.get(), 0xFFFF, false},
        {"the first id past the points", skinned_id, 3, 3, skinned.get(), 0xFFFF, true},
        {"far past the points", skinned_id, 0, 0xFFFE, skinned.get(), 0xFFFF, true},
        {"a target without a skeleton", plain_id, 0, 0, plain.get(), 0xFFFF, true},
        {"a dead target", dead_id, 1, 1, nullptr, 0xFFFF, false},
        {"an id nobody has", unknown_id, 3, 1, nullptr, 0xFFFF, false},
    };
    for (const row& r : rows) {
        // Eight rows under two option values make sixteen loads; the expected result depends on
        // the row alone.
        for (const u8 options : {u8(0), u8(1)}) {
            SCOPED_TRACE(testing::Message() << r.what << ", options " << int(options));
            vfx::player_camera_target_state state;
            state.target = r.target;
            state.flags = r.flags;
            state.attp_id = r.attp_id;
            state.blend_start_age = 200;
            state.blend_finish_age = 0;
            state.inertion = 0.5f;
            state.noinput_angle = 0.25f;
            state.noinput_delay = 700;
            cplayer::camera_target target;
            // The record starts with another living target and all four low flags set, so a load
            // that returns early without clearing shows up as a leftover.
            target.target = plain.get();
            target.flags = 0xF;
            support::log_capture log;
            EXPECT_TRUE(load(stored(state, options), target)) << "the record's fields and no more";
            EXPECT_EQ(target.target.get(), r.kept);
            EXPECT_EQ(target.attp_id, r.attp_loaded);
            EXPECT_EQ(log.has("!G player: camera target"), r.refused);
            // The sentinel was found for these rows as well: dropping a dead or unknown target
            // does not excuse the load from reading past the fields stored with it.
            if (!r.kept) {
                EXPECT_EQ(target.flags, 0);
                EXPECT_EQ(target.inertion, 0.0f);
                continue;
            }
            EXPECT_EQ(target.flags, r.flags);
            // The state handed to the writer has 0.5 and 700 in every row, but they come back only
            // with the inertia flag; without it the loaded fields must be 0.
            const bool inertia = (r.flags & cplayer::camera_target::with_inertia) != 0;
            EXPECT_EQ(target.inertion, inertia ? 0.5f : 0.0f);
            EXPECT_EQ(target.noinput_delay, inertia ? 700u : 0u);
            // The record holds ages, not times. At an engine time of 10000 an age of 200 becomes
            // the start 9800, so a blend goes on correctly even if the clock differs between
            // saving and loading.
            EXPECT_EQ(target.angles.start, engine.timing().engine_time() - 200u) << "the blend's ages at the load";
        }
    }
}

TEST_F(camera_target, the_record_saves_what_loads_back_and_a_gone_target_as_its_single_id)
{
    cplayer::camera_target saved;
    saved.target = skinned.get();
    // The bit 0x8 is set beside the two named flags to show that the whole flag value makes the
    // trip.
    saved.flags = cplayer::camera_target::with_inertia | cplayer::camera_target::with_callback | 0x8;
    saved.attp_id = 1;
    // These are engine times, while the record stores ages. They return unchanged because the
    // clock stands still between save and load. At 10000 the start is 200 behind and the finish
    // 400 ahead, so offsets of both signs are covered.
    saved.angles = {9800, 10400};
    saved.inertion = 2;
    saved.noinput_angle = 0.125f;
    saved.noinput_delay = 1500;
    const auto saving = [](const cplayer::camera_target& target) {
        return vfx::archive_bytes(1, [&](u_archive& out) {
            target.save(out);
            out.w_u32(0, "after", "u32", sentinel);
        });
    };

    cplayer::camera_target loaded;
    ASSERT_TRUE(load(saving(saved), loaded));
    EXPECT_EQ(loaded.target.get(), skinned.get());
    EXPECT_EQ(loaded.flags, saved.flags);
    EXPECT_EQ(loaded.attp_id, 1);
    EXPECT_EQ(loaded.angles.start, 9800u);
    EXPECT_EQ(loaded.angles.finish, 10400u);
    EXPECT_EQ(loaded.inertion, 2.0f);
    EXPECT_EQ(loaded.noinput_angle, 0.125f);
    EXPECT_EQ(loaded.noinput_delay, 1500u);
    EXPECT_TRUE(loaded.on_locking_finished.empty()) << "an empty callback comes back empty";

    // Destroyed gives up the pointer that owns the object; died leaves the object in memory with
    // is_alive() false. Both must be saved alike.
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "died");
        // The copy still carries the flags, inertia and angles of the full record, so a save that
        // wrote them after a missing target would put them where the sentinel is expected.
        cplayer::camera_target gone = saved;
        gtl::intrusive_ptr<target_object> doomed(new target_object);
        gone.target = doomed.get();
        if (destroyed)
            doomed.reset();
        else
            doomed->alive = false;
        const vfx::bytes bytes = saving(gone);
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
        EXPECT_EQ(in->r_u16(0, "target"), 0xFFFF);
        EXPECT_EQ(in->r_u32(0, "after"), sentinel) << "nothing follows the id";
    }
}

// The "automove" field: `count`, then the points given (at most count).
vfx::bytes automove_field(u32 count, const std::vector<cplayer::automove_point>& points)
{
    return vfx::archive_bytes(1, [&](u_archive& out) {
        // The count is written as given and not taken from the vector, which lets a row announce
        // more points than the stream holds.
        out.w_u32(0, "automove", "u32", count);
        for (const cplayer::automove_point& point : points) {
            out.w_fp32(0, "dt", "fp32", point.dt);
            out.w_vec3f(0, "pos", "vec3f", point.pos);
        }
        // With fewer points than announced the stream simply ends after the last one, which is how
        // the cut stream is made.
        if (points.size() == count)
            out.w_u32(0, "after", "u32", sentinel);
    });
}

class walker final : public cplayer {};

TEST(automove_points, the_walk_loads_whole_or_not_at_all)
{
    const cplayer::automove_point step = {0.5f, {1, 2, 3}};
    // Taken from the list's own type, so the two border rows follow its capacity if that changes.
    const u32 full = decltype(cplayer::automove_points)::max_count;
    struct row {
        const char* what;
        u32 count;
        u32 written;
        u32 kept;
        bool refused;
    };
    // Two failures are told apart. A count above the capacity is refused with a log line, whatever
    // the stream holds. A count of 5 fits, so nothing is refused, but the stream ends after two
    // points and the list stays empty instead of keeping a partial walk.
    const row rows[] = {
        {"three points", 3, 3, 3, false},
        {"none", 0, 0, 0, false},
        {"as many as the list holds", full, full, full, false},
        {"one more than it holds", full + 1, full + 1, 0, true},
        {"a count far past the stream", 0xFFFFFFFF, 2, 0, true},
        {"a stream cut inside the points", 5, 2, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        walker player;
        // One old point is in the list beforehand, so a size of 0 proves that a failed load clears
        // the former walk and does not just leave it alone.
        ASSERT_TRUE(player.automove_points.push_back({9, {9, 9, 9}})) << "what the load replaces";
        const vfx::bytes bytes = automove_field(r.count, std::vector<cplayer::automove_point>(r.written, step));
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
        support::log_capture log;
        player.load_automove(*in);
        EXPECT_EQ(player.automove_points.size(), r.kept);
        EXPECT_EQ(log.has("!G player:"), r.refused);
        // For full + 1 the points are dropped yet still consumed, otherwise the next field of the
        // save would be read from the middle of a point.
        if (r.count == r.written) {
            EXPECT_EQ(in->r_u32(0, "after"), sentinel) << "every point read, kept or not";
        }
        // The guard also keeps r.kept - 1 from wrapping when nothing was kept.
        if (r.kept) {
            EXPECT_EQ(player.automove_points[r.kept - 1].pos.z, 3.0f);
        }
    }
}

TEST(automove_points, saved_points_load_back_in_order)
{
    walker saved;
    // Each field gets its own value per point, so a swapped order or axis shows. Quarters are
    // exact in binary floats, which allows plain equality, and the -0.0 of the first point
    // compares equal to 0.
    for (u32 i = 0; i < 3; ++i)
        ASSERT_TRUE(saved.automove_points.push_back({float(i) + 0.25f, {float(i), 0, -float(i)}}));
    const vfx::bytes bytes = vfx::archive_bytes(1, [&](u_archive& out) { saved.save_automove(out); });
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    walker loaded;
    loaded.load_automove(*in);
    ASSERT_EQ(loaded.automove_points.size(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.automove_points[i].dt, float(i) + 0.25f);
        EXPECT_EQ(loaded.automove_points[i].pos.x, float(i));
        EXPECT_EQ(loaded.automove_points[i].pos.z, -float(i));
    }
}

} // namespace
