// What a body hears: the level hands it each sound event within its reach
// (game/level/level_sound_events.cpp) on the game frame; the body decides
// whether the sound is one it can hear and hands it to its brain.

#include "objects/base/base_npc.h"

#include "game/cgame/cgame.h"
#include "objects/base/object_sounds.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace {

// The maker of a sound as a body hears it: the first NPC body up the
// parents of the object that made it (a held weapon's shot is its
// holder's); null once the walk leaves the living objects.
uobject* sound_maker(uobject* object)
{
    while (object && !object->dcast_base_npc())
        object = object->parent.get();
    return object;
}

// The sound of a game made before the last quick load: its parity bit
// differs from the engine's.
bool from_an_older_load(const sound_game_data& data)
{
    return ((data.packed & sound_game_data::quick_load_parity) != 0) != engine.quick_load_parity;
}

} // namespace

void base_npc::sound_receiver_event(const usound::event& event, float power, float distance)
{
    (void)distance;
    const sound_game_data* data =
        event.data ? static_cast<const sound_game_data*>(event.data->game_data()) : nullptr;
    if (!data || (object_flags & object_flag::scheduler_disabled) != 0 || from_an_older_load(*data))
        return;
    if (!(health > 0) || !m_brain || !m_brain->hears())
        return;
    uobject* source = sound_maker(data->object.get());
    if (source == this)
        return;
    cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    const u32 id = data->ai_type();
    const u32 feel2real = game ? game->sound_feel2real(id) : 0;
    const u32 type = game ? game->sound_event_type(id) : 0;
    const bool alive_source = source && source->is_alive();
    _vec3<float> position = data->position;
    if (event.use_listener_sector != 0) {
        // The sound follows its maker: it is heard where the maker is now.
        if (!alive_source)
            return;
        position = {source->xform.c.x, source->xform.c.y, source->xform.c.z};
    }
    const _vec3<float>* real = (data->packed & sound_game_data::has_direction) != 0 ? &data->direction : nullptr;
    m_brain->on_sound(alive_source ? source : nullptr, real, position, feel2real, event.time, type, power);
    m_brain->uprise_priority_ai(0);
    scheduler_rtp_enable("on_sound");
}
