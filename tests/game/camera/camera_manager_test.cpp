// The camera manager over tracks files written by the tools' writer: the
// cache and its damaged files, playing, finding and stopping, the queries,
// the frame's mix into the view camera, track events, end callbacks, the
// saved state, and the game track's effects on the level and the HUD.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "level/camera_track_writer.h"
#include "game/camera/track_doubles.h"
#include "game/hud/chudmanager.h"
#include "game/cameras/ccamera_track_game.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

using track_test::keys;

// Installed as engine.factory_create, so an object made through that hook during a test is a
// ccamera_track_game. Both arguments are ignored, so it cannot tell one requested kind from
// another.
iconstructable* make_game_track(const u32*, const u32*) { return (new ccamera_track_game)->_construct(); }

// Undoes make_game_track in reverse: _destruct runs while the object still exists, then delete
// matches the new above. The two hooks must be installed and removed as a pair.
void destroy_made(iconstructable* object)
{
    object->_destruct();
    delete object;
}

// A track of `seconds` at 30 frames a second, its channels given as
// (channel, value) constants.
vfx::camera_track_record track(const std::string& name, u16 flags, std::vector<std::pair<u32, float>> channels,
                               float seconds = 2)
{
    vfx::camera_track_record r;
    r.name = name;
    // Written records count time in frames, so the default 2 seconds become time_end = 60.
    r.time_end = seconds * 30;
    r.flags = flags;
    // Makes room for channel indexes 0 to 37 before the loop assigns by index, which has no bounds
    // check. Channels not named in `channels` keep their default envelope.
    r.envelopes.resize(38);
    // Two keys of equal value at the first and last frame hold a channel constant: {ch_slowmo,
    // 0.5f} becomes keys (0, 0.5) and (60, 0.5).
    for (const auto& [channel, value] : channels)
        r.envelopes[channel] = keys({{0, value}, {r.time_end, value}}, 3);
    return r;
}

gtl::intrusive_ptr<vfs::ireader> reader_of(const vfx::bytes& bytes)
{
    // The reader does not own its bytes: keep them with the test.
    static std::vector<vfx::bytes> kept;
    // The list is static and nothing is ever removed, so a buffer stays alive until the program
    // ends, even if a reader outlives the test that made it.
    kept.push_back(bytes);
    // The reader gets the address of the kept copy, not of `bytes`, which is often a temporary
    // that dies with the caller's expression, as in load().
    return gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(kept.back().data(), s32(kept.back().size())));
}

// Keeps net counts: a disable adds one and an enable takes one away. Zero therefore means that
// raises and lowers balance, and a negative value would show a lower without its raise.
class counting_level final : public support::level_double {
public:
    void disable_input() override { ++input_disable; }
    void enable_input() override { --input_disable; }
    void force_use(bool on) override { force_use_count += on ? 1 : -1; }
    int input_disable = 0;
    int force_use_count = 0;
};

// Target for end callbacks. They are bound to its address, so it has to live as long as a track
// may still call it.
class end_log {
public:
    void ended() { ++count; }
    int count = 0;
};

// Records events in the order of delivery, copying each name into a std::string so that it can be
// compared with plain literals.
class event_log final : public itrack_event_listener {
public:
    void on_track_event(const str_shared& name) override { names.push_back(name.c_str()); }
    std::vector<std::string> names;
};

