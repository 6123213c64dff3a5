// The real engine on the demo content: the sound manager reads the demo's
// "sounds.bin" at start-up, logging how long it took to open and to read,
// and binds the names the demo's materials and HUD ask for; in the level,
// the demo rifle's shots draw three different files from its bank of
// three, and a shot's end callback runs once. A shot played twice by a
// voice over the engine's caches and I/O threads decodes its blocks once,
// and the four I/O threads run while the level plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/startup/startup.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/entities/entities_core.h"
#include "core/threading/thread.h"
#include "sound/io/sound_source_ogg.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/sound_manager.h"
#include "sound/voice/sound_target.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"

namespace {

struct ended_count {
    void ended() { ++calls; }
    int calls = 0;
};

// Three shots of the level's rifle, a frame apart.
void the_rifle_s_shots_draw_from_its_bank()
{
    ASSERT_TRUE(support::start_demo_level(3));
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    weapon_magazined* gun = found ? found->dcast_weapon_magazined() : nullptr;
    ASSERT_NE(gun, nullptr);
    ended_count ended;
    std::set<std::string> files;
    std::vector<usound::feedback_ref> shots;
    for (u32 i = 0; i < 3; ++i) {
        gun->on_play_snd_shoot(1, 0, 1);
        const usound::sound& slot = gun->sounds[gun->get_shot_sound_id()];
        ASSERT_TRUE(slot.feedback) << "shot " << i;
        shots.push_back(slot.feedback);
        const std::string file = slot.feedback->source_name().c_str();
        EXPECT_EQ(file.rfind("weapon\\ak74\\shot_", 0), 0u) << file;
        files.insert(file);
        if (i == 0)
            slot.feedback->end_callback(
                serializable_callback::bind<&ended_count::ended>(&ended, serializable_callback::mark_temporary));
        support::frames(2);
    }
    EXPECT_EQ(files.size(), 3u) << "three shots, three files of the bank";
    // Nothing mixes the voices here: the shots run virtually to their ends.
    for (u32 i = 0; i < 10000 && !shots[0]->finished(); ++i)
        support::frames(1);
    support::frames(2);
    EXPECT_TRUE(shots[0]->finished());
    EXPECT_EQ(ended.calls, 1);
}

// The energy of one channel of a voice's last mixed block.
float energy(const sound_target_ex& voice, u32 channel)
{
    float sum = 0;
    for (u32 i = 0; i < voice.frames(); ++i) {
        const float x = voice.output()[i * sound_target::output_channels + channel];
        sum += x * x;
    }
    return sum;
}

// The voice playing the feedback, mixed once under the update lock (as the
// mixing thread will); null until one plays it.
sound_target_ex* mixed_voice_of(sound_manager& sounds, const usound::play_feedback* feedback)
{
    threading::scoped_lock<threading::mutex> hold(sounds.update_lock());
    for (u32 i = 0; i < sounds.voice_count(); ++i) {
        sound_target_ex& voice = sounds.voice(i);
        if (voice.state() == sound_target::state_playing && voice.emitter() &&
            &voice.emitter()->feedback() == feedback && voice.produce(false))
            return &voice;
    }
    return nullptr;
}

// The rifle moved 4 m to the listener's right and fired: its shot wins a
// voice, plays louder on the right, and its hearing event reaches the
// level's sound step with the rifle's game data.
void the_rifle_fired_to_the_right_plays_on_the_right_and_is_heard()
{
    sound_manager& sounds = sound_manager_impl();
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    weapon_magazined* gun = found ? found->dcast_weapon_magazined() : nullptr;
    ASSERT_NE(gun, nullptr);
    sounds.voices_mixed(true);
    {
        threading::scoped_lock<threading::mutex> hold(sounds.update_lock());
        const _matrix& view = sounds.listener_matrix();
        const _vec3<float>& at = sounds.listener_position();
        const _vec3<float> right = {view.i.x, view.j.x, view.k.x};
        gun->xform.c = {at.x + 4 * right.x, at.y + 4 * right.y, at.z + 4 * right.z, 1};
    }
    const u32 handed = sounds.events_handed();
    gun->on_play_snd_shoot(1, 0, 1);
    const usound::feedback_ref shot = gun->sounds[gun->get_shot_sound_id()].feedback;
    ASSERT_TRUE(shot);
    const usound::user_data_ref heard = shot->game_data();
    ASSERT_TRUE(heard) << "the rifle's shot carries its game data";
    sound_target_ex* voice = nullptr;
    for (u32 i = 0; i < 1000 && !voice; ++i) {
        support::frames(1);
        voice = mixed_voice_of(sounds, shot.get());
    }
    ASSERT_NE(voice, nullptr) << "the shot won a voice";
    {
        threading::scoped_lock<threading::mutex> hold(sounds.update_lock());
        EXPECT_GT(energy(*voice, 1), 2 * energy(*voice, 0)) << "right louder than left";
        EXPECT_GT(energy(*voice, 1), 0.0f);
    }
    for (u32 i = 0; i < 10 && sounds.events_handed() == handed; ++i)
        support::frames(1);
    EXPECT_GT(sounds.events_handed(), handed);
    EXPECT_EQ(sounds.last_event_data(), heard->game_data());
    sounds.voices_mixed(false);
    shot->stop();
    support::frames(2);
}

// The threads of the process whose names begin with `prefix`.
std::set<std::string> threads_named(const std::string& prefix)
{
    std::set<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind(prefix, 0) == 0)
            names.insert(name);
    }
    closedir(tasks);
    return names;
}

