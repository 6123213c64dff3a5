#pragma once
// The sound manager of the speech and sound-action tests, g_sound while it
// lives: it speaks in the demo language ("us"), binds every name to a
// definition of that name, and gives every play a feedback that records
// how it was stopped and that the test finishes by hand. Tests run it on the thread that
// drives them; the engine reads it only through the plays the test causes.

#include <map>
#include <string>
#include <vector>

#include "sound/sound_manager.h"
#include "support/recording_sound.h"

namespace support {

class recorded_feedback final : public usound::play_feedback {
public:
    using play_feedback::play_feedback;
    void stop(float fade) override
    {
        stops.push_back(fade);
        finish();
    }
    std::vector<float> stops;
};

class speech_sounds final : public support::recording_sound {
public:
    speech_sounds() : m_previous(g_sound) { g_sound = this; }
    ~speech_sounds() override { g_sound = m_previous; }
    speech_sounds(const speech_sounds&) = delete;
    speech_sounds& operator=(const speech_sounds&) = delete;

    void create(usound::sound& sound, const str_shared& name) override
    {
        sound = usound::sound();
        auto& def = m_defs[name.c_str()];
        if (!def) {
            def = new usound::handle_def;
            def->name = name;
        }
        sound.definition = def.get();
    }
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        last = params;
        ++plays;
        recorded_feedback* made = new recorded_feedback(params);
        made->source_name(sound.name());
        sound.feedback = made;
    }
    str_shared language() const override { return str_shared("us"); }

    usound::play_params last;
    int plays = 0;

private:
    usound::manager* m_previous;
    std::map<std::string, gtl::intrusive_ptr<usound::handle_def>> m_defs;
};

} // namespace support
