#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/save_content.h"

igame* g_game = nullptr;
ienvironment* g_environment = nullptr;
igame_level* g_level = nullptr;

void igame::push_pending_wi(save_content_wi* item, int)
{
    item->save(false);
}

namespace {
// Stands in until the game installs its colour-animation library.
coloranim_library no_coloranims;
} // namespace

coloranim_library* canim_lib = &no_coloranims;
