#pragma once
// Doubles around camera tracks: a sound service that binds every name to a
// definition and records each play (with a feedback the test can move on
// or finish), a HUD that records the particle calls, and the record of a
// track that uses every channel, tags, two sounds and a particle effect;
// and the camera manager making the game's tracks from a cache of records.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "level/camera_track_writer.h"
#include "core/archive/u_archive.h"
#include "game/camera/camera_track_data.h"
#include "game/cameras/ccamera_track_game.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/default_services.h"
#include "support/null_hud.h"
#include "support/plain_game.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"

namespace track_test {

// A playback that remembers how it was stopped (-1: not stopped).
class recorded_feedback final : public usound::play_feedback {
public:
    using play_feedback::play_feedback;
    void stop(float fade_seconds) override
    {
        stopped_with = fade_seconds;
        play_feedback::stop(fade_seconds);
    }
    float stopped_with = -1;
};

class recording_sound final : public support::recording_sound {
public:
    struct played {
        std::string name;
        usound::play_params params;
        gtl::intrusive_ptr<recorded_feedback> feedback;
    };

    void create(usound::sound& sound, const str_shared& name) override
    {
        created.push_back(name.c_str());
        sound = usound::sound();
        gtl::intrusive_ptr<usound::handle_def>& definition = m_definitions[name.c_str()];
        if (!definition) {
            definition = new usound::handle_def;
            definition->name = name;
        }
        sound.id = u32(m_definitions.size());
        sound.definition = definition.get();
    }
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        recorded_feedback* feedback = new recorded_feedback(params);
        sound.feedback = feedback;
        plays.push_back({sound.name().c_str(), params, feedback});
    }

    std::vector<std::string> created;
    std::vector<played> plays;

private:
    std::map<std::string, gtl::intrusive_ptr<usound::handle_def>> m_definitions;
};

class recording_hud final : public support::null_hud {
public:
    void wipe_hud_particles() override { calls.push_back("wipe"); }
    void play_track_particles(const str_shared& name, u8 type, int constr) override
    {
        calls.push_back("play " + std::string(name.c_str()) + " " + std::to_string(type) + " " +
                        std::to_string(constr));
    }
    void stop_track_particles(const str_shared& name, bool deferred) override
    {
        calls.push_back("stop " + std::string(name.c_str()) + (deferred ? " deferred" : ""));
    }
    std::vector<std::string> calls;
};

// The sound service and the game with its HUD for the test's lifetime.
class services : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_sound = &sounds;
        game.hud = &hud;
        g_game = &game;
    }
    void TearDown() override
    {
        g_game = nullptr;
        game.hud = nullptr;
        g_sound = support::default_sound;
    }

    recording_sound sounds;
    recording_hud hud;
    support::plain_game game;
};

// One key per frame number and value, every key of one shape.
inline vfx::envelope_record keys(std::vector<std::pair<float, float>> frames, u8 shape = 0, u8 pre = 1,
                                 u8 post = 1)
{
    vfx::envelope_record e;
    e.pre = pre;
    e.post = post;
    for (const auto& [frame, value] : frames)
        e.keys.push_back({value, frame, shape, 0.1f, -0.2f, 0.3f, {0.5f, -0.5f, 0.3f, 0.25f}});
    return e;
}

// A track that moves nothing: `frames` long at 30 frames a second, with
// the record flags.
inline vfx::camera_track_record still_track(const std::string& name, float frames, u16 flags)
{
    vfx::camera_track_record r;
    r.name = name;
    r.time_end = frames;
    r.flags = flags;
    r.envelopes.resize(38);
    return r;
}

// A track of 4 seconds at 30 frames a second with every channel animated
// (eight keys each, shapes and behaviours varying by channel), three tags,
// a sound that does not follow the track (at 1 s) and one that does (at
// 3 s), and a particle effect.
inline vfx::camera_track_record full_track(const std::string& name = "tracks\\full")
{
    vfx::camera_track_record r;
    r.name = name;
    r.inner_name = "ignored";
    r.time_start = 0;
    r.time_end = 120;
    r.fps = 30;
    for (u32 c = 0; c < cam_track_channel_count; ++c) {
        std::vector<std::pair<float, float>> frames;
        for (u32 k = 0; k < 8; ++k)
            frames.push_back({float(k) * 120.0f / 7.0f, 0.2f + 0.1f * float((c + k * 3) % 7)});
        r.envelopes.push_back(keys(frames, u8(c % 6), u8(c % 6), u8((c + 3) % 6)));
    }
    r.tags = {{"first", 0.5f, 1}, {"second", 1.5f, 2}, {"late", 3.5f, 3}};
    vfx::sound_record follow;
    follow.volume = keys({{0, 1}, {2, 0.5f}}, 3);
    follow.flags0 = 0x5;
    follow.name = "track_hum";
    follow.wave_begin = 1;
    follow.time = 3;
    follow.sound_end = 5;
    follow.wave_length = 6;
    follow.channel = 2;
    follow.sound_type = 7;
    vfx::sound_record own;
    own.flags0 = 0x2;
    own.name = "track_bang";
    own.time = 1;
    own.sound_end = 2;
    own.sound_type = 3;
    // In time order, as the event step needs.
    r.sounds = {own, follow};
    r.particles = {{"sparks", 2, 4, 1, 9, 0, 1}};
    return r;
}

inline u_archive_ptr archive_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// The record loaded from the writer's archive; false when load refused it.
inline bool load(camera_track_data& data, const vfx::camera_track_record& record, u8 options = 0)
{
    const vfx::bytes bytes = vfx::camera_track_archive(record, options);
    u_archive_ptr in = archive_of(bytes);
    return in && data.load(*in, false, str_shared(record.name.c_str()));
}

// While it lives, the engine's factory makes the game's track kind
// (ccamera_track_game) for the camera manager, and the cache holds the
// tracks of the file; afterwards the cache is empty and the factory is
// the one before. Stop the playing tracks before it goes.
class game_tracks {
public:
    explicit game_tracks(vfx::bytes anims) : m_anims(std::move(anims))
    {
        m_previous_create = std::exchange(engine.factory_create, &make);
        m_previous_destroy = std::exchange(engine.factory_destroy, &destroy);
        camera_manager::clear_cache();
        camera_manager::load_tracks(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(m_anims.data(), s32(m_anims.size()))), "test");
    }
    game_tracks(const game_tracks&) = delete;
    game_tracks& operator=(const game_tracks&) = delete;
    ~game_tracks()
    {
        camera_manager::clear_cache();
        engine.factory_create = m_previous_create;
        engine.factory_destroy = m_previous_destroy;
    }

private:
    static iconstructable* make(const u32*, const u32*) { return (new ccamera_track_game)->_construct(); }
    static void destroy(iconstructable* object)
    {
        object->_destruct();
        delete object;
    }

    vfx::bytes m_anims;
    iconstructable* (*m_previous_create)(const u32*, const u32*) = nullptr;
    void (*m_previous_destroy)(iconstructable*) = nullptr;
};

} // namespace track_test
