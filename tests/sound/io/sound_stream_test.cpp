// Voices decoding their sources: blocks decoded through the caches equal
// libvorbisfile's own decode of the file, the fade-in after a
// discontinuity, pitch, sounds started past their end, and the damaged
// files a voice must survive.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/threading/thread.h"
#include "sound/io/aio_thread.h"
#include "sound/io/ogg_stream.h"
#include "sound/io/sound_cache_l1.h"
#include "sound/io/sound_cache_l2.h"
#include "sound/io/sound_io_fixture.h"
#include "sound/io/sound_source_ogg.h"
#include "sound/voice/sound_target.h"
#include "support/log_capture.h"

namespace {

// 5292 float samples: 5292 frames of a mono sound (0.12 s at 44,100 Hz) or 2646 frames of a stereo
// one.
constexpr u32 block_bytes = 21168;
constexpr u32 mix_frames = 256;

vfx::sound_wave wave_of(vfx::sound_wave::kind_type kind, u32 channels, u32 frames, u32 rate = 44100)
{
    vfx::sound_wave wave;
    wave.kind = kind;
    wave.channels = channels;
    wave.frames = frames;
    wave.rate = rate;
    // The seed follows from the arguments, so the same call gives the same wave in every run.
    wave.seed = frames + channels;
    return wave;
}

// Packs the channels into the top three bits and the frames into the 29 bits below them. Both are
// widened to 64 bits before the shift, and frames must stay below 2^29 or they would run into the
// channels.
source_file_def record_of(u32 channels, u32 frames)
{
    source_file_def record;
    record.bits = (u64(channels) << 61) | (u64(frames) << 32);
    return record;
}

// libvorbisfile's own decode of the whole file, interleaved.
std::vector<float> reference_decode(const vfx::bytes& file)
{
    // The decoder reads straight from the caller's bytes, so these must stay in place until
    // ov_clear().
    ogg::memory_source memory{file.data(), 0, u32(file.size())};
    OggVorbis_File decoder;
    std::vector<float> out;
    // A file that cannot be opened gives an empty result, which the callers' size checks or
    // comparisons then show.
    if (ov_open_callbacks(&memory, &decoder, nullptr, 0, ogg::callbacks_vfs) != 0)
        return out;
    const int channels = ov_info(&decoder, -1)->channels;
    for (;;) {
        float** pcm;
        int link;
        // Zero is the end of the stream. A negative value, such as OV_HOLE, adds no samples,
        // because the loop below does not run, and decoding goes on behind the damage.
        const long got = ov_read_float(&decoder, &pcm, 4096, &link);
        if (got == 0)
            break;
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c)
                out.push_back(pcm[c][i]);
    }
    ov_clear(&decoder);
    return out;
}

// A decoder of one file for ogg::read_data.
struct file_decoder {
    file_decoder(sound_cache_L2& cache, const sound_source& source)
    {
        // If the file cannot be read, the reader is empty and the decoder is never opened; a test
        // that needs it checks decoder.open first.
        reader = cache.access(source.file_name(), str_shared(), false);
        if (reader)
            ogg::open_decoder(decoder, reader.get(), ogg::callbacks_BIO, reader->length(), source.channels(),
                              source.frames(), source.file_name().c_str());
    }
    // The decoder was given a plain pointer to the reader, so it is closed here, while the reader
    // member still exists.
    ~file_decoder() { ogg::close_decoder(decoder); }
    ogg::decoder* get() { return &decoder; }
    // Bound to this object's address, so the object must stay in place for as long as the getter
    // is used.
    ogg::decoder_getter getter() { return ogg::decoder_getter::bind<&file_decoder::get>(this); }

    sound_reader_ref reader;
    ogg::decoder decoder;
};

class sound_stream : public sound_io_test::sound_content {
protected:
    // 4096 KiB make 4,194,304 / 21,168 + 1 = 199 lines, far more than a test's sounds need, so no
    // block is decoded twice for lack of room.
    sound_stream()
    {
        l1.initialize(4096, block_bytes);
        l2.initialize(4);
    }
    // Runs after the members of derived fixtures, such as their voice with its pointer to l2, are
    // gone, and before the content root goes.
    ~sound_stream() override { l2.destroy(); }