// The factory hooks, the track cache and g_level live outside the fixture. SetUp replaces or
// clears what it needs and TearDown puts it back, so the tests do not depend on the order they run
// in.
class camera_manager_test : public track_test::services {
protected:
    void SetUp() override
    {
        // The base is set up first here and torn down last in TearDown, so everything this fixture
        // changes is nested inside the services it relies on.
        services::SetUp();
        game.hud = &hud_manager;
        // std::exchange installs the new hook and hands back the old one in one step, ready for
        // TearDown to restore.
        previous_create = std::exchange(engine.factory_create, &make_game_track);
        previous_destroy = std::exchange(engine.factory_destroy, &destroy_made);
        // The cache is static and shared by the managers. Emptying it first makes the seven tracks
        // below its whole content.
        camera_manager::clear_cache();
        // A track without track_relative is exclusive, which here means "exclusive" and "plain";
        // the other five are relative. The field of view channel is a factor on r_base_fov, so
        // "wide" asks for 200 degrees whatever the base is.
        load({track("shot\\exclusive", 0, {{ch_position_x, 3}, {ch_slowmo, 0.5f}, {ch_force_feedback1, 0.25f}}),
              track("shot\\relative", track_relative, {{ch_position_y, 1}, {ch_slowmo, 0.5f}}),
              track("shot\\looped", track_relative | track_looped, {{ch_force_feedback1, 0.75f}}),
              track("shot\\wide", track_relative, {{ch_fov, 200.0f / r_base_fov}}),
              track("shot\\hud", track_disable_hud | track_relative, {}),
              track("shot\\plain", 0, {}),
              track("shot\\blocking", track_relative | track_disable_crosshair | track_disable_moving |
                                          track_disable_rotating | track_force_enable_use | track_enable_gasmask,
                    {})});
        // Starts with the bits set, so that a zero read after an update must have been written by
        // that update.
        engine.camera().pp.flags = 0xFF;
    }
    void TearDown() override
    {
        // Tracks are stopped before the hooks are restored: they were made by make_game_track and
        // have to go through destroy_made.
        cameras().stop_tracks();
        camera_manager::clear_cache();
        engine.factory_create = previous_create;
        engine.factory_destroy = previous_destroy;
        // Leaves no pointer to a test's local level behind for the next test.
        g_level = nullptr;
        services::TearDown();
    }

    // in_given_order keeps the writer from sorting the tracks by code, which is how a test gets a
    // file that is out of order.
    static void load(const std::vector<vfx::camera_track_record>& tracks, bool in_given_order = false)
    {
        camera_manager::load_tracks(reader_of(vfx::anims_file(tracks, 0, 1, in_given_order)), "test");
    }
    camera_manager& cameras() { return *game.cameras; }
    // Plays a track without an owner, which is why stopping by an empty weak_ptr finds it later.
    // The default fade_in of -1 matters for reuse: it does not revive a track that is fading out.
    icamera_track* play(const char* name, bool reuse = false, u32 flags = 0, float fade_in = -1)
    {
        return cameras().play_track(str_shared(name), reuse, 0, gtl::weak_ptr<uobject>(), flags, fade_in);
    }

    // Tracks reach it through game.hud. As a member it outlives TearDown, where the last tracks
    // are stopped and lower their counters.
    chudmanager hud_manager;
    iconstructable* (*previous_create)(const u32*, const u32*) = nullptr;
    void (*previous_destroy)(iconstructable*) = nullptr;
};

