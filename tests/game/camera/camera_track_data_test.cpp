// Camera track records read from the writer's archives: every field in both
// archive forms, the unit conversions, the short stepped keys, and the
// damaged records the reader must survive.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/fs/compression.h"
#include "support/log_capture.h"
#include "track_doubles.h"

namespace {

using track_test::full_track;
using track_test::load;

class camera_track_data_load : public track_test::services {};

TEST_F(camera_track_data_load, every_field_arrives_in_seconds_under_the_containers_name)
{
    // The same record goes through both archive forms, without and with debug information, and
    // must give the same data.
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        vfx::camera_track_record record = full_track();
        // 15 frames at 30 a second are the 0.5 seconds expected below.
        record.time_start = 15;
        record.flags = track_looped | track_relative | track_need_feedback_factor;
        // Turns one key in the middle of channel 3 into a stepped key, which is written shorter
        // than its neighbours. Keys after it come out right only if the reader skips the same
        // fields as the writer.
        record.envelopes[3].keys[2].shape = 4;
        camera_track_data data;
        ASSERT_TRUE(load(data, record, options)) << int(options);
        EXPECT_STREQ(data.name.c_str(), "tracks\\full") << "the record's own name is dropped";
        EXPECT_FLOAT_EQ(data.time_start, 0.5f);
        EXPECT_FLOAT_EQ(data.time_end, 4);
        EXPECT_EQ(data.flags, record.flags);
        EXPECT_TRUE(data.looped());
        for (u32 c = 0; c < cam_track_channel_count; ++c) {
            const cenvelope& e = data.envelopes[c];
            EXPECT_EQ(e.pre, record.envelopes[c].pre) << c;
            EXPECT_EQ(e.post, record.envelopes[c].post) << c;
            ASSERT_EQ(e.keys().size(), 8u) << c;
            EXPECT_FLOAT_EQ(e.keys()[7].time, 4) << "frames over FPS";
            EXPECT_FLOAT_EQ(e.keys()[7].value, record.envelopes[c].keys[7].value);
        }
        const st_key& tcb = data.envelopes[0].keys()[1];
        // Tension, continuity and bias are compared with a tolerance, because storing them loses
        // some precision. The p values below stay in stored form and must equal the writer's own
        // conversion exactly.
        EXPECT_NEAR(tcb.tension, 0.1f, 0.001f);
        EXPECT_NEAR(tcb.continuity, -0.2f, 0.001f);
        EXPECT_NEAR(tcb.bias, 0.3f, 0.001f);
        EXPECT_EQ(tcb.p[0], vfx::envelope_param_q16(0.5f));
        EXPECT_EQ(tcb.p[1], vfx::envelope_param_q16(-0.5f));
        EXPECT_EQ(tcb.p[3], vfx::envelope_param_q16(0.25f));
        const st_key& stepped = data.envelopes[3].keys()[2];
        EXPECT_EQ(stepped.shape, 4u);
        EXPECT_EQ(stepped.tension, 0) << "a stepped key's record ends after its shape";
        // The eight keys are spread evenly over 120 frames, so key 3 lies at 3 * 120 / 7 = 51.43
        // frames, or 1.714 seconds.
        EXPECT_FLOAT_EQ(data.envelopes[3].keys()[3].time, 3 * 120.0f / 7 / 30) << "the next key is read in step";

        ASSERT_EQ(data.tags.size(), 3u);
        EXPECT_STREQ(data.tags[1].name.c_str(), "second");
        EXPECT_FLOAT_EQ(data.tags[1].time, 1.5f) << "tag times stay in seconds";
        EXPECT_EQ(data.tags[2].value, 3u);

        ASSERT_EQ(data.sounds.size(), 2u);
        const sound_item& hum = data.sounds[1];
        EXPECT_STREQ(hum.name.c_str(), "track_hum");
        EXPECT_EQ(hum.flags, 0x5);
        EXPECT_TRUE(hum.follows());
        EXPECT_FLOAT_EQ(hum.time, 3);
        EXPECT_FLOAT_EQ(hum.sound_end, 5);
        EXPECT_FLOAT_EQ(hum.wave_begin, 1);
        EXPECT_FLOAT_EQ(hum.wave_length, 6);
        EXPECT_EQ(hum.channel, 2);
        EXPECT_EQ(hum.sound_type, 7u);
        EXPECT_FLOAT_EQ(hum.volume.keys()[1].time, 2) << "volume keys are not divided by FPS";
        EXPECT_TRUE(hum.sound.definition.get()) << "the handle comes from the sound service";
        EXPECT_FALSE(data.sounds[0].follows());
        // The list of created sounds is not cleared between passes. Each load makes two, so 2 are
        // expected after the first pass and 4 after the second; the formula relies on debug_info
        // having the value 1.
        EXPECT_EQ(sounds.created.size(), 2u * (options + 1));

        ASSERT_EQ(data.particles.size(), 1u);
        const particles_item& sparks = data.particles[0];
        EXPECT_STREQ(sparks.name.c_str(), "sparks");
        EXPECT_FLOAT_EQ(sparks.time, 2);
        EXPECT_EQ(sparks.channel(), 4);
        EXPECT_TRUE(sparks.deferred());
        EXPECT_EQ(sparks.type(), 9);
        EXPECT_FALSE(sparks.wipe());
        EXPECT_TRUE(sparks.constr());
    }
}

