#pragma once
// The sound events that reach the level's objects: the pending events, the
// events and end callbacks the sound system hands over each frame, and the
// notices for the objects' receivers, with their locks. The level object
// holds one (igame_level::sound_events).

struct level_sound_events {};
