// Voices driven by their emitters: the states through start, render, play,
// stop and release, a restart inside the stop time, a start delay held in
// the rendering state, the weights of virtual positions, the occlusion
// factor's rate, and the side a sound is panned to.

#include <gtest/gtest.h>

#include <cmath>

#include "sound/io/sound_cache_l1.h"
#include "sound/io/sound_cache_l2.h"
#include "sound/io/sound_io_fixture.h"
#include "sound/io/sound_source_ogg.h"
#include "sound/sound_host_double.h"

namespace {

// The wave's rate is 44100 too, so the noise lasts one second, about 172 blocks of voice_block
// frames, far more than a test here plays.
constexpr u32 source_frames = 44100;
constexpr u32 voice_block = 256;

// One voice, its caches and a host double, joined up by hand. The voice takes the addresses of l2
// and host, so both are declared before it and outlive it.
class sound_voice : public sound_io_test::sound_content {
protected:
    sound_voice()
    {
        l1.initialize(4096, 21168);
        l2.initialize(4);
        vfx::sound_wave wave;
        wave.kind = vfx::sound_wave::noise_burst;
        wave.channels = 1;
        wave.frames = source_frames;
        wave.rate = 44100;
        wave.seed = 3;
        // The sound is written under the name the next line opens, so it has to come before the
        // source.
        write_sounds({{"noise", vfx::sound_file_bytes(wave)}});
        source = new sound_source_ogg(str_shared("noise"), sound_test::record(1, source_frames), sound_test::preset_level, l1);
        // A gtest ASSERT returns from its function, which a constructor does not allow, so this is
        // an EXPECT.
        EXPECT_TRUE(voice.create_buffers(voice_block));
        // The host offers this one voice, so an emitter that gets a voice gets this one and the
        // tests can look at it directly.
        host.voices = {&voice};
    }
    ~sound_voice() override
    {
        // The voice holds a pointer to l2, so it lets go of its sound while the cache still
        // stands.
        voice.unload();
        l2.destroy();
    }

    // Starts a sound and steps its emitter once, which is what hands it the voice: on return the
    // voice is in state_started if it was taken.
    emitter_ref play(_vec3<float> at, u32 delay_ms = 0)
    {
        usound::play_params params;
        params.flags = usound::play_flag::positioned;
        params.position = at;
        params.delay = delay_ms;
        feedback = new play_feedback(params, source.get());
        emitter_ref made(new sound_emitter(host));
        made->start(source.get(), feedback);
        step(made);
        return made;
    }
    void step(const emitter_ref& emitter, u32 ms = 10)
    {
        // Time and frame number move before the update, so the emitter sees the step as passed: 10
        // ms is 10000 us.
        host.now_us += ms * 1000;
        ++host.frame_number;
        emitter->update();
    }
    // The energy of one output channel over a block.
    float energy(u32 channel) const
    {
        float sum = 0;
        for (u32 i = 0; i < voice_block; ++i) {
            // The output is interleaved, so frame i of a channel lies at i * output_channels +
            // channel. Squares are summed because the noise swings both ways and a plain sum could
            // cancel out.
            const float x = voice.output()[i * sound_target::output_channels + channel];
            sum += x * x;
        }
        return sum;
    }