    // Writes the files and keeps their reference decodes by name.
    void write(const std::vector<std::pair<std::string, vfx::bytes>>& files)
    {
        std::vector<sound_io_test::sound_file> stored;
        for (const auto& [name, bytes] : files) {
            stored.push_back({name, bytes});
            // Decoded from the bytes in memory, so the reference does not depend on the package or
            // on the caches under test.
            decoded.push_back({name, reference_decode(bytes)});
        }
        write_sounds(stored);
    }
    // The reference points into decoded and holds until the next write(). An unknown name gives an
    // empty list.
    const std::vector<float>& reference(const std::string& name) const
    {
        for (const auto& [each, samples] : decoded)
            if (each == name)
                return samples;
        static const std::vector<float> none;
        return none;
    }

    // Channels and frames go into the record and are not taken from the file, which lets the
    // damaged-file tests declare something the stream does not hold. The source uses l1, so it
    // must be released before the fixture.
    gtl::intrusive_ptr<sound_source_ogg> source(const char* name, u32 channels, u32 frames)
    {
        return gtl::intrusive_ptr<sound_source_ogg>(
            new sound_source_ogg(str_shared(name), record_of(channels, frames), 0, l1));
    }

    // Widened first, because 44,100 * 1,000,000 does not fit in 32 bits. The result is rounded
    // down: 11,025 frames are 250,000 us.
    static u32 length_us(u32 frames) { return u32(u64(frames) * 1000000 / 44100); }

    sound_target::stream_params params_of(sound_source* played, u32 start_us = 0, bool looped = false)
    {
        sound_target::stream_params params;
        params.source = played;
        params.start_us = start_us;
        params.length_us = length_us(played->frames());
        params.looped = looped;
        // Keeps the start where the test puts it; the moving-emitter test is the one that turns
        // this off.
        params.exact_start = true;
        return params;
    }

    sound_cache_L1 l1;
    sound_cache_L2 l2;
    std::vector<std::pair<std::string, std::vector<float>>> decoded;
};

// ---- decoding --------------------------------------------------------------

TEST_F(sound_stream, blocks_decoded_through_the_cache_equal_the_library_s_decode)
{
    // 66,150 mono frames are 264,600 bytes: 12 full blocks and one of 10,584. The stereo second
    // has 352,800 bytes: 16 full blocks and one of 14,112. Both sounds therefore end in a partial
    // block.
    const vfx::sound_wave mono = wave_of(vfx::sound_wave::tone, 1, 44100 * 3 / 2);
    const vfx::sound_wave stereo = wave_of(vfx::sound_wave::noise_burst, 2, 44100);
    write({{"mono", vfx::sound_file_bytes(mono)}, {"stereo", vfx::sound_file_bytes(stereo)}});
    for (const vfx::sound_wave& wave : {mono, stereo}) {
        const char* name = wave.channels == 1 ? "mono" : "stereo";
        const std::vector<float>& expected = reference(name);
        // Guards the comparison below against a reference decode that failed or came out short.
        ASSERT_EQ(expected.size(), size_t(wave.frames) * wave.channels) << name;
        auto played = source(name, wave.channels, wave.frames);
        file_decoder decoder(l2, *played);
        ASSERT_TRUE(decoder.decoder.open) << name;
        const u32 total = played->decoded_size();
        const u32 blocks = (total + block_bytes - 1) / block_bytes;
        // Backwards, so that every block but the last is a seek.
        for (u32 b = blocks; b-- > 0;) {
            const ogg::block_data got = ogg::read_data(*played, decoder.getter(), b * block_bytes);
            ASSERT_TRUE(got.data) << name << " block " << b;
            const u32 length = std::min(block_bytes, total - b * block_bytes);
            ASSERT_EQ(got.available, length);
            const float* samples = reinterpret_cast<const float*>(got.data);
            // Counted rather than asserted per sample, so a bad block gives one failure and not
            // thousands.
            u32 differ = 0;
            for (u32 i = 0; i < length / 4; ++i)
                differ += std::fabs(samples[i] - expected[b * block_bytes / 4 + i]) > 1e-6f ? 1 : 0;
            EXPECT_EQ(differ, 0u) << name << " block " << b;
        }
        const u32 misses = l1.misses();
        // The empty getter could not supply a decoder. The offset lies 400 bytes into block 1, so
        // what is available is the rest of that block, 20,768 bytes, and the miss count must not
        // move.
        const ogg::block_data again = ogg::read_data(*played, ogg::decoder_getter(), block_bytes + 400);
        ASSERT_TRUE(again.data) << "a cached block_bytes needs no decoder";
        EXPECT_EQ(again.available, block_bytes - 400);
        EXPECT_EQ(l1.misses(), misses);
    }
}