TEST_F(camera_manager_test, the_cache_holds_the_file_in_code_order_and_survives_damaged_files)
{
    EXPECT_EQ(camera_manager::cache().size(), 7u);
    const camera_track_data* record = nullptr;
    ASSERT_TRUE(camera_manager::find_in_cache(str_shared("shot\\relative"), &record));
    EXPECT_EQ(record->flags, track_relative);
    EXPECT_EQ(record->name, str_shared("shot\\relative"));
    EXPECT_FALSE(camera_manager::find_in_cache(str_shared("shot\\none"), &record));
    // Precaching resolves the name to its record: only a track the file
    // holds is ready.
    const std::pair<const char*, bool> precached[] = {
        {"shot\\relative", true}, {"shot\\none", false}, {"anything", false}, {"", false}};
    for (const auto& [name, ready] : precached)
        EXPECT_EQ(camera_manager::precache_track(str_shared(name), false), ready) << name;

    // `tracks` is how many records must survive the load, `lines` how many messages the log must
    // hold for the file, and `line` a piece of text that must appear in it.
    struct damaged {
        const char* what;
        vfx::bytes bytes;
        u32 tracks;
        int lines;
        const char* line;
    };
    const auto three = [] {
        return std::vector{track("a", 0, {}), track("b", 0, {}), track("c", 0, {})};
    };
    vfx::bytes cut = vfx::anims_file(three(), 0);
    // Ten bytes off the end damage only the last record, so the two before it still load whole.
    cut.resize(cut.size() - 10);
    vfx::bytes huge_count = vfx::anims_file(three(), 0);
    // Bytes 4 to 7 are the track count, right after the version. The file now claims 0xFFFFFFFF
    // tracks but holds three, so the loader reports the count first and the end of the data
    // second: two lines.
    huge_count[4] = huge_count[5] = huge_count[6] = huge_count[7] = 0xFF;
    const damaged cases[] = {
        {"cut in the last track", cut, 2, 1, "claims"},
        {"short header", vfx::bytes{1, 0, 0}, 0, 1, "too short"},
        {"version 2", vfx::anims_file(three(), 0, 2), 0, 1, "version 2"},
        {"a count past the cache, then the end", huge_count, 3, 2, "the cache holds"},
        {"out of order", vfx::anims_file({track("z", 0, {}), track("a", 0, {}), track("m", 0, {})}, 0, 1, true), 3,
         1, "sorted"},
    };
    for (const damaged& c : cases) {
        SCOPED_TRACE(c.what);
        camera_manager::clear_cache();
        // A new capture for each case, so the line count starts at zero.
        support::log_capture log;
        camera_manager::load_tracks(reader_of(c.bytes), "damaged");
        EXPECT_EQ(camera_manager::cache().size(), c.tracks);
        EXPECT_EQ(log.count("! camera tracks 'damaged'"), c.lines) << c.line;
        EXPECT_TRUE(log.has(c.line));
        // The codes must rise strictly, which also rules out duplicates. With no record or a
        // single one the loop does not run.
        for (u32 i = 1; i < camera_manager::cache().size(); ++i)
            EXPECT_LT(camera_manager::cache()[i - 1].code, camera_manager::cache()[i].code);
    }
    // The last case leaves z, a and m in the cache, so these lookups run on records that arrived
    // unsorted.
    const char* found[] = {"z", "a", "m"};
    for (const char* name : found)
        EXPECT_TRUE(camera_manager::find_in_cache(str_shared(name), &record)) << name << " is found after the sort";
}

TEST_F(camera_manager_test, tracks_play_reuse_and_stop_by_name_owner_and_group)
{
    EXPECT_EQ(play(""), nullptr);
    EXPECT_EQ(play("shot\\none"), nullptr);
    icamera_track* looped = play("shot\\looped", false, 0x2 | icamera_track::bit_deferred);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->word() & icamera_track::group_bits, 0x2u);
    EXPECT_EQ(play("shot\\looped", true), looped) << "reuse of a playing track";
    icamera_track* second = play("shot\\looped");
    EXPECT_NE(second, looped) << "without reuse a second instance";
    EXPECT_EQ(cameras().playing_count(), 2u);
    // With two instances under one name, the search gives the one started first.
    EXPECT_EQ(cameras().find_track(str_shared("shot\\looped")), looped);
    // Extra bits in the top three are masked off, leaving group 0x2. With those bits alone no
    // group is left, so nothing is found.
    EXPECT_EQ(cameras().find_track(0x2u | 0xE0000000u), looped);
    EXPECT_EQ(cameras().find_track(0xE0000000u), nullptr) << "the top three bits are no group";
    EXPECT_EQ(cameras().stop_tracks(0xE0000000u, -1), 1.0f) << "none stopped";

    // A fade keeps the looped track, fading; reuse with a fade-in revives it.
    cameras().stop_tracks(0x2u, 2);
    // A stop with a positive fade time does not remove the track at once, so both instances still
    // count as playing.
    EXPECT_EQ(cameras().playing_count(), 2u);
    EXPECT_TRUE(looped->word() & icamera_track::bit_deferred);
    EXPECT_EQ(play("shot\\looped", true, 0, -1), looped);
    EXPECT_TRUE(looped->word() & icamera_track::bit_deferred) << "fade-in -1 leaves it fading";
    EXPECT_EQ(play("shot\\looped", true, 0, 0.5f), looped);
    EXPECT_FALSE(looped->word() & icamera_track::bit_deferred) << "revived";

    // A fade of 0 removes tracks immediately, and selection by name takes both instances: the
    // count falls from 2 to 0.
    cameras().stop_tracks(str_shared("shot\\looped"), 0);
    EXPECT_EQ(cameras().playing_count(), 0u);

    // A mark given to a playing track replaces its name in the selections.
    icamera_track* marked = play("shot\\plain");
    marked->name = str_shared("hit_mark");
    EXPECT_EQ(cameras().find_track(str_shared("shot\\plain")), nullptr);
    EXPECT_EQ(cameras().find_track(str_shared("hit_mark")), marked);
    // No playing track is called "shot\\plain" any more, so reuse starts a new one. That makes
    // two, and stopping the mark below leaves one.
    EXPECT_NE(play("shot\\plain", true), marked) << "reuse looks for the mark too";
    cameras().stop_tracks(str_shared("hit_mark"), -1);
    EXPECT_EQ(cameras().playing_count(), 1u) << "the marked one stopped";
    cameras().stop_tracks();

    // By owner: the ownerless track.
    play("shot\\plain")->update(0.5f);
    // The return value is the progress of the stopped track: 0.5 of its 2 seconds is 0.25.
    EXPECT_NEAR(cameras().stop_tracks(gtl::weak_ptr<uobject>(), -1), 0.25f, 1e-5f) << "its progress";
    EXPECT_EQ(cameras().playing_count(), 0u);
}

