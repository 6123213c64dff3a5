// The explosive part: its blast description and parameters (plain, tagged,
// damaged), the fuse and the blast schedule on the engine's timer queue,
// the saved state, its effects' rules (light time, particle pose, fragment
// directions), and the placed explosion object's script and hit rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/coloranim.h"
#include "core/strings/u_identifier.h"
#include "demo/throwables/demo_blast.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/explosion.h"
#include "game/throwables/explosive.h"
#include "objects/vs/iaction_hit.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "game_data/throwable_writer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"

namespace {

// The reader is handed a bare pointer and a size, so each test keeps the bytes in a named local
// declared before the archive; they then outlive it.
u_archive_ptr explosive_archive(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// Writes the record out and loads it through the real loader, so the tests see the values after
// its limits are applied. If no archive can be made of the bytes, the description comes back as
// constructed.
explosive_data blast_of(const vfx::explosive_data_record& record, bool tagged = false)
{
    explosive_data data;
    const vfx::bytes bytes = vfx::explosive_data_bytes(record, tagged);
    u_archive_ptr in = explosive_archive(bytes);
    if (in)
        data.load(*in);
    return data;
}

// ---- the blast description ------------------------------------------------------------------

TEST(explosive_data, reads_the_keys_plain_and_tagged_with_the_raised_values_and_saves_them_back)
{
    for (bool tagged : {false, true}) {
        vfx::explosive_data_record record;
        // 5 lies below the least blast hit the loader accepts, so the load has to change it.
        record.blast_hit_max = 5;
        const explosive_data data = blast_of(record, tagged);
        EXPECT_FLOAT_EQ(data.wave.blast_radius_max, 6);
        EXPECT_FLOAT_EQ(data.wave.blast_hit_max, 10) << "raised to the minimum";
        EXPECT_EQ(data.wave.blast_hit_type, 7);
        EXPECT_EQ(data.flame_interval, 256u) << "100 is read as 256";
        EXPECT_EQ(data.explode_duration_max, 1024u) << "256 x (1000 div 256 + 1)";
        EXPECT_EQ(data.frags_num, 12u);
        EXPECT_FLOAT_EQ(data.light_color.w, 2);
        EXPECT_EQ(data.light_time_max, 500u);
        // Saving in the form that was read and loading again shows that the raised values are
        // stable: 256 stays 256, and the duration worked out from it is 1024 a second time.
        const vfx::bytes saved = vfx::archive_bytes(tagged ? archive_def::debug_info : 0,
                                                    [&](u_archive& out) { data.save(out); });
        explosive_data again;
        u_archive_ptr in = explosive_archive(saved);
        again.load(*in);
        EXPECT_EQ(again.flame_interval, 256u);
        EXPECT_EQ(again.explode_duration_max, 1024u);
        EXPECT_FLOAT_EQ(again.wave.blast_hit_max, 10);
        EXPECT_FLOAT_EQ(again.frag_speed, 300);
    }
}

TEST(explosive_data, huge_times_and_counts_are_cut_with_a_line_and_short_records_give_zeros)
{
    // `line` is a part of the log line the load must write; null means that the case expects none.
    struct cut_case {
        const char* what;
        vfx::explosive_data_record record;
        u32 flame_time, frags, duration;
        const char* line;
    };
    vfx::explosive_data_record endless;
    // The flame time is cut so that 1024 intervals fit: 262143 div 256 = 1023, plus 1 gives 1024,
    // and 1024 x 256 = 262144 ms of duration.
    endless.flame_time = 0xFFFFFFF0u;
    endless.flame_interval = 256;
    // Two intervals of 3,000,000,000 ms end beyond what a duration holds.
    vfx::explosive_data_record long_gaps;
    // 3000000000 div 3000000000 + 1 makes two intervals, 6000000000 ms, which is more than 32 bits
    // hold. One millisecond less gives 0 + 1, a single interval, and its 3000000000 ms still fit.
    long_gaps.flame_time = 3000000000u;
    long_gaps.flame_interval = 3000000000u;
    vfx::explosive_data_record swarm;
    swarm.frags_num = 5000;
    vfx::explosive_data_record cut;
    // The flame time and the fragment count are beyond the end of this record and read as 0. The
    // duration is still one whole interval: 256 x (0 div 256 + 1) = 256.
    cut.fields = 9;
    const cut_case cases[] = {
        {"flame_time", endless, 1024 * 256 - 1, 12, 1024 * 256, "\"flame_time\" 4294967280"},
        {"long intervals", long_gaps, 3000000000u - 1, 12, 3000000000u, "in intervals of 3000000000 ms"},
        {"frags_num", swarm, 1000, 1024, 1024, "\"frags_num\" 5000"},
        {"cut short", cut, 0, 0, 256, nullptr},
    };
    for (const cut_case& c : cases) {
        // Made anew for each case and before the load, since it is the load that writes the line.
        support::log_capture log;
        const explosive_data data = blast_of(c.record);
        EXPECT_EQ(data.flame_time, c.flame_time) << c.what;
        EXPECT_EQ(data.frags_num, c.frags) << c.what;
        EXPECT_EQ(data.explode_duration_max, c.duration) << c.what;
        if (c.line) {
            EXPECT_TRUE(log.has(c.line)) << c.what;
        }
    }
}

TEST(explosive_params, reads_the_sixteen_keys_and_writes_them_back_byte_for_byte)
{
    for (bool tagged : {false, true}) {
        vfx::explosive_params_record record;
        record.coloranim = "blast_flash";
        const vfx::bytes data = vfx::explosive_params_bytes(record, tagged);
        cexplosive::static_params params;
        u_archive_ptr in = explosive_archive(data);
        params.load(*in, 26);
        EXPECT_EQ(params.sound_explode_ai_type, 3u);
        EXPECT_TRUE(params.hide_on_explosion);
        EXPECT_FLOAT_EQ(params.light_deviation, 0.5f);
        EXPECT_STREQ(params.explode_particles.c_str(), "explosions\\blast");
        EXPECT_STREQ(params.coloranim_name.c_str(), "blast_flash");
        EXPECT_EQ(params.color_anim, nullptr) << "no library animation of that name";
        EXPECT_EQ(params.light_type_explosive, 1);
        EXPECT_FLOAT_EQ(params.dangerous_radius_coef, 1.5f);
        const vfx::bytes saved = vfx::archive_bytes(tagged ? archive_def::debug_info : 0,
                                                    [&](u_archive& out) { params.save(out); });
        // Comparing whole buffers also catches a key that is written in another order or width,
        // which the value checks above would miss.
        EXPECT_EQ(saved, data) << "tagged " << tagged;
    }
}

// ---- the fuse and the blast schedule ------------------------------------------------------------

// An explosive whose callbacks are plain (never saved) and call it back.
class test_explosive final : public cexplosive {
public:
    explicit test_explosive(uobject* owner) : cexplosive(owner) {}

    // The target comes back as a void pointer, so it must be cast to the very type that `plain`
    // stored before the base's method is called on it. Each method gives a function of its own,
    // which lets the queue tell apart callbacks that share one target.
    template <void (cexplosive::*Method)()>
    static void call(void* target)
    {
        (static_cast<test_explosive*>(target)->*Method)();
    }
    // The callback holds a plain pointer to this object and does not keep it alive, so the
    // object's callbacks have to leave the queue before it is destroyed.
    serializable_callback plain(serializable_callback::function_type f) { return serializable_callback(this, 0, f); }
    serializable_callback on_explode_cb() override { return plain(&call<&cexplosive::on_explode>); }
    serializable_callback on_real_explode_cb() override { return plain(&call<&cexplosive::on_real_explode>); }
    serializable_callback on_explode_end_cb() override { return plain(&call<&cexplosive::on_explode_end>); }
    serializable_callback stop_light_cb() override { return plain(&call<&cexplosive::stop_light>); }
    // Replaces what the base does after an explosion with a count, so that a second end would
    // show.
    void on_after_explosion() override { ++ended; }

    u32 ended = 0;
};

class explosive_fuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queue belongs to the engine and is shared by all tests in the process; entries left
        // by another one would be run or counted here.
        engine.timing().queue().clear();
        clock.advance(10);
        data = blast_of({});
        bomb.data = &data;
        g_level = &level;
    }
    void TearDown() override
    {
        // Must come while the bomb still exists, because its queued callbacks point at it. The
        // global level pointer is reset for a like reason: the level is a member and goes with the
        // fixture.
        bomb.remove_event_callbacks();
        engine.timing().queue().clear();
        g_level = nullptr;
    }
    u32 now() const { return engine.timing().engine_time(); }
    // The times come in the queue's own order, so a test that expects several of them sorts them
    // first.
    std::vector<u32> due(const serializable_callback& callback)
    {
        u_vector<u32> times;
        engine.timing().queue().gettime(callback, times);
        return std::vector<u32>(times.begin(), times.end());
    }
    // Moves the clock on and runs what fell due.
    void run_for(u32 ms)
    {
        // 250 ms pass as 100, 100 and 50. What a callback queues while it runs, as `on_explode`
        // does with the blasts, can then fall due in a later step of the same call, near its own
        // time.
        for (u32 left = ms; left > 0;) {
            const u32 step = std::min(left, 100u);
            clock.advance(step);
            engine.timing().queue().execute(now());
            left -= step;
        }
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<uobject> body = new uobject;
    explosive_data data;
    // Declared after the description and the body it points to, so it is destroyed before them.
    test_explosive bomb{body.get()};
};

TEST_F(explosive_fuse, arming_queues_the_start_66_ms_ahead_and_never_in_the_past)
{
    data.delay = 3000;
    const u32 start = now();
    bomb.activate_timer(nullptr, {});
    // With a delay of 3000 this is 2933 ms from now. The clock stands still throughout the test,
    // so the times can be compared exactly.
    EXPECT_EQ(bomb.explode_time(), start + 3000 - 1 - 66);
    EXPECT_EQ(due(bomb.on_explode_cb()), (std::vector<u32>{start + 2933}));
    bomb.explode_time(10);
    EXPECT_EQ(bomb.explode_time(), now()) << "not in the past";
    bomb.deactivate_timer();
    EXPECT_EQ(bomb.explode_time(), cexplosive::no_time);
    EXPECT_TRUE(due(bomb.on_explode_cb()).empty());
    // Taking over another's fuse cancels it.
    test_explosive other(body.get());
    other.data = &data;
    other.activate_timer(nullptr, {});
    const u32 deadline = other.explode_time();
    bomb.activate_timer(&other, {});
    EXPECT_EQ(other.explode_time(), cexplosive::no_time);
    // The lead is taken off once more on a takeover: the other was due at start + 2933, so this
    // one is due at start + 2867.
    EXPECT_EQ(bomb.explode_time(), deadline - 66);
    // The fixture's teardown knows only `bomb`; this local has to take its own callbacks off the
    // queue before it goes out of scope.
    other.remove_event_callbacks();
}

TEST_F(explosive_fuse, one_explosion_blasts_every_interval_within_the_flame_time_and_ends_once)
{
    bomb.explode({});
    const u32 start = bomb.explode_time();
    run_for(100);
    ASSERT_TRUE(bomb.exploded);
    // The pass that ran `on_explode` has not run any blast it queued: all four still wait, even
    // the one due at once.
    EXPECT_EQ(due(bomb.on_real_explode_cb()).size(), 4u);
    EXPECT_EQ(due(bomb.on_explode_end_cb()), (std::vector<u32>{start + 1024}));
    bomb.explode({});
    EXPECT_EQ(due(bomb.on_explode_end_cb()).size(), 1u) << "exploded: nothing more";
    // 1200 ms after the call in all, which is past the end at start + 1024 wherever in the first
    // 100 ms the start fell.
    run_for(1100);
    EXPECT_EQ(bomb.ended, 1u);
    EXPECT_EQ(bomb.explode_time(), cexplosive::no_time);
}

TEST_F(explosive_fuse, real_blasts_fall_at_0_256_512_and_768)
{
    bomb.explode({});
    clock.advance(70);
    const u32 start = now();
    // Called directly instead of through the queue, so no blast is run and all four times can
    // still be read. A fifth at 1024 would lie beyond the flame time of 1000.
    bomb.on_explode();
    std::vector<u32> blasts = due(bomb.on_real_explode_cb());
    std::sort(blasts.begin(), blasts.end());
    EXPECT_EQ(blasts, (std::vector<u32>{start, start + 256, start + 512, start + 768}));
}

TEST_F(explosive_fuse, the_saved_state_loads_back_by_age_and_old_saves_name_the_class)
{
    bomb.explode({});
    bomb.expl_normal = {0, 0, 1};
    bomb.light_time = 300;
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { bomb.save_active(out); });
    // Time has to pass between save and load: without it, a stored age and a stored absolute time
    // would load to the same value.
    clock.advance(50);
    test_explosive copy(body.get());
    u_archive_ptr in = explosive_archive(saved);
    copy.load_active(*in, 26);
    EXPECT_EQ(copy.explode_time(), bomb.explode_time() + 50) << "the age is kept, not the time";
    EXPECT_EQ(copy.light_time, 300);
    EXPECT_FLOAT_EQ(copy.expl_normal.z, 1);