// ---- mixing ----------------------------------------------------------------

class voice_mixing : public sound_stream {
protected:
    voice_mixing()
    {
        write({{"noise", vfx::sound_file_bytes(wave_of(vfx::sound_wave::noise_burst, 1, 44100))},
               {"short", vfx::sound_file_bytes(wave_of(vfx::sound_wave::noise_burst, 1, 11025))}});
        // A fatal assertion cannot be used in a constructor, hence EXPECT.
        EXPECT_TRUE(voice.create_buffers(mix_frames));
    }

    // One block mixed after the producer has run.
    bool mixed(float pitch = 1)
    {
        // The parameters go in first, so that the producer and the mix that follow both work with
        // this block's pitch. The result is false once the voice has nothing left to mix.
        sound_target_ex::mix_params params;
        params.pitch = pitch;
        voice.mix(params);
        voice.io_produce_mt(0);
        return voice.produce(false);
    }
    // The output is interleaved by channel; this is the first channel of the frame.
    float out(u32 frame) const { return voice.output()[frame * sound_target::output_channels]; }

    // Without an I/O thread, the tests call io_produce_mt() themselves and every step runs in a
    // fixed order on one thread.
    sound_target_ex voice{0, sound_io{&l2, nullptr}};
};

TEST_F(voice_mixing, a_start_at_zero_plays_at_once_and_a_start_past_the_first_block_fades_in)
{
    auto played = source("noise", 1, 44100);
    const std::vector<float>& expected = reference("noise");
    voice.start_stream(params_of(played.get()));
    ASSERT_TRUE(mixed());
    // Compared exactly: at pitch 1 and gain 1, without a fade, the samples must pass through
    // unchanged.
    for (u32 i = 0; i < mix_frames; ++i)
        ASSERT_EQ(out(i), expected[i]) << i;
    EXPECT_EQ(voice.output()[7], expected[0]) << "all eight channels at gain 1";
    // 0.5 s in: frame 22,050, in the fifth block.
    voice.start_stream(params_of(played.get(), 500000));
    ASSERT_TRUE(mixed());
    const u32 first = 22050;
    EXPECT_EQ(out(0), 0.0f) << "the first sample after a discontinuity is silent";
    for (u32 i = 1; i < mix_frames; ++i) {
        // The gain rises by 1/88 per frame: 0 at frame 0, 0.25 at frame 22, 0.5 at frame 44.
        const float fade = i < sound_target::fade_in_samples ? 1.0f - float(88 - i) / 88.0f : 1.0f;
        ASSERT_NEAR(out(i), expected[first + i] * fade, 1e-6f) << i;
    }
}

TEST_F(voice_mixing, a_looped_sound_fades_in_at_its_start_but_not_at_its_seam)
{
    auto played = source("short", 1, 11025);
    const std::vector<float>& expected = reference("short");
    voice.start_stream(params_of(played.get(), 0, true));
    // The frames a loop takes, as the voice counts them.
    const u32 loop = u32((u64(length_us(11025)) * 44100 + 499999) / 1000000);
    std::vector<float> played_out;
    // Runs one block's worth of frames past the seam: 11,281 are needed, which takes 45 blocks.
    while (played_out.size() < loop + mix_frames) {
        ASSERT_TRUE(mixed());
        for (u32 i = 0; i < mix_frames; ++i)
            played_out.push_back(out(i));
    }
    EXPECT_EQ(played_out[0], 0.0f) << "a looped sound fades in at its start";
    // Frame 100 lies behind the 88-frame ramp, so the sound is at full level there.
    EXPECT_NEAR(played_out[100], expected[100], 1e-6f);
    // A fade at the seam would show at once, since its first frame would be silent.
    for (u32 i = 0; i < 100; ++i)
        ASSERT_EQ(played_out[loop + i], expected[i]) << "no fade at the seam, frame " << i;
    EXPECT_FALSE(voice.finished());
}

