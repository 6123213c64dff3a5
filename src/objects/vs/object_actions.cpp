/*
 * Puts an action's target on the game's deferred destroy list and signals the action's end only
 * once the entry is in.
 */
#include "objects/vs/object_actions.h"

#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/igame.h"

namespace vs {

bool queue_destroy(const gtl::weak_ptr<uobject>& object, const block& by)
{
    if (!g_game)
        return false;
    bool queued = false;
    {
        threading::scoped_lock<threading::spin_lock> hold(g_game->destroy_lock);
        queued = g_game->destroy_list.push_back(object);
    }
    if (!queued)
        rlog("! script [%s]: the destroy list cannot grow, target kept", by.dbg_script());
    return queued;
}

void action_destroy::execute(const gtl::weak_ptr<uobject>& object)
{
    if (!object.get() || !g_game)
        return;
    // With three targets on_end may run three times, but finish_sig lets finish fire once per
    // activation.
    if (queue_destroy(object, *this))
        on_end();
}

} // namespace vs