    struct old_case {
        u32 age;
        std::string weapon_class;
        u32 time, clsid;
    };
    // The highest value is the mark for no fuse. The one below it is an age greater than the clock
    // itself: a plain unsigned subtraction would wrap round to now + 2, but the load must give 0.
    const old_case cases[] = {
        {0xFFFFFFFF, "", cexplosive::no_time, cexplosive::invalid_clsid},
        {0xFFFFFFFE, "WEAPON_AK74", 0, u_identifier("WEAPON_AK74").value()},
    };
    for (const old_case& c : cases) {
        vfx::explosive_state_record record;
        record.explode_time_age = c.age;
        record.weapon_class = c.weapon_class;
        // The record is written for the same number the loader is given below; the two must agree,
        // as the layout depends on it.
        const vfx::bytes bytes = vfx::explosive_state_bytes(record, 25, false);
        u_archive_ptr old = explosive_archive(bytes);
        test_explosive loaded(body.get());
        loaded.load_active(*old, 25);
        EXPECT_EQ(loaded.explode_time(), c.time);
        EXPECT_EQ(loaded.weapon_clsid, c.clsid);
    }
}

// ---- effects' rules ---------------------------------------------------------------------------

TEST(explosive_effects, the_light_lasts_the_animation_less_34_ms_and_a_short_one_gives_none)
{
    struct light_case {
        u32 anim_length;
        u32 light_time_max;
        u32 expected;
    };
    // 500 - 34 = 466. An animation of 20 ms would wrap to a huge unsigned time if 34 were simply
    // subtracted, and one of exactly 34 leaves nothing. Without an animation the description's own
    // 700 is used.
    const light_case cases[] = {{500, 0, 466}, {20, 0, 0}, {34, 0, 0}, {0, 700, 700}};
    for (const light_case& c : cases) {
        coloranim anim;
        anim.length = c.anim_length;
        cexplosive::static_params params;
        params.color_anim = c.anim_length ? &anim : nullptr;
        explosive_data data;
        data.light_time_max = c.light_time_max;
        test_explosive bomb(nullptr);
        bomb.params = &params;
        bomb.data = &data;
        EXPECT_EQ(bomb.light_time_max(), c.expected) << c.anim_length;
        // No light to update: nothing divides by zero.
        bomb.update(16);
        EXPECT_EQ(bomb.update_type(), 0u);
    }
}

