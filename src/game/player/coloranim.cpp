/*
 * Writes an animation reference as its name alone, empty for null.
 */
#include "game/player/coloranim.h"

void w_color_anim(archive_stream& ar, u64 key, const char* name, const char* type, const coloranim* animation)
{
    ar.w_str(key, name, type, animation ? animation->name : str_shared());
}
