#pragma once
// usound::event: a sound that game objects may hear (a footstep, a shot, a
// voice), as the sound system reports it to the level; sound_receiver: the
// hearing of an object, which the level hands the event to with its
// loudness and distance at the object.
//
// The sound system gathers events while sounds play and hands them over once
// per game frame (sound_manager::update_end_sync); the level turns each into
// notices for the objects that can hear it (game/level/level_sound_events.h).

#include "core/math/vector.h"
#include "core/types.h"
#include "sound/sound.h"

namespace usound {

struct event {
    static constexpr u16 no_sector = 0xFFFF;

    // The sound's user data: its game data record carries the sound type in
    // the low 15 bits of its packed word. An event without it is ignored.
    user_data_ref data;
    // The segment the sound comes from; p0 equal to p1 for a point sound.
    _vec3<float> p0 = {0, 0, 0};
    _vec3<float> p1 = {0, 0, 0};
    // When the event is due, in engine milliseconds.
    u32 time = 0;
    // The sector of the source in the sound system's sector graph.
    u16 sector = no_sector;
    // Use the listener's sector instead of `sector`.
    u8 use_listener_sector = 0;
};

} // namespace usound

// The hearing of an object (the NPC body's); its spatial part answers it
// through dcast_sound_receiver.
class sound_receiver {
public:
    virtual ~sound_receiver() = default;
    // loudness 0 to 1, distance in metres (straight or through sectors).
    virtual void sound_receiver_event(const usound::event& event, float loudness, float distance) = 0;
};
