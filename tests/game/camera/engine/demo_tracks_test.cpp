// The demo content's camera tracks file, read through the started engine's
// packages, and its benchmark track played with a recording sound service
// and HUD in place of the game's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/vfs.h"
#include "game/camera/camera_track.h"
#include "game/camera/track_doubles.h"
#include "support/demo_engine.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/game/igame.h"

namespace {

class demo_tracks : public support::demo_engine<&support::write_packed_demo_content> {};

struct fired {
    std::string name;
    float time;
};

class tag_log {
public:
    void on_tag(const uskeleton::time_tag& tag, float time, float) { tags.push_back({tag.name.c_str(), time}); }
    std::vector<fired> tags;
};

// The names of the file's tracks in order, and the record of `wanted`.
std::vector<std::string> read_tracks(const char* wanted, camera_track_data& record, bool& loaded)
{
    std::vector<std::string> names;
    // Cleared first, so each early return below reports the record as not loaded.
    loaded = false;
    const gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen("content\\anims\\anims.bin");
    // Eight bytes are the two leading words, the first of which must be 1 and the second the
    // number of entries. A missing or shorter file gives an empty list, which the test's name
    // count then rejects.
    if (!file || file->size() < 8)
        return names;
    vfs::reader_base& in = *file;
    if (in.r_u32() != 1)
        return names;
    const u32 count = in.r_u32();
    for (u32 i = 0; i < count && !in.eof(); ++i) {
        // Each entry starts with two words; the first is not needed here and the second is the
        // size in bytes of what follows.
        in.r_u32();
        const u32 size = in.r_u32();
        // An entry larger than the rest of the file ends the reading with the names found so far.
        if (size > u32(in.elapsed()))
            break;
        vfs::reader_base chunk(in.pointer(), s32(size));
        // The outer reader moves past the whole entry before it is parsed, so skipping an unwanted
        // track needs no further work. The name and record are read through the entry's own
        // reader.
        in.advance(s32(size));
        str_shared name;
        chunk.r_stringz(name, 0);
        names.push_back(name.c_str());
        if (names.back() != wanted)
            continue;
        // What remains of the entry after its name is the record's archive.
        u_archive_ptr archive = create_u_archive_stream(file, vfs::reader_base(chunk.pointer(), chunk.elapsed()));
        loaded = archive && record.load(*archive, false, name);
    }
    return names;
}

TEST_F(demo_tracks, the_benchmark_track_loads_from_the_packages_and_flies_its_path)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    camera_track_data record;
    bool loaded = false;
    const std::vector<std::string> names = read_tracks("levels_tracks\\000_benchmark", record, loaded);
    ASSERT_EQ(names.size(), 11u) << "the benchmark's, the level start's, the HUD's hit shake, the arms' time track, "
                                    "the blast shake, the trade screens' track and the five tracks of the device "
                                    "and gas-mask view models";
    // Strictly less, so two tracks with the same code fail as well.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(str_shared(names[i - 1].c_str()).crc(), str_shared(names[i].c_str()).crc()) << "ascending by name code";
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(record.time_end, 10);

    track_test::recording_sound sounds;
    track_test::recording_hud hud;
    usound::manager* const engine_sound = g_sound;
    igame_hud* const engine_hud = g_game->hud;
    // From here until the pointers are put back only EXPECT checks are used: a failed ASSERT would
    // leave the function with the globals pointing at local recorders.
    g_sound = &sounds;
    g_game->hud = &hud;
    tag_log log;
    {
        ccamera_track track;
        track.data(record);
        track.on_event_cb(icamera_track::event_delegate::bind<&tag_log::on_tag>(&log));
        track.start(-1, 0);
        bool playing = true;
        // 400 frames at 30 per second are 13.3 s, enough for the 10 s flight, and a track that
        // failed to end would still leave the loop.
        for (int frame = 0; frame < 400 && playing; ++frame)
            playing = track.update(1.0f / 30);
        EXPECT_FALSE(playing) << "the flight ends";
        // Read after the end: the finished track keeps its last values.
        EXPECT_FLOAT_EQ(track.get_property(ch_position_z), 8);
        EXPECT_TRUE(track.has_cam_moving());
        _matrix m;
        track.get_xform(m);
        EXPECT_NEAR(m.k.z, -1, 1e-4f) << "it looks back at the end";
    }
    g_sound = engine_sound;
    g_game->hud = engine_hud;
    ASSERT_EQ(log.tags.size(), 1u);
    EXPECT_EQ(log.tags[0].name, "benchmark_half");
    EXPECT_FLOAT_EQ(log.tags[0].time, 5);
}

} // namespace