TEST(explosive_effects, the_particle_pose_stands_on_the_normal_and_a_bad_normal_counts_as_up)
{
    const float nan = std::nanf("");
    struct pose_case {
        _vec3<float> normal;
        _vec3<float> x, y, z;
    };
    // The y axis is the normal, and x cross y gives z in each row. A zero or not-a-number normal
    // has no direction to normalize, so both give the pose of a normal of {0, 1, 0}.
    const pose_case cases[] = {
        {{0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{nan, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const pose_case& c : cases) {
        const matrix_43T m = cexplosive::particle_pose({1, 2, 3, 1}, c.normal);
        // The axes are the columns of the matrix, with the row as the first index; the position is
        // in the fourth column.
        const _vec3<float> x = {m.m[0][0], m.m[1][0], m.m[2][0]};
        const _vec3<float> y = {m.m[0][1], m.m[1][1], m.m[2][1]};
        const _vec3<float> z = {m.m[0][2], m.m[1][2], m.m[2][2]};
        for (const auto& [got, want] : {std::pair{x, c.x}, std::pair{y, c.y}, std::pair{z, c.z}}) {
            EXPECT_NEAR(got.x, want.x, 1e-6f);
            EXPECT_NEAR(got.y, want.y, 1e-6f);
            EXPECT_NEAR(got.z, want.z, 1e-6f);
        }
        EXPECT_FLOAT_EQ(m.m[2][3], 3);
    }
}

TEST_F(explosive_fuse, twelve_fragments_fly_from_the_blast_point_as_bullets_of_the_level)
{
    bullet_server server;
    level.bullets = &server;
    body->xform.c = {5, 1, 2, 1};
    bomb.emit_frags(body->xform.c);
    EXPECT_EQ(server.pending_count(), 12u);
    // The server is a local and is gone before the teardown runs, so the level must not keep its
    // address.
    level.bullets = nullptr;
}

TEST(explosive_effects, twelve_fragments_take_each_fixed_direction_once_and_the_thirteenth_not_the_twelfths)
{
    for (const _vec3<float>& d : cexplosive::frag_directions)
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-3f);
    // Repeated draws and draws above 11 are put in on purpose: whatever the number, the pick must
    // be a direction not yet used.
    const u32 draws[] = {5, 5, 5, 0, 11, 7, 7, 30000, 2, 9, 9, 4, 17};
    u32 used = 0, seen = 0, last = 0;
    for (u32 i = 0; i < 12; ++i) {
        last = cexplosive::next_frag_direction(used, draws[i]);
        // Checked against the test's own set before the new bit is added, so it does not rely on
        // the set the method keeps in `used`.
        EXPECT_FALSE(seen & (1u << last)) << i;
        seen |= 1u << last;
    }
    EXPECT_EQ(seen, 0xFFFu);
    // Once the twelfth is taken, the set is emptied except for that one. This keeps the next pick
    // from repeating it, while the other eleven are free again.
    EXPECT_EQ(used, 1u << last) << "full: the set starts again";
    for (u32 draw = 0; draw < 12; ++draw) {
        // The method changes the set it is given, so each draw works on a copy and starts from the
        // same state.
        u32 again = used;
        EXPECT_NE(cexplosive::next_frag_direction(again, draw), last);
    }
}

// ---- the placed explosion ---------------------------------------------------------------------

class placed_explosion : public explosive_fuse {
protected:
    void SetUp() override
    {
        // The base comes first, as it sets the clock, the queue and the level. The parameters must
        // be in place before the static data is loaded from them.
        explosive_fuse::SetUp();
        boom->params = &record;
        boom->on_load_static_data();
    }
    void TearDown() override
    {
        // The explosion's callbacks go first, while it is still alive; the base only knows about
        // its own bomb.
        boom->dcast_cexplosive()->remove_event_callbacks();
        explosive_fuse::TearDown();
    }
    explosion::static_params record;
    gtl::intrusive_ptr<explosion> boom = new explosion;
};

TEST_F(placed_explosion, a_script_sets_it_off_once_and_hits_never_do)
{
    hit_info bullet;
    bullet.power = 100;
    // The hit is accepted, yet it sets nothing off.
    EXPECT_TRUE(boom->hit(bullet));
    EXPECT_FALSE(boom->dcast_cexplosive()->exploded);
    const vfx::explode_action action;
    boom->vs_explode(&action, {});
    run_for(100);
    EXPECT_TRUE(boom->dcast_cexplosive()->exploded);
    support::log_capture log;
    vs::iaction_hit hit;
    // It has exploded by now, so a hit from a script only leaves a line in the log.
    boom->vs_hit(&hit);
    EXPECT_TRUE(log.has("!more than 1 vs_hit call for explode"));
    EXPECT_TRUE(boom->is_enemy(nullptr));
}

TEST_F(placed_explosion, leaving_the_water_keeps_the_state_of_an_explosion_on_entering_it)
{
    hit_info water;
    EXPECT_TRUE(boom->enter_to_water(water));
    EXPECT_EQ(boom->dcast_cexplosive()->in_water_state, 1);
    boom->exit_from_water(water);
    EXPECT_EQ(boom->dcast_cexplosive()->in_water_state, 0);
    // Set by hand to stand for an explosion on entering the water. Leaving turns 1 back into 0 but
    // must not touch 2, or that explosion would be forgotten.
    boom->dcast_cexplosive()->in_water_state = 2;
    boom->exit_from_water(water);
    EXPECT_EQ(boom->dcast_cexplosive()->in_water_state, 2);
}

} // namespace
