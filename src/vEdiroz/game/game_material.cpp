#include "vEdiroz/game/game_material.h"

namespace game_material {
namespace {

library s_default;
library* s_installed = &s_default;

} // namespace

library& instance()
{
    return *s_installed;
}

void install(library* installed)
{
    s_installed = installed ? installed : &s_default;
}

} // namespace game_material
