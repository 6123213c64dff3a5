/*
 * Moves the level's start-up parameters and its active state between archives and the level's
 * subsystems, handing each part to its owner. It also keeps the level's list of weapon items.
 */
#include "ai/squads/brain_group_storage.h"
#include "ai/cover/ucover.h"
#include "core/archive/u_archive.h"
#include "game/level/clevel.h"
#include "game/level/level_params.h"
#include "sound/sound_manager.h"

void clevel::load_level(u_archive& in)
{
    params->load_startup(in);
    // The covers come from the level folder, not from the archive: a
    // saved game's level data reloads them after the dynamic unload.
    ucover_manager->unload_dynamic();
    ucover_manager->on_load_level(folder().c_str());
}

void clevel::save_level(u_archive& out) const
{
    params->save_startup(*out.do_w_section(0, "startup", "section"));
}

// Reads the parts in the order save_level_active writes them: level, brain groups, sound, covers.
// They share one archive, so a new part belongs at the same place in both methods.
void clevel::load_level_active(u_archive& in, u16 version, int& input_state, u_vector<int>& bindings)
{
    ::load_level_active(in, version, input_state, bindings, *particles);
    group_storage().load_active(in, version);
    g_sound->level_load_active(in);
    ucover_manager->load_active(in, version);
}

void clevel::save_level_active(u_archive& out) const
{
    ::save_level_active(out, *particles);
    group_storage().save_active(out);
    g_sound->level_save_active(out);
    ucover_manager->save_active(out);
}

void igame_level::add_weapon_item(u_identifier_typed<1> id)
{
    // A known id is ignored, so the list holds each weapon item once.
    for (const u_identifier_typed<1>& known : weapon_item_ids)
        if (known == id)
            return;
    grown(weapon_item_ids.push_back(id), "level weapon items");
}
