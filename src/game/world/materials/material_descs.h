#pragma once
// Reading, writing and copying the effect and mark descriptions that every
// record of the material file is made of (game_material_desc.h holds the
// records). An effect: "particles" (u16 count of names, the first four
// kept), "sounds" (the sound's name). A mark: "marks" (u16 count of atlas
// frames, the first eight kept), "marks_size", "aligned".
//
// Same threading as the archive: one thread per archive.

#include "core/archive/u_archive.h"
#include "game/world/materials/game_material_desc.h"

namespace game_material {

void load_effect(effect_desc& out, u_archive& in);
void save_effect(const effect_desc& effect, u_archive& out);
void load_mark(mark_desc& out, u_archive& in);
void save_mark(const mark_desc& mark, u_archive& out);
// A copy that shares the sound's definition, not a playing sound.
effect_desc copy_effect(const effect_desc& effect);

} // namespace game_material
