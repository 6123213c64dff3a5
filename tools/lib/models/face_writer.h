#pragma once
// Writer of facial-animation actor files (".facefx_ingame",
// animation/face/face.h describes the format): bones with their reference
// poses and groups of animations with key tracks, written exactly as given
// (so that damaged files are made by giving damaged values), and damaged
// variants of a good file.
//
// Also the demo actor "demo_face" of the demo body: its head, spine and
// jaw-less face bones, one group "demo_speech" of two animations, "hello"
// (leading its sound by 0.25 s) and "bye".
//
// Tools code: plain values in, bytes out; single-threaded.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/types.h"

namespace vfx {

struct face_key {
    float time = 0;
    std::array<float, 3> position = {0, 0, 0};
    std::array<float, 4> rotation = {1, 0, 0, 0};  // w x y z
    std::array<float, 3> scale = {1, 1, 1};
    float weight = 1;
};

struct face_track {
    u16 bone = 0;
    std::vector<face_key> keys;
};

struct face_animation {
    std::string name;
    float start = 0, end = 1;
    std::vector<face_track> tracks;
};

struct face_group {
    std::string name;
    std::vector<face_animation> animations;
};

struct face_bone {
    std::string name;
    std::array<float, 3> position = {0, 0, 0};
    std::array<float, 4> rotation = {1, 0, 0, 0};  // w x y z
};

struct face_actor_file {
    u32 magic = 0x31414656;  // "VFA1"
    u32 version = 1;
    std::vector<face_bone> bones;
    std::vector<face_group> groups;
};

bytes face_actor_bytes(const face_actor_file& file);

// The demo actor: bones "Head" (named with a capital, as actors may),
// "spine", "l eye" (a space: the skeleton lacks "l_eye") and "tongue"
// (which the demo body lacks).
face_actor_file demo_face_actor();
inline constexpr const char* demo_face_group = "demo_speech";
// The demo language's folder of actors.
inline constexpr const char* demo_face_language = "us";

// Damaged copies of a good file, each broken in one way, with a word on
// how.
struct damaged_file {
    std::string how;
    bytes data;
};
std::vector<damaged_file> damaged_face_actors(const face_actor_file& good);

// A facial control's saved speech (animation/face/fx_control.h), field by
// field as the control writes it: flags bit 0 an event (group, anim, time),
// bit 1 a sound, bit 2 locked, bit 3 time-scaled. The end callback is
// written empty; start_time is the saved age of the speech's clock.
struct saved_speech {
    u8 flags = 0;
    u32 start_time = 0;
    std::string group = {}, anim = {};
    float time = 0;
    std::string sound_name = {};
    float volume = 1, audio_time = 0;
    u8 filter = 0, bus = 0;
    std::array<float, 3> position = {0, 0, 0};
};
bytes saved_speech_bytes(const saved_speech& speech, u8 options = 0);

// "content/facefx.us/demo_face.facefx_ingame" below the tree. False, with a
// line on standard error, when it cannot be written.
bool write_demo_face(const std::filesystem::path& tree);

} // namespace vfx
