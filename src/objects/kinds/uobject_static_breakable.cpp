/*
 * Gives a static prop health, a death and an extra record of scripts. The record, common_vs,
 * exists while a list in it has entries: loading goes through adopt_vss, which creates it on
 * demand, and free_empty_common_vs drops it, so every user must accept a null pointer. Death swaps
 * in the die model with a form built from the old form's parameters, or queues the prop for
 * destruction. The load and save methods must keep their fields in the same order.
 */
#include "objects/kinds/uobject_static_breakable.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "network/net_core.h"
#include "objects/base/object_scripts.h"
#include "objects/vs/named_vs.h"
#include "uRender/models/model_fields.h"
#include "vEdiroz/game/igame.h"

uobject_static_breakable::~uobject_static_breakable()
{
    // A prop dropped without unloading (a failed load) still owns the graphs
    // of its lists.
    release_common_vs();
}

// True on a network client. Without a network object the answer is false, so a local game decides
// deaths itself.
bool uobject_static_breakable::death_decided_elsewhere()
{
    return unet && unet->is_client();
}

// ---- level data and state ------------------------------------------------------------

void uobject_static_breakable::load_dynamic(u_archive& in, u16 version)
{
    health = in.r_fp32(0, "health");
    uobject_static::load_dynamic(in, version);
    die_model = r_model_(in, 0, "die_model");
    // The die model's form is prepared just for a prop that has a form now. Without one, die reads
    // default parameters, for which create_cform builds nothing.
    if (die_model && cform)
        g_nx_cform_creator->cache_static_cform(die_model);
    die_sound = archive_fields::r_reference(in, 0, "die_sound", "choose");
    die_sound_type = in.r_u8(0, "die_sound_type");
    die_particles = archive_fields::r_reference(in, 0, "die_particles", "particles, str_shared");
    die_particles_ignore_rotation = in.r_bool(0, "die_particles_ignore_rotation");
    block_ai_los(in.r_bool(0, "block_ai_los"));
    vs_callback_list commons;
    load_vss(in, commons, this, "commons_vs");
    adopt_vss(commons, &common_vss::commons);
}

void uobject_static_breakable::save_dynamic(u_archive& out)
{
    out.w_fp32(0, "health", "fp32", health);
    uobject_static::save_dynamic(out);
    w_model_(out, 0, "die_model", "ref_model", die_model);
    out.w_str(0, "die_sound", "choose", die_sound);
    out.w_u8(0, "die_sound_type", "u8", u8(die_sound_type));
    out.w_str(0, "die_particles", "particles, str_shared", die_particles);
    out.w_bool(0, "die_particles_ignore_rotation", "bool", die_particles_ignore_rotation);
    out.w_bool(0, "block_ai_los", "bool", query_flags() & query_flag::block_ai_los);
    // An empty list stands in for a missing record, so the field is written either way and the
    // load finds it.
    const vs_callback_list none;
    save_vss(out, common_vs ? common_vs->commons : none, "commons_vs", "Common VS");
}

void uobject_static_breakable::load_active(u_archive& in, u16 version)
{
    uobject::load_active(in, version);
    vs_callback_list removed;
    load_vss(in, removed, this, "removed_vs");
    adopt_vss(removed, &common_vss::removed);
}

void uobject_static_breakable::save_active(u_archive& out)
{
    uobject::save_active(out);
    const vs_callback_list none;
    save_vss(out, common_vs ? common_vs->removed : none, "removed_vs", nullptr);
}

// Moves the graphs, not just the entries: the source list gives up each graph that found a place
// in the record. An empty list returns early so that no empty record is created.
void uobject_static_breakable::adopt_vss(vs_callback_list& list, vs_callback_list common_vss::*into)
{
    if (list.empty())
        return;
    if (!common_vs)
        common_vs = new common_vss;
    // A list that cannot grow drops the entry, whose graph goes with it.
    for (named_vs& entry : list)
        if ((common_vs->*into).push_back(entry))
            entry.graph = nullptr;
    // Adopted entries have a null graph by now, so this destroys just the graphs that found no
    // room. Without the nulling, the record would point at destroyed graphs.
    clear_vss(list, 0);
}