TEST_F(voice_mixing, a_one_shot_started_at_its_end_queues_nothing_and_finishes_at_its_first_block)
{
    auto played = source("noise", 1, 44100);
    // The start equals the length, 1,000,000 us, so no frame is left to decode. The voice must end
    // without looping round or waiting for data.
    voice.start_stream(params_of(played.get(), length_us(44100)));
    voice.io_produce_mt(0);
    EXPECT_EQ(voice.queued(), 0u);
    EXPECT_FALSE(voice.produce(false));
    EXPECT_TRUE(voice.finished());
}

TEST_F(voice_mixing, a_sound_ends_once_its_last_block_is_mixed)
{
    auto played = source("short", 1, 11025);
    voice.start_stream(params_of(played.get()));
    u32 blocks = 0;
    while (mixed())
        ++blocks;
    EXPECT_TRUE(voice.finished());
    // 43 full blocks cover 11,008 frames; the last 17 still make a 44th block that counts as
    // mixed.
    EXPECT_EQ(blocks, (11025 + mix_frames - 1) / mix_frames);
}

// A voice whose emitter moves on while its first block is decoded (the
// game thread, here in the middle of the decoder's opening).
struct moving_voice : sound_target_ex {
    using sound_target_ex::sound_target_ex;
    bool attach_mt() override
    {
        // The position changes before the base class goes on, so by the time the first decode is
        // done the voice is already somewhere else.
        position(moved_to);
        return sound_target_ex::attach_mt();
    }
    u32 moved_to = 0;
};

TEST_F(voice_mixing, without_exact_start_the_first_block_follows_the_emitter_and_at_most_two_are_decoded)
{
    auto played = source("noise", 1, 44100);
    const std::vector<float>& expected = reference("noise");
    moving_voice moving(1, sound_io{&l2, nullptr});
    ASSERT_TRUE(moving.create_buffers(mix_frames));
    // 700,000 us is frame 30,870, and 30,870 / 5292 puts it in block 5. The sound has nine blocks,
    // 0 to 8, so blocks 5 to 8 and the unused block 0 make the five misses expected below.
    moving.moved_to = 700000;
    sound_target::stream_params params = params_of(played.get());
    params.exact_start = false;
    moving.start_stream(params);
    const u32 misses = l1.misses();
    moving.io_produce_mt(0);
    // The block at 0, then block 5, which the voice moved into (frame
    // 30,870), and the three after it to the end: the first decode is not
    // used.
    EXPECT_EQ(l1.misses() - misses, 5u);
    ASSERT_TRUE(moving.produce(false));
    const u32 first = 30870;
    EXPECT_EQ(moving.output()[0], 0.0f) << "it fades in where it moved to";
    EXPECT_NEAR(moving.output()[100 * sound_target::output_channels], expected[first + 100], 1e-6f);
}

// Pitch 2 takes two source frames per output frame; above 2 it is held
// at 2.
TEST_F(voice_mixing, pitch_two_takes_two_frames_per_frame_and_three_is_held_at_two)
{
    auto played = source("noise", 1, 44100);
    const std::vector<float>& expected = reference("noise");
    for (const float pitch : {2.0f, 3.0f}) {
        voice.start_stream(params_of(played.get()));
        ASSERT_TRUE(mixed(pitch));
        // At a whole step no interpolation is needed, so the match is exact. Pitch 3 must give the
        // same samples as pitch 2.
        for (u32 i = 0; i < mix_frames; ++i)
            ASSERT_EQ(out(i), expected[2 * i]) << "pitch " << pitch << " frame " << i;
        // 512 source frames are 11,609 us, rounded down.
        EXPECT_EQ(voice.position(), u32(2 * mix_frames * 1000000ull / 44100)) << pitch;
    }
    voice.start_stream(params_of(played.get()));
    ASSERT_TRUE(mixed(1.5f));
    // Frame 1 lies halfway between source frames 1 and 2.
    EXPECT_NEAR(out(1), 0.5f * (expected[1] + expected[2]), 1e-6f);
}