    sound_cache_L1 l1;
    sound_cache_L2 l2;
    sound_test::host_double host;
    sound_target_ex voice{0, sound_io{&l2, nullptr, &host}};
    gtl::intrusive_ptr<sound_source_ogg> source;
    sound_feedback_ref feedback;
};

TEST_F(sound_voice, states_through_start_render_play_stop_and_release)
{
    const emitter_ref emitter = play({0, 0, 3});
    ASSERT_EQ(voice.state(), sound_target::state_started);
    EXPECT_EQ(emitter->voice(), &voice);
    voice.update(0.01f);
    EXPECT_EQ(voice.state(), sound_target::state_rendering) << "no block is queued yet";
    // Queues the first block; without one the next update would leave the voice in
    // state_rendering.
    voice.io_produce_mt(0);
    voice.update(0.01f);
    ASSERT_EQ(voice.state(), sound_target::state_playing);
    EXPECT_TRUE(voice.produce(false));
    EXPECT_GT(energy(0), 0.0f);

    voice.stop();
    EXPECT_EQ(voice.state(), sound_target::state_stopped);
    EXPECT_EQ(emitter->voice(), nullptr);
    EXPECT_EQ(emitter->state(), sound_emitter::virtual_once) << "the emitter runs on without its voice";
    voice.produce(false);
    EXPECT_EQ(energy(0), 0.0f) << "a stopped voice falls silent at its next block";
    // The two updates after the stop add up to 20 and then 40 ms, one on each side of the 33 ms
    // limit.
    voice.update(0.02f);
    EXPECT_EQ(voice.state(), sound_target::state_stopped);
    voice.update(0.02f);
    EXPECT_EQ(voice.state(), sound_target::state_free) << "released after 33 ms";
}

TEST_F(sound_voice, a_restart_within_33_ms_releases_first_and_keeps_no_stale_queue)
{
    emitter_ref first = play({0, 0, 3});
    voice.update(0.01f);
    voice.io_produce_mt(0);
    // Something has to be queued here, or the empty queue checked after the restart would prove
    // nothing.
    ASSERT_GT(voice.queued(), 0u);
    voice.stop();
    // 10 ms of the 33 have passed, so the voice is still stopped and not yet free when the second
    // sound asks for it.
    voice.update(0.01f);
    ASSERT_EQ(voice.state(), sound_target::state_stopped);
    const emitter_ref second = play({0, 0, 4});
    EXPECT_EQ(voice.state(), sound_target::state_started);
    EXPECT_EQ(voice.queued(), 0u);
    EXPECT_EQ(voice.blocks_ahead(), 0);
    EXPECT_EQ(voice.emitter(), second.get());
}

TEST_F(sound_voice, a_start_delay_holds_the_voice_in_rendering_until_it_has_run_out)
{
    const emitter_ref emitter = play({0, 0, 3}, 50);
    voice.update(0.01f);
    // A block is queued before the loop, so the delay is the one thing left that holds the voice
    // back.
    voice.io_produce_mt(0);
    for (u32 i = 0; i < 4; ++i) {
        step(emitter);
        voice.update(0.01f);
        EXPECT_EQ(voice.state(), sound_target::state_rendering) << i;
    }
    // The fifth step of 10 ms uses up the 50. The step inside play does not count towards them, or
    // the fourth step would have ended the delay already.
    step(emitter);
    EXPECT_EQ(emitter->delay_left_us(), 0u);
    voice.update(0.01f);
    EXPECT_EQ(voice.state(), sound_target::state_playing);
}

TEST_F(sound_voice, four_virtual_positions_weigh_1_8_1_8_1_4_and_1_2)
{
    const emitter_ref emitter = play({0, 0, 3});
    // Each entry is a position, a weight and a distance. The weights 1, 1, 2 and 4 add up to 8,
    // which gives the shares below. The distances are given, not measured: (5, 0, 0) is said to be
    // 6 away.
    const sound_target::virtual_position positions[4] = {
        {{0, 0, 5}, 1, 5}, {{5, 0, 0}, 1, 6}, {{-5, 0, 0}, 2, 7}, {{3, 0, 4}, 4, 8}};
    voice.calculate_positional(positions, 4);
    float expected[2] = {0, 0};
    const float shares[4] = {1.f / 8, 1.f / 8, 1.f / 4, 1.f / 2};
    for (u32 p = 0; p < 4; ++p) {
        float gains[2];
        // The expected gains come from the host's own panner, so the test checks how positions are
        // weighed and not the panning law itself.
        host.output.calculate(host.matrix, positions[p].position, gains);
        expected[0] += gains[0] * shares[p];
        expected[1] += gains[1] * shares[p];
    }
    EXPECT_NEAR(voice.channel_gains()[0], expected[0], 1e-6f);
    EXPECT_NEAR(voice.channel_gains()[1], expected[1], 1e-6f);
    EXPECT_EQ(voice.virtual_distance(), 5.0f) << "the nearest position's distance";

    // A single position has the whole share whatever its weight, and one straight ahead is split
    // evenly between the two channels.
    const sound_target::virtual_position beyond = {{0, 0, 20000}, 1, 20000};
    voice.calculate_positional(&beyond, 1);
    EXPECT_EQ(voice.virtual_distance(), 5.0f) << "beyond 10 km the distance is kept";
    EXPECT_NEAR(voice.channel_gains()[0], 0.5f, 1e-4f) << "and the sound still panned";
}

TEST_F(sound_voice, a_blocked_line_lowers_the_volume_by_0_2_within_20_ms_and_a_right_sound_plays_right)
{
    const emitter_ref emitter = play({5, 0, 0});
    voice.update(0.01f);
    voice.io_produce_mt(0);
    voice.update(0.01f);
    ASSERT_EQ(voice.state(), sound_target::state_playing);
    EXPECT_TRUE(voice.produce(false));
    // A hundred times the energy is ten times the amplitude.
    EXPECT_GT(energy(1), 100 * energy(0)) << "a sound to the right plays on the right";

    // The factor falls by 0.1 in each 10 ms update, from 1.0 to 0.9 to 0.8, and the third update
    // shows that it stops there.
    voice.visibility(0);
    voice.update(0.01f);
    EXPECT_NEAR(voice.occlusion_factor(), 0.9f, 1e-5f);
    voice.update(0.01f);
    EXPECT_NEAR(voice.occlusion_factor(), 0.8f, 1e-5f);
    voice.update(0.01f);
    EXPECT_NEAR(voice.occlusion_factor(), 0.8f, 1e-5f);
    EXPECT_NEAR(voice.volume(), emitter->current_volume() * 0.8f, 1e-5f);
    EXPECT_LT(voice.lpf_factor(), 1.0f) << "a blocked sound within 16 m is dulled";
    voice.visibility(1);
    // At the rate of the fall, 50 ms would allow a change of 0.5 where 0.2 is needed, so this also
    // shows that the factor does not overshoot 1.
    voice.update(0.05f);
    EXPECT_NEAR(voice.occlusion_factor(), 1.0f, 1e-5f) << "clear sight is full volume";
}

} // namespace
