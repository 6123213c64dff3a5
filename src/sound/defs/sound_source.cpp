#include "sound/defs/sound_source.h"

#include <cstring>

const char* sound_source::dbg_short_name() const
{
    const char* whole = m_name.c_str();
    const char* last = std::strrchr(whole, '\\');
    return last ? last + 1 : whole;
}