// ---- common scripts --------------------------------------------------------------------

void uobject_static_breakable::on_add_common_vs(u32, u32)
{
    if (!common_vs)
        common_vs = new common_vss;
    (void)common_vs->commons.push_back(named_vs{});
}

void uobject_static_breakable::on_remove_common_vs(u32 index, u32)
{
    if (!common_vs || index >= common_vs->commons.size())
        return;
    common_vs->commons.erase(index);
    free_empty_common_vs();
}

// Callers must not use common_vs after this without checking it again, since the record may be
// gone.
void uobject_static_breakable::free_empty_common_vs()
{
    if (common_vs && common_vs->commons.empty() && common_vs->removed.empty()) {
        delete common_vs;
        common_vs = nullptr;
    }
}

void uobject_static_breakable::update_xform(u32 time, _matrix& out)
{
    uobject::update_xform(time, out);
    // During a parallel update the lists are left alone, and the clearing waits for a later update
    // outside it. The null check also protects the dereference below.
    if (sched_parallel_update.load(std::memory_order_relaxed) || !common_vs)
        return;
    clear_vss(common_vs->removed, 1);
    free_empty_common_vs();
}

void uobject_static_breakable::enum_vs(vs_callback_list& list) const
{
    uobject::enum_vs(list);
    if (!common_vs)
        return;
    for (const vs_callback_list* part : {&common_vs->commons, &common_vs->removed})
        for (const named_vs& entry : *part)
            (void)list.push_back(entry);
}

void uobject_static_breakable::clear_vs_vs()
{
    uobject::clear_vs_vs();
    release_common_vs();
}

void uobject_static_breakable::release_common_vs()
{
    if (!common_vs)
        return;
    // Both lists must be emptied first, because free_empty_common_vs keeps a record that still has
    // entries in either.
    clear_vss(common_vs->removed, 0);
    clear_vss(common_vs->commons, 0);
    free_empty_common_vs();
}

// ---- hits and death --------------------------------------------------------------------

void uobject_static_breakable::vs_hit(const vs::iaction_hit* action)
{
    scripted_hit(action);
}

bool uobject_static_breakable::die(const hit_info& h)
{
    // Any value of 0 or less makes is_alive false, and save_dynamic stores this one, so a broken
    // prop loads as dead.
    health = -1.0f;
    type_flags.fetch_and(u16(~query_flag::transient), std::memory_order_relaxed);
    if (die_sound.size())
        play_free_sound(die_sound, die_sound_type, "uobject_static_breakable::die");
    if (die_particles.size())
        play_free_particles(die_particles, str_shared(), m43f_identity, 0, die_particles_ignore_rotation);
    if (die_model) {
        // The parameters live in the form, so they must be read before delete_cform; afterwards
        // cform_params would return the defaults and the broken prop would lose its collision.
        const form_params params = cform_params();
        delete_cform();
        model = die_model;
        create_cform(params);
        // delete_cform has switched collision off, so it is switched on again here if the die
        // model got a form.
        collidable(cform != nullptr);
        update_once();
    } else if (g_game) {
        // The lock covers the push to the game's shared list. The prop is queued rather than
        // destroyed here, as uobject::die below still works on it.
        threading::scoped_lock<threading::spin_lock> hold(g_game->destroy_lock);
        if (!g_game->destroy_list.push_back(object_ref(this)))
            rlog("! breakable '%s' cannot be queued for destruction", name().c_str());
    } else if (g_entities) {
        // No game to hand the remains to: the registry destroys them.
        g_entities->e_destroy(object_ref(this), 0);
    }
    return uobject::die(h);
}
