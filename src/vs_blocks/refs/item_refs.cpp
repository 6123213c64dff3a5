#include "vs_blocks/refs/item_refs.h"

#include "core/log/log.h"
#include "game/throwables/kulemet.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

namespace {

entity::object_ref object_of(uobject* found)
{
    return found ? entity::object_ref(found) : entity::object_ref();
}

// The level has run its start-up frames and the game is played alone:
// only then is a missing player a fault of the script.
bool absence_is_reported()
{
    return g_level && g_level->load_state() >= s32(igame_level::start_frame) && engine.network_mode == 0;
}

} // namespace

// ---- the player's items ----

cplayer* players_entities::named_player() const
{
    // One resolution when "player" names someone: the count is asked only
    // when the first target is empty, to tell an output reaching no object
    // (the level's player stands in) from one whose object is gone.
    uobject* named = target_ref::get_target(player, 0, 0, 0).get();
    if (!named && g_level && target_ref::get_targets_count(player, 0) == 0)
        named = g_level->player();
    if (!named || !named->is_alive())
        return nullptr;
    return named->dcast_cplayer();
}

entity::object_ref players_entities::get_target_entity(pin_input*) const
{
    cplayer* owner = named_player();
    if (!owner) {
        report_absent();
        return {};
    }
    m_absent_told = false;
    return object_of(item_of(*owner));
}

void players_entities::report_absent() const
{
    if (m_absent_told || !absence_is_reported())
        return;
    m_absent_told = true;
    log_absent();
}

uobject* entity_players_hands::item_of(cplayer& owner) const
{
    return owner.linked(cplayer::hands);
}

void entity_players_hands::log_absent() const
{
    rlog("!G [%u] entity_players_hands: player is absent", engine.frame());
}

uobject* entity_players_knife::item_of(cplayer& owner) const
{
    return owner.linked(cplayer::knife);
}

void entity_players_knife::log_absent() const
{
    rlog("!G entity_players_knife: player is absent");
}

uobject* entity_players_torch::item_of(cplayer& owner) const
{
    return owner.linked(cplayer::torch);
}

void entity_players_torch::log_absent() const
{
    rlog("!G entity_players_torch: player is absent");
}

uobject* entity_players_heap::item_of(cplayer& owner) const
{
    return owner.linked(cplayer::heap);
}

void entity_players_heap::log_absent() const
{
    rlog("!G entity_players_heap: player is absent");
}

uobject* entity_players_timer::item_of(cplayer& owner) const
{
    return owner.wrist_timer();
}

void entity_players_timer::log_absent() const
{
    rlog("!G [%u] entity_players_timer: player is absent", engine.frame());
}

// ---- a character's weapon ----

entity::object_ref entity_active_weapon::get_target_entity(pin_input*) const
{
    const object_ref first = target_ref::get_target(npc, 0, 0, 0);
    uobject* holder = first.get();
    if (!holder || !holder->dcast_base_npc())
        return {};
    uobject* weapon = holder->activated_weapon();
    return weapon && weapon->dcast_weapon() ? object_of(weapon) : object_ref();
}

// ---- mounted guns ----

entity::object_ref entity_kulemet::get_target_entity(pin_input*) const
{
    const object_ref owner = self();
    uobject* found = owner.get();
    cplayer* user = found ? found->dcast_cplayer() : nullptr;
    kulemet* gun = user ? user->station_kulemet(true) : nullptr;
    return gun ? object_of(gun) : object_ref();
}

entity::object_ref entity_kulemet_hands::get_target_entity(pin_input*) const
{
    const object_ref owner = self();
    uobject* found = owner.get();
    kulemet* gun = found ? found->dcast_kulemet() : nullptr;
    return gun ? object_of(gun->hands.get()) : object_ref();
}

} // namespace vs
