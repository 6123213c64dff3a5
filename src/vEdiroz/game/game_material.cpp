/*
 * Holds the one library pointer that install() swaps, without deleting the old library, and
 * instance() dereferences.
 */
#include "vEdiroz/game/game_material.h"

namespace game_material {
namespace {

library s_default;
library* s_installed = &s_default;

} // namespace

const str_shared& library::default_material_name()
{
    static const str_shared name("default_object");
    return name;
}

library& instance()
{
    return *s_installed;
}

void install(library* installed)
{
    // Null falls back to s_default, so instance() never dereferences null.
    s_installed = installed ? installed : &s_default;
}

} // namespace game_material
