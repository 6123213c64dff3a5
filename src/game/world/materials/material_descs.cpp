/*
 * Reads, writes and copies the effect and mark parts that the material descriptions share. Lists
 * longer than the fixed arrays are cut on loading, and the stored counts bound every later loop.
 * Loading an effect also creates its sound, so g_sound must exist before an effect with a sound
 * name is read.
 */
#include "game/world/materials/material_descs.h"

#include <algorithm>

#include "sound/sound_fields.h"
#include "sound/sound_manager.h"

namespace game_material {

void load_effect(effect_desc& out, u_archive& in)
{
    u_vector16<str_shared> names;
    in.do_r_str_array(0, "particles", names, 0);
    // Of six names the first four are kept.
    out.particle_count = u16(std::min<u32>(names.size(), effect_desc::max_particles));
    for (u16 i = 0; i < out.particle_count; ++i)
        out.particles[i] = names[i];
    // The name is stored apart from the sound, and save_effect writes it back from there.
    out.sound_name = archive_fields::r_reference(in, 0, "sounds", "sound");
    // Reset first, so an effect without a sound name ends up with an empty sound.
    out.sound = usound::sound();
    if (out.sound_name.size() != 0)
        g_sound->create(out.sound, out.sound_name);
}

void save_effect(const effect_desc& effect, u_archive& out)
{
    u_vector16<str_shared> names;
    for (u16 i = 0; i < effect.particle_count; ++i)
        (void)names.push_back(effect.particles[i]);
    out.do_w_str_array(0, "particles", "str_array16", names);
    out.w_str(0, "sounds", "sound", effect.sound_name);
}

void load_mark(mark_desc& out, u_archive& in)
{
    u_vector<u16> frames;
    in.r_debug_info_impl(0, "marks", "tex_frame, u_vector<u16>");
    in.r_u16_array(0, "marks", frames);
    // Ten frames in the file give a count of 8, which also limits the copy into the fixed array.
    out.mark_count = u16(std::min<u32>(frames.size(), mark_desc::max_marks));
    std::copy_n(frames.data(), out.mark_count, out.marks);
    out.marks_size = in.r_fp32(0, "marks_size");
    out.aligned = in.r_bool(0, "aligned");
}

void save_mark(const mark_desc& mark, u_archive& out)
{
    u_vector<u16> frames;
    if (frames.resize(mark.mark_count))
        std::copy_n(mark.marks, mark.mark_count, frames.data());
    out.w_u16_array(0, "marks", "tex_frame, u_vector<u16>", frames);
    out.w_fp32(0, "marks_size", "fp32", mark.marks_size);
    out.w_bool(0, "aligned", "bool", mark.aligned);
}

// Takes only the id and definition of the sound; its other state stays as newly constructed, so
// the copy does not share the source's playback.
effect_desc copy_effect(const effect_desc& effect)
{
    effect_desc copy;
    copy.sound.id = effect.sound.id;
    copy.sound.definition = effect.sound.definition;
    copy.sound_name = effect.sound_name;
    copy.particle_count = effect.particle_count;
    std::copy_n(effect.particles, effect.particle_count, copy.particles);
    return copy;
}

} // namespace game_material