// The queries combine tracks differently. One blocking track is enough to forbid moving or
// rotating and one exclusive track is enough to report it, while the gas mask effect stays on only
// if no playing track lacks its flag.
TEST_F(camera_manager_test, the_queries_follow_the_records_of_the_playing_tracks)
{
    EXPECT_TRUE(cameras().enable_gasmask_effect());
    EXPECT_TRUE(cameras().allow_player_move_the_camera());
    EXPECT_TRUE(cameras().allow_player_rotate_the_camera());
    EXPECT_FALSE(cameras().has_exclusive_track());
    play("shot\\blocking");
    EXPECT_TRUE(cameras().enable_gasmask_effect());
    EXPECT_FALSE(cameras().allow_player_move_the_camera());
    EXPECT_FALSE(cameras().allow_player_rotate_the_camera());
    EXPECT_FALSE(cameras().has_exclusive_track());
    // This record has no flags at all: lacking track_enable_gasmask it turns the effect off, and
    // lacking track_relative it counts as exclusive.
    play("shot\\plain");
    EXPECT_FALSE(cameras().enable_gasmask_effect());
    EXPECT_TRUE(cameras().has_exclusive_track());
}

TEST_F(camera_manager_test, the_frame_mixes_the_tracks_into_the_view_camera)
{
    engine_camera& camera = engine.camera();
    const _vector eye = {1, 2, 3, 1}, ahead = {0, 0, 1, 0}, up = {0, 1, 0, 0};
    const _vec3<float> light = {0.5f, 0, 0};

    // No track: the player's view, identity block, crosshair, no feedback.
    igame_hud::flags = 0;
    // Set to a nonzero value, so the zero expected below shows that update() resets feedback when
    // no track plays.
    camera.force_feedback1 = 1;
    // update_external supplies the player's view and update() then mixes the playing tracks over
    // it, so the view has to be given first.
    cameras().update_external(eye, ahead, up, light, light);
    cameras().update();
    EXPECT_EQ(camera.position.x, 1);
    EXPECT_EQ(camera.pp.flags, 0u);
    EXPECT_TRUE(igame_hud::flags & 0x10);
    EXPECT_EQ(camera.force_feedback1, 0);
    EXPECT_EQ(camera.stealth_light.x, 0.5f);

    // An exclusive and a relative track: the exclusive one's transform, the
    // relative motion ignored, the player's view no longer committed.
    play("shot\\exclusive");
    play("shot\\relative");
    cameras().update();
    EXPECT_NEAR(camera.position.x, 3, 1e-4f);
    EXPECT_NEAR(camera.position.y, 0, 1e-4f);
    // The relative track's motion is ignored beside an exclusive one, but its slow motion still
    // counts: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(engine.timing().slowmo_outer_factor(), 0.25f, 1e-6f) << "slow motion multiplies";
    EXPECT_NEAR(camera.force_feedback1, 0.25f, 1e-6f);
    cameras().update_external({9, 9, 9, 1}, ahead, up, light, light);
    EXPECT_NEAR(camera.position.x, 3, 1e-4f) << "an exclusive track owns the view";
    cameras().stop_tracks();

    // Two relative tracks on the player's frame; feedback takes the strongest.
    cameras().update_external(eye, ahead, up, light, light);
    play("shot\\relative");
    play("shot\\looped");
    cameras().update();
    // The eye's height 2 plus the relative track's offset 1 gives 3. The looped track has no
    // position keys and adds nothing.
    EXPECT_NEAR(camera.position.y, 3, 1e-4f) << "the player's eye moved up by the relative track";
    EXPECT_NEAR(camera.force_feedback1, 0.75f, 1e-6f);
    cameras().stop_tracks();

    // A field of view of 200 degrees: the camera gets 179, the frame keeps 200.
    play("shot\\wide");
    cameras().update();
    EXPECT_NEAR(camera.fov, 179, 1e-3f);
    EXPECT_NEAR(cameras()._yfov, 200, 1e-2f);
    // The projection uses the limited angle: 1 / tan(89.5 degrees) is about 0.0087. With 200
    // degrees the tangent of the half angle would be negative and turn the picture over.
    EXPECT_NEAR(camera.projection.j.y, 1.0f / std::tan(179.0f * 3.14159265f / 360.0f), 1e-4f);
    cameras().stop_tracks();
    // Keeps the 200 degrees from carrying over into the steps that follow.
    cameras()._yfov = r_base_fov;

    play("shot\\blocking");
    cameras().update();
    EXPECT_FALSE(igame_hud::flags & 0x10) << "a track hides the crosshair";
    cameras().stop_tracks();
    cameras().update();
    EXPECT_TRUE(igame_hud::flags & 0x10);
    // Slow motion is stored in the engine's timing, not in the manager, so it is set back by hand.
    engine.timing().slowmo_outer(1);
}

