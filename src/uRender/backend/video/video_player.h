#pragma once
// The video room (uRender/backend/video): full-screen videos. It holds the
// player (this header) with its "video" thread, the ".ogv" decoder with its
// "video-decoder" thread (video_decoder.h) and the device side of a playing
// video (video_context.h, made by the device). The render front's video
// operations start it on the main thread.
//
// Full-screen video playback: the playlist and the "video" thread.
//
// The render front's video operations forward here. play_video queues a
// video (at most 4 wait) and starts the "video" thread, which takes the
// playlist's entries in order, the legal notice added once per process,
// and plays each: a video_decoder (video_decoder.h) decodes it one frame
// ahead on "video-decoder" while the thread presents the frames through the
// device's video context, paced by the video's sound (the sound of the same
// name, played through g_sound): a video whose sound is missing or has ended
// ends too. "plwait" is the wait video of the device's start-up: it follows
// no sound, restarts at its end while g_waiting_video is set and shows black
// after its end until it is stopped.
//
// The game sees a video through its subtitle hooks (begin, after each frame,
// end) and its video time; the engine through the pause reason "play_video",
// which play_video pushes and stop_video pops.
//
// Threads: play_video, stop_video and skip_video on the main thread (the
// device's video context is made there); the flags below are read anywhere.
// One video thread runs at a time: a request made while it runs joins its
// playlist, and a thread that is ending hands the device's context over to
// the next one under its own lock.

#include <atomic>

#include "core/types.h"

// Set from play_video until the video thread has ended.
extern std::atomic<bool> g_video_playing;
// Set by stop_video and skip_video; cleared when a video thread starts.
extern std::atomic<bool> g_video_stopped;
// Asks the video thread to end its videos.
extern std::atomic<bool> g_video_must_finish;
// Clear for a legal notice: skip_video leaves it playing.
extern std::atomic<bool> g_video_may_be_skipped;
// Clear for an asynchronous video ("async" in the request), set for any
// other (and before the first request). Under an asynchronous video the
// video thread advances the engine's clocks and steps the sound, and the
// frame does neither; under any other the frame does and the video thread
// does not.
extern std::atomic<bool> g_engine_working;
// Set by the device while it links its effects behind "plwait": a video that
// ends starts again.
extern std::atomic<bool> g_waiting_video;

namespace uvideo {

// The playlist's length.
constexpr u32 playlist_capacity = 4;
// The video texture.
constexpr u32 video_width = 1920;
constexpr u32 video_height = 1080;

// Queues `request` and starts the video thread (null: only starts it for
// what is queued). The request's text after its first blank is dropped, then
// the extension of its file name; "async" anywhere makes the video
// asynchronous, "legal" unskippable. Does nothing in benchmark mode or a
// network game. Main thread.
void play_video(const char* request);
// Ends the videos and waits for the thread; pops the pause reason. Nothing
// when already stopped.
void stop_video();
// stop_video, unless the current video may not be skipped.
void skip_video();
// False in benchmark mode and in a network game; else whether the thread
// runs or a video is queued.
bool is_video_playing();
// A video plays and the last request was asynchronous: the frame leaves the
// clocks and the sound to the video thread.
bool is_video_async();

// The videos queued and not yet taken.
u32 playlist_count();

} // namespace uvideo
