#include "uRender/backend/video/video_player.h"

#include <cstring>

#include <SDL2/SDL.h>

#include "core/containers/u_svector.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/video/video_decoder.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/window/window.h"

std::atomic<bool> g_video_playing{false};
std::atomic<bool> g_video_stopped{false};
std::atomic<bool> g_video_must_finish{false};
std::atomic<bool> g_video_may_be_skipped{true};
std::atomic<bool> g_engine_working{true};
std::atomic<bool> g_waiting_video{false};

namespace uvideo {

namespace {

constexpr u32 path_bytes = 260;
// The video's sound: played at the listener, time-scaled.
constexpr u32 sound_flags = usound::play_flag::at_listener | usound::play_flag::time_scaled;
constexpr float sound_fade_seconds = 0.1f;

struct video_path {
    char text[path_bytes];
};

// The playlist and the life of the video thread, under playlist_lock():
// s_taking is set while a thread takes entries (a request then only
// queues), s_threads counts the threads not yet ended.
//
// The lock is never destroyed: an ending video thread publishes under it
// that no video plays, and still leaves it when the process, seeing that,
// may already be running its static destructors.
threading::mutex& playlist_lock()
{
    static threading::mutex* const lock = new threading::mutex("video-playlist");
    return *lock;
}
u_svector<video_path, playlist_capacity> s_playlist;
bool s_taking = false;
u32 s_threads = 0;
bool s_legal_queued = false;
// Held by a video thread from taking the device's video context to giving
// it back, so that a thread that is ending and the next one never hold the
// device at once.
threading::mutex s_context_lock("video-context");
// Main thread.
str_shared s_pause_reason;

using scoped = threading::scoped_lock<threading::mutex>;

bool video_blocked()
{
    return g_benchmark != 0 || engine.network_mode != 0;
}

urender::cbackend_base& device()
{
    return *backend_mt.device();
}

// The request without what follows its first blank and without the
// extension of its file name.
void request_to_path(const char* request, video_path& out)
{
    snprintf(out.text, sizeof(out.text), "%s", request);
    if (char* blank = strchr(out.text, ' '))
        *blank = 0;
    char* slash = strrchr(out.text, '\\');
    if (char* dot = strchr(slash ? slash : out.text, '.'))
        *dot = 0;
}

// Under playlist_lock().
void queue(const char* path)
{
    video_path entry;
    snprintf(entry.text, sizeof(entry.text), "%s", path);
    if (s_playlist.size() < playlist_capacity)
        (void)s_playlist.push_back(entry);
}

void queue_legal_notice_once()
{
    scoped guard(playlist_lock());
    if (s_legal_queued)
        return;
    s_legal_queued = true;
    queue(core.edition() == str_shared("Tuvo") ? "legal" : "Oska\\legal");
}

// The first entry, or false (and the thread takes no more) when none is
// left.
bool take_next(video_path& out)
{
    scoped guard(playlist_lock());
    if (s_playlist.empty()) {
        s_taking = false;
        return false;
    }
    out = s_playlist[0];
    s_playlist.erase(0);
    return true;
}

// ---- one video ----

struct video_kind {
    bool outro;
    bool legal;
    bool plwait;
};

video_kind kind_of(const char* path)
{
    return {strstr(path, "outro_") != nullptr, strstr(path, "legal") != nullptr, strstr(path, "plwait") != nullptr};
}

u32 sound_position_ms(usound::sound& sound)
{
    const float seconds = sound.live() ? sound.feedback->time_current() : 0.0f;
    return seconds > 0 ? u32(seconds * 1000.0f) : 0;
}

void set_video_time(u32 ms)
{
    if (igame* game = game_from_other_thread())
        game->video_time.store(ms, std::memory_order_relaxed);
}

// The frame advances the engine's clocks and steps the sound unless the
// video is asynchronous (is_video_async); then the video thread does it,
// so that exactly one thread does it in every state.
bool video_ticks_engine()
{
    return !g_engine_working.load(std::memory_order_acquire);
}

// The engine's clocks and the sound's listener, each presentation of a
// video that ticks the engine.
void keep_engine_ticking(bool ticks_engine, bool plwait)
{
    if (!ticks_engine)
        return;
    engine.timing().slowmo(1.0f);
    engine.timing().update();
    if (plwait)
        return;
    g_sound->update_end_sync();
    g_sound->update_begin({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, false);
}

bool must_finish()
{
    return g_video_must_finish.load(std::memory_order_acquire);
}

enum class shown { next, restarted, ended, refused };

// One frame under the backend lock, then the wait for the next picture,
// decoded while this one was shown (a plwait video waits for it too, so that
// no picture is read while it is written).
shown show_frame(urender::video_decoder& decoder, urender::video_context* context,
                 const urender::video_decoder::draw_hook& hook, const video_kind& kind, bool& first)
{
    replay_lock hold;
    if (!decoder.render(context, hook, false))
        return shown::refused;
    decoder.decoder_finished_wait();
    if (decoder.frame_ready(decoder.frames_shown() + 1))
        return shown::next;
    if (g_waiting_video.load(std::memory_order_acquire)) {
        decoder.restart();
        decoder.decoder_ready2decode_signal(1);
        first = true;
        return shown::restarted;
    }
    // After its end a plwait video shows black until it is stopped.
    return kind.plwait ? shown::next : shown::ended;
}

// Presents the frames until the video ends, is stopped or the device
// refuses a frame; answers whether the last presentation succeeded.
//
// A video with sound is shown at its sound's position. A wait video has no
// sound and keeps the clock of its own (re)start: shown as fast as the
// device draws, its full-screen frames and the backend lock they hold would
// take the processors and the lock from the start-up they cover.
bool present(urender::video_decoder& decoder, urender::video_context* context,
             const urender::video_decoder::draw_hook& hook, usound::sound& sound, const video_kind& kind)
{
    bool first = true;
    u64 started_ms = SDL_GetTicks64();
    while (!must_finish()) {
        // Asked at each presentation, as the frame asks is_video_async at
        // each frame: a request made meanwhile moves the ticking at once.
        keep_engine_ticking(video_ticks_engine(), kind.plwait);
        if (!kind.plwait && !sound.live())
            return true;
        const u32 t = kind.plwait ? u32(SDL_GetTicks64() - started_ms) : sound_position_ms(sound);
        if (!kind.plwait)
            set_video_time(t);
        if (decoder.wait_sync(t)) {
            threading::yield(1);
            continue;
        }
        decoder.show_next_frame();
        if (first)
            decoder.decoder_finished_wait();
        first = false;
        if (video_blocked() || (!engine.window().active() && !kind.legal))
            return true;
        switch (show_frame(decoder, context, hook, kind, first)) {
        case shown::refused:
            return false;
        case shown::ended:
            return true;
        case shown::restarted:
            started_ms = SDL_GetTicks64();
            break;
        case shown::next:
            break;
        }
        threading::yield(1);
    }
    return true;
}

void start_sound(usound::sound& sound, const char* path)
{
    g_sound->apply_language();
    g_sound->create(sound, str_shared(path));
    usound::play_params params;
    params.flags = sound_flags;
    params.volume = 1.0f;
    g_sound->play(sound, params);
    g_sound->video_playing(true);
}

void play_one(urender::video_context* context, const char* path)
{
    rlog("playing video: '%s'", path);
    const video_kind kind = kind_of(path);
    urender::video_decoder::draw_hook hook;
    if (igame* game = game_from_other_thread()) {
        game->on_draw_video_subtitles_begin(kind.legal ? 0 : int(kind.outro));
        if (!kind.legal)
            hook = urender::video_decoder::draw_hook::bind<&igame::on_draw_video_subtitles>(game);
    }
    urender::video_decoder decoder;
    if (!decoder.load(path))
        return;
    const bool ticks_engine = video_ticks_engine();
    if (ticks_engine) {
        g_sound->loader(true);
        engine.timing().slowmo(1.0f);
        engine.timing().update();
    }
    decoder.start_decompress();
    usound::sound sound;
    start_sound(sound, path);
    decoder.play(sound_position_ms(sound));
    decoder.decoder_ready2decode_signal(kind.plwait ? 1 : 2);

    const bool last_ok = present(decoder, context, hook, sound, kind);

    if (ticks_engine)
        g_sound->update_end_sync();
    if (last_ok) {
        replay_lock hold;
        decoder.render(context, hook, true);
    }
    decoder.wait_decompress();
    if (!kind.plwait)
        sound.stop_deferred(sound_fade_seconds);
    igame* game = game_from_other_thread();
    if (game && !kind.legal)
        game->on_draw_video_subtitles_end();
    subtitle_manager::clear_hint();
    subtitle_manager::clear_subtitles();
    set_video_time(0);
}

// ---- the thread ----

void play_video_thread(void* argument)
{
    auto* context = static_cast<urender::video_context*>(argument);
    s_context_lock.lock();
    queue_legal_notice_once();
    device().video_context_enter(context);
    video_path path;
    while (take_next(path))
        play_one(context, path.text);
    device().video_context_leave(context);
    device().video_context_destroy(context);
    // The decoder's buffers and the video context's driver state (its
    // rasterizer, its compiled shaders) were this thread's: about 10 MiB
    // that would otherwise stay resident under the level's first frames.
    memory().give_back_free_pages();
    s_context_lock.unlock();
    g_sound->video_playing(false);
    scoped guard(playlist_lock());
    if (--s_threads == 0)
        g_video_playing.store(false, std::memory_order_release);
}

// Starts a thread unless one takes entries already. Main thread.
void start_thread()
{
    {
        scoped guard(playlist_lock());
        if (s_taking)
            return;
        s_taking = true;
        ++s_threads;
        g_video_playing.store(true, std::memory_order_release);
        // Cleared here rather than when the thread starts: a stop made before
        // then must not find the previous video's mark and do nothing.
        g_video_stopped.store(false, std::memory_order_release);
    }
    urender::video_context* context = device().video_context_create(video_width, video_height);
    if (threading::spawn(u32(-1), threading::thread_body(play_video_thread), "video", 0, context))
        return;
    device().video_context_destroy(context);
    scoped guard(playlist_lock());
    s_taking = false;
    if (--s_threads == 0)
        g_video_playing.store(false, std::memory_order_release);
}

void pop_pause_reason()
{
    if (s_pause_reason.size() == 0)
        return;
    engine.pop_pause(s_pause_reason);
    s_pause_reason = str_shared();
}

} // namespace

void play_video(const char* request)
{
    if (video_blocked()) {
        scoped guard(playlist_lock());
        s_playlist.clear();
        return;
    }
    if (request) {
        g_engine_working.store(strstr(request, "async") == nullptr, std::memory_order_release);
        g_video_may_be_skipped.store(strstr(request, "legal") == nullptr, std::memory_order_release);
        video_path path;
        request_to_path(request, path);
        if (s_pause_reason.size() == 0) {
            s_pause_reason = str_shared("play_video");
            engine.push_pause(s_pause_reason);
        }
        scoped guard(playlist_lock());
        queue(path.text);
    }
    start_thread();
}

void stop_video()
{
    if (g_video_stopped.load(std::memory_order_acquire))
        return;
    g_video_must_finish.store(true, std::memory_order_release);
    while (g_video_playing.load(std::memory_order_acquire))
        threading::yield(1);
    g_video_must_finish.store(false, std::memory_order_release);
    g_video_stopped.store(true, std::memory_order_release);
    pop_pause_reason();
}

void skip_video()
{
    if (g_video_may_be_skipped.load(std::memory_order_acquire))
        stop_video();
}

bool is_video_playing()
{
    if (video_blocked())
        return false;
    if (g_video_playing.load(std::memory_order_acquire))
        return true;
    scoped guard(playlist_lock());
    return !s_playlist.empty();
}

bool is_video_async()
{
    return is_video_playing() && video_ticks_engine();
}

u32 playlist_count()
{
    scoped guard(playlist_lock());
    return s_playlist.size();
}

} // namespace uvideo