// Loads a full record and then a small one into the same object, so anything left over from the
// first would show up in the counts.
TEST_F(camera_track_data_load, a_record_replaces_the_lists_and_fewer_envelopes_leave_channels_without_keys)
{
    camera_track_data data;
    ASSERT_TRUE(load(data, full_track()));
    vfx::camera_track_record small;
    small.name = "";
    // Only channels 0 and 1 are written. The rest had eight keys from the first load and must end
    // up with none.
    small.envelopes.resize(2);
    small.envelopes[1] = track_test::keys({{0, 1}, {30, 2}});
    small.tags = {{"only", 0.25f, 0}};
    ASSERT_TRUE(load(data, small));
    EXPECT_STREQ(data.name.c_str(), "") << "an empty name gives the empty name";
    EXPECT_EQ(data.tags.size(), 1u);
    EXPECT_EQ(data.sounds.size(), 0u);
    EXPECT_EQ(data.particles.size(), 0u);
    EXPECT_EQ(data.envelopes[1].keys().size(), 2u);
    for (u32 c = 2; c < cam_track_channel_count; ++c)
        EXPECT_TRUE(data.envelopes[c].keys().empty()) << c;
    EXPECT_EQ(data.envelopes[20].pre, cenvelope::constant);
    data.delete_sounds();
    EXPECT_EQ(data.mem_usage(), 0u);
    EXPECT_EQ(sound_item::mem_usage(), u32(sizeof(sound_item)));
}

TEST_F(camera_track_data_load, damaged_records_are_skipped_or_cut_without_harm)
{
    support::log_capture log;
    // Key times are divided by the frame rate. Zero, infinity and NaN give no usable times, so the
    // record is refused as a whole and the error names it.
    for (float fps : {0.0f, INFINITY, NAN}) {
        vfx::camera_track_record record = full_track("tracks\\no_rate");
        record.fps = fps;
        camera_track_data data;
        // Without this, the error logged for an earlier rate would satisfy the check for the next
        // one.
        log.clear();
        EXPECT_FALSE(load(data, record)) << fps;
        EXPECT_TRUE(log.has_error("tracks\\no_rate")) << fps;
    }

    // A 39th envelope record is read and dropped: the fields after the
    // envelopes still arrive.
    vfx::camera_track_record extra = full_track();
    // The extra envelope has index 38, one past the last channel. Its value 99 must not land in
    // channel 37, which is checked at the end of this block.
    extra.envelopes.push_back(track_test::keys({{0, 99}, {1, 98}}));
    camera_track_data data;
    ASSERT_TRUE(load(data, extra));
    EXPECT_EQ(data.tags.size(), 3u);
    EXPECT_EQ(data.sounds.size(), 2u);
    EXPECT_FLOAT_EQ(data.envelopes[37].keys()[0].value, extra.envelopes[37].keys[0].value);

    // Records cut anywhere load what they hold and stop.
    const size_t whole = vfx::camera_track_archive(full_track(), 0).size();
    // Steps of 37 bytes sample cut points all along the record. The result of load is not checked,
    // because whether it succeeds depends on where the cut falls; what matters is that it returns
    // and invents no tags.
    for (size_t cut = 1; cut < whole; cut += 37) {
        vfx::camera_track_record record = full_track();
        record.cut_archive_to = cut;
        camera_track_data cut_data;
        load(cut_data, record);
        EXPECT_LE(cut_data.tags.size(), 3u) << cut;
    }
}

TEST(camera_track_file, the_writer_keeps_the_chunks_in_ascending_name_crc_order)
{
    // Handed over as b, a, c, so the order in the file comes from the writer's sorting.
    std::vector<vfx::camera_track_record> tracks = {full_track("b"), full_track("a"), full_track("tracks\\c")};
    const vfx::bytes file = vfx::anims_file(tracks, 0);
    vfs::reader_base in(file.data(), s32(file.size()));
    // The file starts with its version and the track count. Each chunk then has its index, its
    // size and a body that begins with the zero-terminated name.
    EXPECT_EQ(in.r_u32(), 1u);
    ASSERT_EQ(in.r_u32(), 3u);
    u32 last = 0;
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(in.r_u32(), i);
        const u32 size = in.r_u32();
        // Reads the name in place without moving the reader, so advancing by `size` below still
        // starts from the beginning of the body and lands on the next chunk.
        const char* name = reinterpret_cast<const char*>(in.pointer());
        const u32 crc = compression::crc32(name, std::strlen(name));
        EXPECT_GE(crc, last) << name;
        // The plain CRC-32 of the name's bytes, without the terminator, has to equal the code that
        // str_shared computes, or names looked up at run time would not match the order in the
        // file.
        EXPECT_EQ(crc, str_shared(name).crc());
        last = crc;
        in.advance(s32(size));
    }
    // The three chunks must use up the file exactly, so a wrong size field or trailing bytes would
    // fail here.
    EXPECT_TRUE(in.eof());
}

} // namespace
