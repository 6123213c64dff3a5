#pragma once
// vs::iaction_play_sound: what a script sound action gives the object that
// plays it (uobject::vs_play_sound and its kin): the sound, its volume,
// fade times, AI sound type, play switches, filter and bus, and the
// arbitration parameters by which an effect object decides whether the
// sound interrupts, waits for or gives way to the sounds it plays already.

#include "core/types.h"
#include "sound/sound.h"

namespace vs {

class block;

class iaction_play_sound {
public:
    // Bits of "flags0".
    static constexpr u8 flag_looped = 1u << 1;
    static constexpr u8 flag_time_scaled = 1u << 2;
    static constexpr u8 flag_speech = 1u << 3;

    // The arbitration parameters.
    struct add_params {
        // Bits of `flags`.
        static constexpr u8 wait = 1u << 0;
        static constexpr u8 replace = 1u << 1;
        static constexpr u8 equal_blocks = 1u << 2;
        // No importance: plays at once, outside all arbitration.
        static constexpr u8 no_importance = 255;

        // Milliseconds of fade-out given to the sounds this one interrupts.
        u32 falloff = 0;
        u8 importance = no_importance;
        // wait: queue instead of being dropped or interrupting an equal one;
        // replace: removes a queued request of equal importance;
        // equal_blocks: an equal importance counts as higher.
        u8 flags = 0;
        // Milliseconds before a queued request starts.
        u32 delay = 0;
    };

    virtual ~iaction_play_sound() = default;
    // The plain action answers {0, 255, 0, 0}; the extended one its fields.
    virtual void additional_params(add_params& out) const { out = add_params(); }
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }

    bool looped() const { return (flags0 & flag_looped) != 0; }
    bool time_scaled() const { return (flags0 & flag_time_scaled) != 0; }
    bool speech() const { return (flags0 & flag_speech) != 0; }
    add_params params() const
    {
        add_params out;
        additional_params(out);
        return out;
    }

    usound::sound sound;
    // 0 to 2.
    float volume = 1.0f;
    // Seconds of fade-in ("startus_intervalus") and of fade-out.
    float startus_intervalus = 0;
    float stop_interval = 0;
    u32 ai_sound_type = 0;
    u8 flags0 = 0;
    bool play_as_music = false;
    u32 sound_filter = 0;
    u32 sound_bus = usound::default_bus;
};

} // namespace vs