// Plays the source to its end on a voice fed by the engine's I/O threads;
// the loudest sample it mixed.
float played_to_its_end(sound_manager& sounds, sound_source* source)
{
    sound_target_ex voice(0, sounds.io());
    EXPECT_TRUE(voice.create_buffers(512));
    sound_target::stream_params params;
    params.source = source;
    params.length_us = u32(u64(source->frames()) * 1000000 / 44100);
    voice.start_stream(params);
    float loudest = 0;
    for (u32 blocks = 0; blocks < 1000 && !voice.finished(); ++blocks) {
        voice.try_add_io_task();
        while (voice.task_pending())
            threading::yield(0);
        if (!voice.produce(false))
            continue;
        for (u32 i = 0; i < 512 * sound_target::output_channels; ++i)
            loudest = std::max(loudest, std::fabs(voice.output()[i]));
    }
    EXPECT_TRUE(voice.finished());
    return loudest;
}

void the_rifle_s_shot_is_decoded_once_on_the_io_threads()
{
    sound_manager& sounds = sound_manager_impl();
    ASSERT_NE(sounds.io_threads(), nullptr);
    EXPECT_EQ(sounds.io_threads()->running(), 4u);
    EXPECT_EQ(threads_named("audio-I"), (std::set<std::string>{"audio-I0", "audio-I1", "audio-I2", "audio-I3"}));
    const str_shared name("weapon\\ak74\\shot_1");
    EXPECT_TRUE(sounds.cache_l2().cached(name)) << "\"sounds.pf\" prefetched the rifle's shots";
    usound::sound shot;
    g_sound->create(shot, name);
    EXPECT_EQ(g_sound->select(shot, str_shared(), str_shared()), name);
    sound_handle_def* definition = sounds.find_def(name);
    source_def* record = definition ? definition->cast_source_def() : nullptr;
    ASSERT_NE(record, nullptr);
    source_ref source(record->source(str_shared()));
    ASSERT_TRUE(source && source->cast_ogg());
    const u32 misses = sounds.cache_l1().misses();
    const u32 hits = sounds.cache_l1().hits();
    EXPECT_GT(played_to_its_end(sounds, source.get()), 0.1f) << "a loud shot";
    const u32 blocks = (source->cast_ogg()->decoded_size() + sound_manager::decoded_block_size - 1) /
                       sound_manager::decoded_block_size;
    EXPECT_EQ(sounds.cache_l1().misses() - misses, blocks) << "the first play decodes every block";
    EXPECT_GT(played_to_its_end(sounds, source.get()), 0.1f);
    EXPECT_EQ(sounds.cache_l1().misses() - misses, blocks) << "the second play decodes nothing";
    EXPECT_GE(sounds.cache_l1().hits() - hits, blocks) << "its blocks come from the cache";
    support::frames(2);
    EXPECT_EQ(sounds.io_threads()->running(), 4u);
}

TEST(demo_sounds, the_demo_metadata_loads_and_the_rifle_s_shots_draw_from_its_bank)
{
    support::log_capture log;
    support::temp_folder root;
    ASSERT_TRUE(support::start_engine_in(root, &support::write_packed_demo_content));
    EXPECT_TRUE(log.has("* [sound] metadata file: "));
    EXPECT_TRUE(log.has("* [sound] metadata load: "));
    for (const char* name : {"step\\concrete", "bullet\\wood", "collide\\stone_concrete", "demo\\hit",
                             "bullets\\whine_1"}) {
        usound::sound handle;
        g_sound->create(handle, str_shared(name));
        EXPECT_NE(handle.definition.get(), nullptr) << name;
    }
    usound::sound unknown;
    g_sound->create(unknown, str_shared("no such sound"));
    EXPECT_EQ(unknown.definition.get(), nullptr);
    usound::sound steps;
    g_sound->create(steps, str_shared("step\\concrete"));
    ASSERT_NE(steps.definition.get(), nullptr);
    EXPECT_EQ(steps.definition.get()->type, usound::handle_mask) << "the steps choose among four";
    usound::sound hall;
    g_sound->create(hall, str_shared("ambient\\hall"));
    sound_handle_def* ambience = hall.definition.get() ? hall.definition.get()->cast_handle_def() : nullptr;
    ASSERT_TRUE(ambience && ambience->cast_source_def());
    EXPECT_TRUE(ambience->cast_source_def()->looped()) << "the hall's ambience is a loop";
    the_rifle_s_shots_draw_from_its_bank();
    the_rifle_s_shot_is_decoded_once_on_the_io_threads();
    the_rifle_fired_to_the_right_plays_on_the_right_and_is_heard();
    vediroz_destroy();
}

} // namespace
