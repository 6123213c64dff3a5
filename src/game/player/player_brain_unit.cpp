/*
 * Feeds the player's vision settings into the brain's memory update and keeps track of the cover
 * nearest the player. Both cover getters first run a light update, which keeps the last answer
 * while the player stays near the last query point or the held cover. Otherwise it falls through
 * to a search, whose result is stored for later calls to compare against.
 */
#include "game/player/player_brain_unit.h"

#include <cmath>

#include "ai/cover/ucover.h"
#include "core/math/urandom.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

_vec3<float> position_of(const uobject& object)
{
    return {object.xform.c.x, object.xform.c.y, object.xform.c.z};
}

} // namespace

cplayer* player_brain_unit::object() const
{
    uobject* body = owner();
    return body ? body->dcast_cplayer() : nullptr;
}

bool player_brain_unit::need_auto_movement() const
{
    const cplayer* player = object();
    return player && player->auto_movement;
}

str_shared player_brain_unit::trans_action(const str_shared& name) const
{
    return cplayer::trans_action(name);
}

void player_brain_unit::update_mem(u32 step)
{
    const cplayer* player = object();
    const cplayer::static_params* record = player ? player->player_params() : nullptr;
    // The settings are copied in before the base step, so that step runs with the player's values;
    // without them it still runs.
    if (record && memory.complete()) {
        base_visual_memory_manager& visual = *memory.visual();
        for (vision_parameters& block : visual.params)
            block = record->player_vision;
        visual.state = 0;
    }
    ai_brain_unit::update_mem(step);
}

// Returns true even when nothing is tracked, leaving both outputs untouched, so the caller must
// check the cover itself.
bool player_brain_unit::tracked_cover(gtl::weak_ptr<ucover::cover>& cover, gtl::weak_ptr<ucover::cover>& combat)
{
    cover_update_light();
    if (m_tracked.get()) {
        cover = m_tracked;
        ucover_manager->find_corresponding_hcc(m_tracked, combat);
    }
    return true;
}

bool player_brain_unit::tracked_cover(gtl::weak_ptr<ucover::cover>& cover, const ucover::human_combat_cover*& record)
{
    cover_update_light();
    const ucover::cover* tracked = m_tracked.get();
    if (!tracked)
        return false;
    cover = m_tracked;
    // Cleared first because the lookup's result is ignored: true promises a cover, not a record.
    record = nullptr;
    (void)ucover_manager->find_corresponding_hcc(*tracked, record);
    return true;
}

void player_brain_unit::cover_update_light()
{
    if (const cplayer* player = object())
        cover_update_light(position_of(*player), valid_y_offset(), false);
}

bool player_brain_unit::within_tolerance(const _vec3<float>& a, const _vec3<float>& b, float radius)
{
    // The cover system's tolerance on each axis, the height's widened by
    // the radius.
    const float d = brute_force_delta;
    // With a delta of 0.5 and a radius of 1, a height difference of 1.4 passes but a sideways one
    // of 0.5 fails.
    return std::fabs(a.x - b.x) < d && std::fabs(a.z - b.z) < d && std::fabs(a.y - b.y) < d + radius;
}

void player_brain_unit::cover_update_light(const _vec3<float>& position, float radius, bool force)
{
    if (!force) {
        if (within_tolerance(position, m_query_position, radius))
            return;
        if (const ucover::cover* current = held_cover.get()) {
            const _vec3<float> at = {current->position.x, current->position.y, current->position.z};
            if (within_tolerance(position, at, radius)) {
                // The query point becomes the cover's position, not the player's, so later calls
                // near this cover stop at the first test.
                m_query_position = at;
                m_tracked = held_cover;
                return;
            }
        }
    }
    (void)cover_update_heavy(position, radius, force);
}

bool player_brain_unit::cover_update_heavy(const _vec3<float>& position, float radius, bool force)
{
    const cplayer* player = object();
    if (!player || !(player->is_alive() || player->is_dying()))
        return false;
    const u32 now = engine.timing().engine_time();
    // A forced search scales the radius and ignores the wait set by an earlier failure.
    if (force)
        radius *= y_offset_mul();
    else if (now < m_next_search)
        return false;
    gtl::weak_ptr<ucover::cover> found, combat;
    if (ucover_manager->find_nearest_hcc(position, cover_search_distance, radius, found, combat)) {
        m_query_position = position;
        m_tracked = found;
        return true;
    }
    // A failure keeps the old tracked cover and holds off unforced searches: at time 5000, a draw
    // of 2345 blocks them until 5345.
    m_next_search = now + urandom::game.draw() % 1000;
    return false;
}