// ---- damaged files ---------------------------------------------------------

class damaged_sounds : public sound_stream {
protected:
    damaged_sounds()
    {
        const vfx::sound_wave tone = wave_of(vfx::sound_wave::noise_burst, 1, 44100);
        vfx::sound_file_options hole;
        hole.hole = true;
        vfx::sound_file_options cut;
        // Half of the file's bytes, not half of its frames: the file ends wherever that falls in
        // the stream.
        cut.cut_to = u32(vfx::sound_file_bytes(tone).size() / 2);
        write({{"whole", vfx::sound_file_bytes(tone)},
               {"other_rate", vfx::sound_file_bytes(wave_of(vfx::sound_wave::noise_burst, 1, 22050, 22050))},
               {"hole", vfx::sound_file_bytes(tone, hole)},
               {"cut", vfx::sound_file_bytes(tone, cut)}});
        voice.create_buffers(mix_frames);
    }

    // Plays the source to its end on the test's thread; the mixed blocks.
    u32 play(sound_source* played)
    {
        voice.start_stream(params_of(played));
        u32 blocks = 0;
        // The limit turns a voice that never finishes into a wrong count instead of a hang. 1000
        // blocks are 256,000 frames, well above the 44,100 of these sounds.
        for (; blocks < 1000; ++blocks) {
            voice.io_produce_mt(0);
            if (!voice.produce(false))
                break;
        }
        return blocks;
    }

    sound_target_ex voice{0, sound_io{&l2, nullptr}};
};

TEST_F(damaged_sounds, a_missing_file_or_a_stream_unlike_its_record_plays_nothing_with_one_line)
{
    // channels is what the record claims, not what the file holds; line is a part of the one
    // message expected.
    struct refused_case {
        const char* name;
        u32 channels;
        const char* line;
    };
    const refused_case cases[] = {
        {"missing", 1, "! sound: 'content\\sounds\\missing.vba' cannot be read"},
        {"other_rate", 1, "is 1 channels at 22050 Hz, its record 1 channels at 44100 Hz"},
        {"whole", 2, "is 1 channels at 44100 Hz, its record 2 channels at 44100 Hz"},
    };
    for (const refused_case& each : cases) {
        support::log_capture log;
        auto played = source(each.name, each.channels, 44100);
        EXPECT_EQ(play(played.get()), 0u) << each.name;
        EXPECT_TRUE(voice.finished()) << each.name;
        EXPECT_EQ(log.count(each.line), 1) << each.name;
        // Together with the count above, this shows that the expected line is the only one
        // starting with the error mark.
        EXPECT_EQ(log.count("! "), 1) << each.name;
        // Starting the refused source once more must again give no block. The log was counted
        // before this second run.
        EXPECT_EQ(play(played.get()), 0u) << each.name << " again";
    }
}

