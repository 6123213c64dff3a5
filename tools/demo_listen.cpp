// Listens to the demo level in the real engine, in this process, through
// SDL's "disk" audio driver: the start ("-map 000" by default), frames until
// the level runs, then one quiet second, the level's player walking forward
// for two seconds with a step on the concrete at its feet every half second,
// one shot of the demo rifle beside the listener and one more second; then
// soldier B's round by the far wall for five seconds, the level's own
// steps (its motions' step tags on the floor's step sounds); "quit". Each step's and the shot's output frame is noted as
// its voice starts playing (the frame at which the next mixed block is
// heard). After the shut-down the driver's file is read back:
// "demo_listen: N steps heard above silence" counts the steps whose 100 ms
// window from their frame is at least 20 dB above the quiet second, and
// "demo_listen: the shot heard at T s" gives the loudest sample within 50 ms
// of the shot's frame when it is at least 30 dB above the quiet second.
// "demo_listen: N of M steps of demo_soldier_b heard above silence" counts
// the soldier's step sounds the same way (M the ones whose voices played).
// The exit status is 0 when the player's steps, the shot and one of the
// soldier's steps were heard.
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  demo_listen <folder of the demo packages>
// The file is SDL_DISKAUDIOFILE ("audio.raw" in the working folder when the
// environment names none). Only "!" lines of the log are shown;
// DEMO_LISTEN_LOG=1 in the environment shows every line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demo_frames.h"
#include "demo/demo_player_walk.h"
#include "demo/npc/demo_soldiers.h"
#include "level/demo/demo_soldier_round.h"
#include "game/startup/startup.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "sound/output/sound_manager_ex.h"
#include "sound/raw_audio.h"
#include "sound/sound_metadata_writer.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u64 rate = vfx::raw_audio::rate;
constexpr u64 step_window = rate / 10;
constexpr u64 shot_reach = rate / 20;
constexpr float step_above_db = 20;
constexpr float shot_above_db = 30;

// A sound whose voice was seen playing, and the output frame it is heard
// from.
struct heard_sound {
    usound::feedback_ref feedback;
    u64 frame = 0;
};

struct listening {
    std::vector<heard_sound> steps;
    std::vector<heard_sound> shots;
    std::vector<heard_sound> soldier_steps;
    u64 quiet_first = 0;
    std::string file;
};

listening s_listening;
// Soldier B while its round is listened to: its step slots hold the
// feedback of its latest step on each side (read between frames, when no
// update writes them).
human* s_soldier = nullptr;

bool named(const usound::play_feedback& feedback, const char* prefix)
{
    const std::string name = feedback.source_name().c_str();
    return name.rfind(prefix, 0) == 0;
}

bool known(const std::vector<heard_sound>& heard, const usound::play_feedback* feedback)
{
    for (const heard_sound& each : heard)
        if (each.feedback.get() == feedback)
            return true;
    return false;
}

// A voice is noted once, in the list it first fell in: a soldier's step
// still playing after its slot took the next one stays the soldier's.
bool noted(const usound::play_feedback* feedback)
{
    return known(s_listening.steps, feedback) || known(s_listening.shots, feedback) ||
           known(s_listening.soldier_steps, feedback);
}

bool soldier_step(const play_feedback& feedback)
{
    return s_soldier && (s_soldier->step_sound_left.feedback.get() == &feedback ||
                         s_soldier->step_sound_right.feedback.get() == &feedback);
}

// Notes every step and shot whose voice plays now for the first time.
void note_playing()
{
    sound_manager_ex& sounds = sound_manager_ex_impl();
    threading::scoped_lock<threading::mutex> hold(sounds.update_lock());
    for (u32 i = 0; i < sounds.voice_count(); ++i) {
        sound_target_ex& voice = sounds.voice(i);
        if (voice.state() != sound_target::state_playing || !voice.emitter())
            continue;
        play_feedback& feedback = voice.emitter()->feedback();
        std::vector<heard_sound>* list = soldier_step(feedback)                      ? &s_listening.soldier_steps
                                         : named(feedback, "step\\")                 ? &s_listening.steps
                                         : named(feedback, vfx::demo_rifle_shot_sound) ? &s_listening.shots
                                                                                     : nullptr;
        if (list && !noted(&feedback))
            list->push_back({usound::feedback_ref(&feedback), sounds.next_block_frame()});
    }
}

void listened_frame()
{
    vfx::demo_frame();
    note_playing();
}

// The walk's frames: a step on the concrete at the player's feet every
// half second, as the materials play a step (the player's walk raises a
// step of its own only where it stops, lands or jumps).
cplayer* s_walker = nullptr;
u32 s_next_step_ms = 0;

void play_step(const cplayer& player)
{
    usound::sound step;
    g_sound->create(step, str_shared("step\\concrete"));
    usound::play_params params;
    params.flags = usound::play_flag::positioned;
    const _vector& feet = player.xform.c;
    params.position = {feet.x, feet.y, feet.z};
    g_sound->play(step, params);
}

void walking_frame()
{
    const u32 now = engine.timing().engine_time();
    if (s_walker && now >= s_next_step_ms) {
        play_step(*s_walker);
        s_next_step_ms = now + 500;
    }
    listened_frame();
}

// Frames until the device has played `frames` more frames.
void listen_for(u64 frames)
{
    const u64 until = sound_manager_ex_impl().next_block_frame() + frames;
    for (int i = 0; i < 20000 && sound_manager_ex_impl().output_frames() < until; ++i)
        listened_frame();
}

bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_level->frames > 30;
}

