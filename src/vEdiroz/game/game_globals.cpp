#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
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

str_shared igame::r_vs_ref_impl(u64, const str_shared& name, vs::core* graph)
{
    if (name.size() == 0 || !graph)
        return name;
    return graph->load_ref(name.c_str()) ? name : str_shared();
}
