#include "core/archive/u_archive.h"
#include "game/level/clevel.h"

void clevel::load_level(u_archive& in)
{
    params.load_startup(in);
}

void clevel::save_level(u_archive& out) const
{
    params.save_startup(*out.do_w_section(0, "startup", "section"));
}

void clevel::load_level_active(u_archive& in, u16 version, int& input_state, u_vector<int>& bindings)
{
    ::load_level_active(in, version, input_state, bindings, particles);
}

void clevel::save_level_active(u_archive& out) const
{
    ::save_level_active(out, particles);
}

void igame_level::add_weapon_item(u_identifier_typed<1> id)
{
    for (const u_identifier_typed<1>& known : weapon_item_ids)
        if (known == id)
            return;
    grown(weapon_item_ids.push_back(id), "level weapon items");
}