// A record that declares twice the stream's length: the stream ends early
// and the rest is silence, never stale cache data.
TEST_F(damaged_sounds, a_stream_shorter_than_its_record_ends_in_silence)
{
    // Blocks of another sound fill the cache first.
    auto other = source("whole", 1, 44100);
    EXPECT_GT(play(other.get()), 0u);
    // After the purge no block is a hit, so every block of the next source is written into a line
    // anew, and a line may still hold the samples of the sound before.
    l1.purge();
    // The stream ends at frame 44,100, inside block 8, which starts at 42,336: its first 1764
    // samples must match the reference and the other samples, like the blocks after it, must be
    // zero.
    auto played = source("whole", 1, 88200);
    file_decoder decoder(l2, *played);
    const std::vector<float>& expected = reference("whole");
    const u32 total = played->decoded_size();
    u32 differ = 0, loud_after_end = 0;
    for (u32 offset = 0; offset < total; offset += block_bytes) {
        const ogg::block_data got = ogg::read_data(*played, decoder.getter(), offset);
        ASSERT_TRUE(got.data);
        const float* samples = reinterpret_cast<const float*>(got.data);
        for (u32 i = 0; i < got.available / 4; ++i) {
            // The sound is mono, so sample and frame numbers are the same.
            const u32 frame = offset / 4 + i;
            if (frame < expected.size())
                differ += std::fabs(samples[i] - expected[frame]) > 1e-6f ? 1 : 0;
            else
                loud_after_end += samples[i] != 0.0f ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(loud_after_end, 0u);
}

TEST_F(damaged_sounds, a_hole_or_a_cut_ends_its_block_in_silence_and_the_voice_plays_on)
{
    for (const char* name : {"hole", "cut"}) {
        support::log_capture log;
        auto played = source(name, 1, 44100);
        const u32 blocks = play(played.get());
        // Damage must not shorten the sound: 44,100 frames still take 173 blocks, the length the
        // record declares.
        EXPECT_EQ(blocks, (44100 + mix_frames - 1) / mix_frames) << name;
        EXPECT_TRUE(voice.finished()) << name;
        if (std::string(name) == "hole") {
            EXPECT_TRUE(log.has("hole: error/hole in data (OV_HOLE)"));
        }
    }
}

// ---- on the I/O threads ----------------------------------------------------

// Two voices of one stereo source fed by the I/O threads: both mix the
// library's decode, and its blocks are decoded once.
TEST_F(sound_stream, voices_fed_by_the_io_threads_mix_the_decoded_stream_and_share_its_blocks)
{
    const vfx::sound_wave stereo = wave_of(vfx::sound_wave::tone, 2, 44100);
    write({{"stereo", vfx::sound_file_bytes(stereo)}});
    const std::vector<float>& expected = reference("stereo");
    auto played = source("stereo", 2, stereo.frames);
    // Declared after the source and before the voices, so the voices go first, then the threads,
    // and the source last.
    aio_thread io;
    sound_target_ex voices[2] = {{0, sound_io{&l2, &io}}, {1, sound_io{&l2, &io}}};
    std::vector<float> left[2], right[2];
    for (u32 v = 0; v < 2; ++v) {
        ASSERT_TRUE(voices[v].create_buffers(mix_frames));
        voices[v].start_stream(params_of(played.get()));
    }
    for (u32 blocks = 0; blocks < 1000; ++blocks) {
        bool any = false;
        // Both tasks are queued before either is waited for, so two workers can ask for the same
        // block at the same time.
        for (sound_target_ex& voice : voices)
            voice.try_add_io_task();
        // Mixing starts only when neither voice has a task pending, so this thread never mixes
        // while a worker is producing for them.
        for (sound_target_ex& voice : voices)
            while (voice.task_pending())
                threading::yield(0);
        for (u32 v = 0; v < 2; ++v) {
            if (!voices[v].produce_flat())
                continue;
            any = true;
            // The flat output is not interleaved: mix_frames samples of the left channel are
            // followed by as many of the right.
            left[v].insert(left[v].end(), voices[v].flat_output(), voices[v].flat_output() + mix_frames);
            right[v].insert(right[v].end(), voices[v].flat_output() + mix_frames,
                            voices[v].flat_output() + 2 * mix_frames);
        }
        if (!any)
            break;
    }
    const u32 blocks = (played->decoded_size() + block_bytes - 1) / block_bytes;
    // 17 blocks for the two voices together; decoding them separately would give 34.
    EXPECT_EQ(l1.misses(), blocks) << "each block_bytes decoded once for both voices";
    for (u32 v = 0; v < 2; ++v) {
        EXPECT_TRUE(voices[v].finished());
        // Whole blocks are collected, so there can be more samples than frames: 173 blocks hold
        // 44,288. Only the sound's own frames are compared.
        ASSERT_GE(left[v].size(), size_t(stereo.frames));
        u32 differ = 0;
        for (u32 i = 0; i < stereo.frames; ++i)
            differ += left[v][i] != expected[2 * i] || right[v][i] != expected[2 * i + 1] ? 1 : 0;
        EXPECT_EQ(differ, 0u) << "voice " << v;
    }
}

} // namespace
