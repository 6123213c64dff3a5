#pragma once
// The demo hall's librarian "demo_librarian" ("LIBRARIAN", id 1120) on the
// demo monster's model, standing at the hall's far corner (+x, +z), away
// from the ziruvers' pack, the dark and the watchmen, facing -z. It is in
// a squad of its own ("demo_librarian", its memory kept), so that its
// senses run; it has no friend type until tools/demo_combat makes it
// hostile for its staring contest. Its brain takes the monster brain's
// gait values and the librarian's look and aggression times
// (game_data/monster_writer.h, librarian_brain_level_fields): short idle
// displays, so that the contest escalates within a few seconds.
//
// Tools code: plain values in, bytes out.

#include "formats/content_writers.h"
#include "game_data/monster_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_librarian_id = 1120;
inline constexpr const char* demo_librarian_name = "demo_librarian";
inline constexpr const char* demo_librarian_squad = "demo_librarian";
inline constexpr float demo_librarian_position[3] = {8, 0, 17};
inline constexpr u8 demo_librarian_neutral = 0;

// The demo's times: displays of 1 to 1.5 s, a contest the player cannot
// win within the demo (60 to 70 s), 2 s of aggression once he looks away.
librarian_brain_level_fields demo_librarian_brain();
// Its placement with the brain's level data `brain` (the fuzz seeds give
// it damaged values).
entity_fields demo_librarian_entity(const librarian_brain_level_fields& brain = demo_librarian_brain());
// The "LIBRARIAN" record under static-data id 0.
void add_demo_librarian_static_data(chunk_file& config);

} // namespace vfx