// The demo rifle two metres before the listener fires one shot's sound.
bool fire_rifle()
{
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    weapon_magazined* gun = found ? found->dcast_weapon_magazined() : nullptr;
    if (!gun)
        return false;
    sound_manager& sounds = sound_manager_ex_impl();
    {
        threading::scoped_lock<threading::mutex> hold(sounds.update_lock());
        const _matrix& view = sounds.listener_matrix();
        const _vec3<float>& at = sounds.listener_position();
        const _vec3<float> forward = {view.i.z, view.j.z, view.k.z};
        gun->xform.c = {at.x + 2 * forward.x, at.y + 2 * forward.y, at.z + 2 * forward.z, 1};
    }
    gun->on_play_snd_shoot(1, 0, 1);
    return true;
}

// Soldier B walks its round (the level signal starts it) while five
// seconds play.
bool listen_to_soldier_round()
{
    human* soldier = vfx::demo_soldier("demo_soldier_b");
    if (!soldier || !soldier->is_alive()) {
        std::printf("demo_listen: the level has no living demo_soldier_b\n");
        return false;
    }
    s_soldier = soldier;
    g_level->signal(str_shared(vfx::demo_round_signal), nullptr, 0);
    listen_for(5 * rate);
    s_soldier = nullptr;
    return true;
}

bool walk_and_fire()
{
    uobject* object = g_level->player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    if (!player || !vfx::demo_player_place(*player, listened_frame)) {
        std::printf("demo_listen: the level has no player to walk\n");
        return false;
    }
    uobject* controlled = g_level->controlled_entity();
    g_level->control_entity(player);
    // The player stands: a second of what the level sounds like.
    vfx::demo_player_leg_of(*player, listened_frame, nullptr, "stand", 0, 300);
    s_listening.quiet_first = sound_manager_ex_impl().next_block_frame();
    listen_for(rate);
    namespace ps = player_state;
    s_walker = player;
    s_next_step_ms = engine.timing().engine_time() + 250;
    vfx::demo_player_leg_of(*player, walking_frame, nullptr, "walk", ps::forward | ps::walk, 2000);
    s_walker = nullptr;
    vfx::demo_player_leg_of(*player, listened_frame, nullptr, "stand", 0, 300);
    const bool fired = fire_rifle();
    listen_for(rate);
    const bool round = listen_to_soldier_round();
    g_level->control_entity(controlled);
    return fired && round;
}

// The steps of `noted` heard at least step_above_db over `quiet`, each
// printed with its level (`what` the step's words in the line).
u32 steps_heard(const vfx::raw_audio& heard, const std::vector<heard_sound>& noted, float quiet, const char* what)
{
    u32 steps = 0;
    for (const heard_sound& step : noted) {
        const float level = heard.rms_db(step.frame, step_window);
        std::printf("demo_listen: %s at %.2f s, %.1f dB\n", what, double(step.frame) / double(rate),
                    double(level));
        steps += level >= quiet + step_above_db;
    }
    return steps;
}

// What the file says of the noted sounds.
int judge(const vfx::raw_audio& heard)
{
    const float quiet = heard.rms_db(s_listening.quiet_first, rate);
    std::printf("demo_listen: the quiet second at %.1f dB, %zu steps and %zu shots played\n", double(quiet),
                s_listening.steps.size(), s_listening.shots.size());
    const u32 steps = steps_heard(heard, s_listening.steps, quiet, "a step");
    std::printf("demo_listen: %u steps heard above silence\n", steps);
    bool shot = false;
    if (!s_listening.shots.empty()) {
        const u64 at = s_listening.shots[0].frame;
        const u64 first = at > shot_reach ? at - shot_reach : 0;
        const u64 peak = heard.peak_frame(first, at + shot_reach - first);
        shot = heard.peak_db(first, at + shot_reach - first) >= quiet + shot_above_db;
        if (shot)
            std::printf("demo_listen: the shot heard at %.2f s\n", double(peak) / double(rate));
    }
    if (!shot)
        std::printf("demo_listen: the shot was not heard\n");
    const u32 soldier = steps_heard(heard, s_listening.soldier_steps, quiet, "a step of demo_soldier_b");
    std::printf("demo_listen: %u of %zu steps of demo_soldier_b heard above silence\n", soldier,
                s_listening.soldier_steps.size());
    return steps > 0 && shot && soldier > 0 ? 0 : 1;
}

int run()
{
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    const std::string path = file && *file ? file : "audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    vediroz_initialize();
    if (!vfx::demo_frames_until(level_running, 20000)) {
        std::printf("demo_listen: the demo level did not start\n");
        return 1;
    }
    if (!sound_manager_ex_impl().device_open()) {
        std::printf("demo_listen: no audio device\n");
        return 1;
    }
    std::printf("demo_listen: level '%s' runs, listening\n", g_level->name().c_str());
    const bool fired = walk_and_fire();
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    // The notes keep their frames, not the sounds, past the shut-down.
    for (std::vector<heard_sound>* list : {&s_listening.steps, &s_listening.shots, &s_listening.soldier_steps})
        for (heard_sound& each : *list)
            each.feedback.reset();
    s_listening.file = path;
    return fired ? 0 : 1;
}

// The driver's file is complete once the device has closed.
int after_shutdown(int status)
{
    return status == 0 ? judge(vfx::read_raw_audio(s_listening.file)) : status;
}

} // namespace

int main(int argc, char** argv)
{
    vfx::demo_main(argc, argv, "demo_listen <folder of the demo packages>", "DEMO_LISTEN_LOG", run, after_shutdown);
}