TEST_F(camera_manager_test, finished_tracks_go_in_the_same_update_and_their_callbacks_run_after_it)
{
    end_log ends;
    icamera_track* track = play("shot\\plain");
    track->on_end_cb(serializable_callback::bind<&end_log::ended>(&ends, 0));
    // Two seconds in steps of 0.1 take about 20 frames; the limit of 200 makes a track that never
    // ends fail the test instead of hanging it. The count is checked before each step because
    // `track` must not be used once the manager has dropped it.
    for (int frame = 0; frame < 200 && cameras().playing_count() != 0; ++frame) {
        track->update(0.1f);
        cameras().update();
    }
    EXPECT_EQ(cameras().playing_count(), 0u);
    EXPECT_EQ(ends.count, 1);

    // remove_callbacks clears a matching end callback.
    icamera_track* other = play("shot\\plain");
    other->on_end_cb(serializable_callback::bind<&end_log::ended>(&ends, 0));
    // The callback passed here is bound anew, so the match is made on its target and method, not
    // on being the same callback object.
    cameras().remove_callbacks(serializable_callback::bind<&end_log::ended>(&ends, 0));
    EXPECT_TRUE(other->on_end_cb().empty());
}

TEST_F(camera_manager_test, track_events_wait_for_a_receiver)
{
    // Posting succeeds with no listener present. The update below, made while a track plays but
    // nobody listens, must not discard the event.
    ASSERT_TRUE(cameras().post_track_event(str_shared("early")));
    play("shot\\looped");
    cameras().update();
    event_log log;
    ASSERT_TRUE(cameras().add_track_listener(&log));
    cameras().update();
    EXPECT_EQ(log.names, std::vector<std::string>{"early"});
    cameras().update();
    EXPECT_EQ(log.names.size(), 1u) << "delivered once";
    // The log is a local object, so it has to be unregistered before it goes out of scope.
    cameras().remove_track_listener(&log);
}

