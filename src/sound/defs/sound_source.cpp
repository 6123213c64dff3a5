/*
 * Works out a source's short name and its loudness from the name and flags it holds.
 */
#include "sound/defs/sound_source.h"

#include "sound/defs/source_type.h"

#include <cstring>

const char* sound_source::dbg_short_name() const
{
    const char* whole = m_name.c_str();
    const char* last = std::strrchr(whole, '\\');
    return last ? last + 1 : whole;
}

u32 sound_source::loudness_spl(const source_type* preset) const
{
    // Bits 2 to 9 hold the loudness: flags of 0x190 give 100.
    const u32 own = (m_flags >> 2) & 0xFF;
    return own != 255 || !preset ? own : preset->spl();
}