TEST_F(camera_manager_test, a_save_with_two_playing_tracks_loads_back_at_their_progress)
{
    icamera_track* a = play("shot\\looped");
    icamera_track* b = play("shot\\relative");
    a->update(0.5f);
    b->update(1.5f);
    // Both tracks last 2 seconds, so the positions are 0.25 and 0.75. They are saved as plain
    // numbers because `a` and `b` are no longer usable after stop_tracks below.
    const float pa = a->progress(), pb = b->progress();
    cameras()._aspect = 1.5f;
    // Runs once for each archive form. The second pass saves the tracks that the first one loaded,
    // so it also shows that progress does not drift over two round trips.
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) { cameras().save_active(out); });
        cameras().stop_tracks();
        // Overwritten after the save, so the 1.5 seen later can only come from the archive.
        cameras()._aspect = -1;
        u_archive_ptr in = create_u_archive_stream(reader_of(saved));
        ASSERT_TRUE(in);
        cameras().load_active(*in, 1);
        EXPECT_EQ(cameras()._aspect, 1.5f);
        ASSERT_EQ(cameras().playing_count(), 2u);
        icamera_track* la = cameras().find_track(str_shared("shot\\looped"));
        icamera_track* lb = cameras().find_track(str_shared("shot\\relative"));
        ASSERT_TRUE(la && lb);
        EXPECT_NEAR(la->progress(), pa, 1e-4f);
        EXPECT_NEAR(lb->progress(), pb, 1e-4f);
        EXPECT_EQ(la->amount(), 1.0f) << "no fade-in";
    }
}

TEST_F(camera_manager_test, game_tracks_raise_their_counters_while_they_play_and_lower_exactly_those)
{
    counting_level level;
    g_level = &level;
    struct row {
        const char* name;
        u32 hidden;
        u32 floating;
        int input;
        int use;
    };
    const row rows[] = {
        {"shot\\relative", 0, 0, 0, 0},  // only relative: neither counter
        {"shot\\plain", 1, 1, 0, 0},     // no flags: both
        {"shot\\hud", 1, 0, 0, 0},       // disable_hud, relative
        {"shot\\blocking", 0, 0, 1, 1},  // holds the input, lets use through
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The counters are checked straight after play, with no update in between: the effects
        // start with the track. "blocking" forbids both moving and rotating, yet disables the
        // input once.
        play(r.name);
        EXPECT_EQ(hud_manager.hud_draw_disabled(), r.hidden);
        EXPECT_EQ(hud_manager.floating(), r.floating);
        EXPECT_EQ(level.input_disable, r.input);
        EXPECT_EQ(level.force_use_count, r.use);
        cameras().stop_tracks();
        EXPECT_EQ(hud_manager.hud_draw_disabled(), 0u);
        EXPECT_EQ(hud_manager.floating(), 0u);
        EXPECT_EQ(level.input_disable, 0);
        EXPECT_EQ(level.force_use_count, 0);
    }

    // Started without a level, stopped with one: nothing is lowered that
    // was not raised.
    g_level = nullptr;
    play("shot\\hud");
    EXPECT_EQ(hud_manager.hud_draw_disabled(), 1u) << "the HUD needs no level";
    g_level = &level;
    cameras().stop_tracks();
    EXPECT_EQ(hud_manager.hud_draw_disabled(), 0u);
    EXPECT_EQ(level.input_disable, 0);

    // A deferred stop keeps the effects until the track has faded out.
    icamera_track* fading = play("shot\\hud");
    fading->update(0.1f);
    cameras().stop_tracks(str_shared("shot\\hud"), 0.5f);
    // The fade has begun but the track still plays, so its hold on the HUD must remain until the
    // loop below lets it finish.
    EXPECT_EQ(hud_manager.hud_draw_disabled(), 1u);
    for (int frame = 0; frame < 100 && cameras().playing_count() != 0; ++frame) {
        fading->update(0.1f);
        cameras().update();
    }
    EXPECT_EQ(cameras().playing_count(), 0u);
    EXPECT_EQ(hud_manager.hud_draw_disabled(), 0u);
    // `level` dies at the end of this body, before TearDown runs, so g_level must stop pointing at
    // it here.
    g_level = nullptr;
}

} // namespace
