/*
 * Holds a level's settings and item list and moves them between archives and the running systems.
 * load() and save() only copy fields to and from the stand-alone record, and apply() then puts
 * those fields into effect. load_startup() reads and applies in one pass, while save_startup()
 * takes some values from the systems themselves, because they may have changed since loading. The
 * functions at the end write and read the level's share of a saved game, in matching order.
 */
#include "game/level/level_params.h"

#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/fs/package_registry.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "game/level/level_particles.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "sound/sound_manager.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"

namespace {

using object_ptr = gtl::intrusive_ptr<uobject>;

// The level's background music mix.
constexpr float music_fade_in = 0.5f;
constexpr float music_fade_out = 0.5f;
constexpr float music_volume = 0.25f;

void play_level_track(const str_shared& track)
{
    if (g_game && g_game->cameras)
        g_game->cameras->play_track(track, true, 0, gtl::weak_ptr<uobject>(), 0, -1);
}

// Needs the sound manager to exist; g_sound is used without a test, unlike g_game and
// g_environment.
void start_music(const str_shared& name)
{
    g_sound->background_music(name, music_fade_in, music_fade_out, music_volume);
}

// Leaves the link in its list: the caller erases or releases it afterwards. Nothing happens for a
// link without an object.
void destroy_item(u_link& item)
{
    const gtl::weak_ptr<uobject> object = item.object();
    if (object.get() && g_entities)
        g_entities->e_destroy(object, 0);
}

// A colour-cube change under way keeps running with the time it has left;
// otherwise the level's cube replaces the current one at once.
void restore_color_cube(const str_shared& level_cube)
{
    if (!g_environment)
        return;
    str_shared first, second;
    u32 end = 0;
    if (g_environment->color_cube_blend(first, second, end)) {
        const u32 now = engine.timing().engine_time();
        // The signed difference stays right when the u32 clock wraps. With end = 5000 and now =
        // 4400, 600 ms are left; with the two exchanged the difference is -600 and the result 0.
        const u32 left = s32(end - now) > 0 ? end - now : 0;
        // The first cube is set with time 0 so that the blend has its starting point again; the
        // second then takes the remaining time.
        g_environment->set_color_cube(first, 0);
        g_environment->set_color_cube(second, left);
        return;
    }
    g_environment->clear_color_cube();
    g_environment->set_color_cube(level_cube, 0);
}

void write_items(u_archive& out, u_vector<u_link>& items)
{
    // The array and row names must stay equal to those in read_items, or the saved items are not
    // found. Every item writes a row, an empty link too, so the row count matches the list.
    auto rows = out.w_array(0, "weapon_items_link", "rec_%04d", items.size());
    for (u_link& item : items) {
        item.try_link();
        (*rows->next())->w_entity_link(0, "items", "entity_link, uobject_link", item.id());
    }
}

void read_items(u_archive& in, u_vector<u_link>& items)
{
    // Released before the array is looked up, so a record without one leaves an empty list and not
    // the previous items.
    items.release();
    auto rows = in.r_array(0, "weapon_items_link", "rec_%04d");
    if (!rows)
        return;
    // The count comes from the archive, so it is checked before memory is reserved for it. A count
    // out of range skips only the reservation; the loop still reads row by row.
    if (rows->count() >= 1 && rows->count() <= u_vector<u_link>::max_count)
        grown(items.reserve(rows->count()), "level items");
    for (auto* row = rows->next(); *row; row = rows->next()) {
        const archive_link link = (*row)->r_entity_link(0, "items");
        // A bad row or a failed growth ends the reading and keeps the items read so far.
        if ((*row)->failed() || !grown(items.push_back(u_link(link.id)), "level items"))
            return;
    }
}

} // namespace

// ---- trade ----------------------------------------------------------------------

void trade_context::item_was_bought(u32 item)
{
    if (item == tracked_item)
        ++bought_count;
}

float trade_context::cost_coeficient(u32 item, float base)
{
    if (item != tracked_item)
        return 1.0f;
    // The price factor grows with each purchase of the tracked item: with a base of 1.5 it is 1
    // before the first purchase and 3.375 after three. Other items always get 1.
    return float(std::pow(double(base), double(bought_count)));
}

// ---- items ----------------------------------------------------------------------

void level_params::add_item(const gtl::weak_ptr<uobject>& object)
{
    const object_ptr living(object.get());
    // A reference without an object still takes a place in the list, as an empty link. The object
    // is hidden only after its link was stored, so a failed growth leaves it visible.
    if (!grown(items.push_back(living ? u_link(living.get()) : u_link()), "level items"))
        return;
    if (living)
        living->object_flags &= ~object_flag::visible;
}

void level_params::remove_item(u32 index)
{
    if (index >= items.size())
        return;
    // Destroyed before the erase, which drops the link that leads to the object and moves later
    // items down by one index.
    destroy_item(items[index]);
    items.erase(index);
}

void level_params::destroy_items()
{
    for (u_link& item : items)
        destroy_item(item);
    items.release();
}

bool level_params::item_available(u32 static_id)
{
    for (u_link& item : items) {
        // The strong reference keeps the object alive while its params are read. Items whose
        // object cannot be resolved or has no params are passed over.
        const object_ptr living(item.object().get());
        if (living && living->params && living->params->info.static_id == static_id)
            return true;
    }
    return false;
}

// The part of the startup record that changes in play: load_startup ends with it and save_startup
// writes it last. The stand-alone record holds the items but not the purchase count.
void level_params::load_active(u_archive& in)
{
    read_items(in, items);
    trade.bought_count = in.r_u8(0, "bought_filters_count");
}

void level_params::save_active(u_archive& out) const
{
    write_items(out, items);
    out.w_u8(0, "bought_filters_count", "u8", trade.bought_count);
}

// ---- the stand-alone record -------------------------------------------------------

void level_params::load(u_archive& in)
{
    read_items(in, items);
    environment = in.r_str(0, "environment");
    envmap = in.r_str(0, "envmap");
    envmap_factor = in.r_color_vec4f(0, "envmap_factor");
    track = in.r_str(0, "track");
    dao_base = in.r_fp32(0, "dao_base");
    view_distance = in.r_fp32(0, "view_distance");
    next_level = in.r_str(0, "next_level");
    back_music = in.r_str(0, "back_music");
    color_cube = in.r_str(0, "color_cube");
}

void level_params::save(u_archive& out) const
{
    write_items(out, items);
    out.w_str(0, "environment", "stringz", environment);
    out.w_str(0, "envmap", "stringz", envmap);
    out.w_color_vec4f(0, "envmap_factor", "color, vec4f", envmap_factor);
    out.w_str(0, "track", "stringz", track);
    out.w_fp32(0, "dao_base", "fp32", dao_base);
    out.w_fp32(0, "view_distance", "fp32", view_distance);
    out.w_str(0, "next_level", "stringz", next_level);
    out.w_str(0, "back_music", "stringz", back_music);
    out.w_str(0, "color_cube", "stringz", color_cube);
}

// ---- the "startup" record ------------------------------------------------------------

void level_params::load_startup(u_archive& level)
{
    const u_archive::ptr in = level.do_r_section(0, "startup");
    if (!in) {
        // Without the section nothing is read or applied, so both the fields and the running
        // systems stay as they were.
        rlog("!G level: the level data has no \"startup\" record; the level keeps its defaults");
        return;
    }
    if (g_environment)
        g_environment->load_dynamic(*in);
    track = archive_fields::r_reference(*in, 0, "track", "choose");
    play_level_track(track);
    envmap = archive_fields::r_reference(*in, 0, "envmap", "choose");
    envmap_factor = in->r_color_vec4f(0, "envmap_factor");
    g_render->set_envmap(envmap, envmap_factor);
    color_cube = archive_fields::r_reference(*in, 0, "color_cube", "choose");
    restore_color_cube(color_cube);
    dao_base = in->r_fp32(0, "dao_base");
    g_render->set_dao_base(dao_base);
    view_distance = in->r_fp32(0, "view_distance");
    r_view_distance = view_distance;
    next_level = archive_fields::r_reference(*in, 0, "next_level", "choose");
    back_music = archive_fields::r_reference(*in, 0, "back_music", "choose");
    start_music(back_music);
    load_active(*in);
}

// The fields go straight into `out`, so it has to be the "startup" section itself, where
// load_startup looks for them.
void level_params::save_startup(u_archive& out) const
{
    if (g_environment)
        g_environment->save_dynamic(out);
    out.w_str(0, "track", "choose", track);
    str_shared current_envmap;
    _vec4<float> current_factor;
    // The envmap, its factor, the view distance and the music are written as they are in force
    // now, so a change made during play is saved even though the fields still hold the loaded
    // values.
    g_render->get_envmap(current_envmap, current_factor);
    out.w_str(0, "envmap", "choose", current_envmap);
    out.w_color_vec4f(0, "envmap_factor", "color, vec4f", current_factor);
    out.w_str(0, "color_cube", "choose", color_cube);
    out.w_fp32(0, "dao_base", "fp32", dao_base);
    out.w_fp32(0, "view_distance", "fp32", r_view_distance);
    out.w_str(0, "next_level", "choose", next_level);
    out.w_str(0, "back_music", "choose", g_sound->background_music());
    save_active(out);
}

void level_params::apply()
{
    // An unknown environment, or no environment manager, is only logged; the remaining settings
    // are still applied.
    if (g_environment && g_environment->desc_exist(environment))
        g_environment->set_desc(environment, 0, true, serializable_callback());
    else
        rlog("!G can't find startup environment '%s'", environment.c_str());
    char path[1024];
    // A track named "intro" is looked for as content\anims\intro.lua and played only if that file
    // exists. load_startup plays its track without this test.
    sz_printf(path, sizeof(path), "content\\anims\\%s.lua", track.c_str());
    if (vfs::exists(path))
        play_level_track(track);
    g_render->set_envmap(envmap, envmap_factor);
    // Set at once, even over a blend under way, which restore_color_cube would have continued.
    if (g_environment)
        g_environment->set_color_cube(color_cube, 0);
    g_render->set_dao_base(dao_base);
    r_view_distance = view_distance;
    start_music(back_music);
}

// ---- input state -------------------------------------------------------------------------

void prepare_bindings(u_vector<int>& bindings)
{
    if (!g_input)
        return;
    u32 count = 0;
    const u32* actions = g_input->get_bindings(count);
    if (!actions)
        return;
    if (count <= 0xFFFF)
        grown(bindings.reserve(count), "held bindings");
    // The index is the key and the value its action, with 0 for an unbound key. If key 17 is bound
    // to action 1 and held, 1 is appended; two held keys with the same action append it twice.
    for (u32 key = 0; key < count; ++key)
        if (actions[key] != 0 && g_input->get_async_key_state(int(key)))
            if (!grown(bindings.push_back(int(actions[key])), "held bindings"))
                return;
}

void save_input_state(u_archive& out)
{
    // Without an input manager a state of 0 and an empty list are written, so load_input_state
    // finds both fields either way.
    out.w_s32(0, "state", "s32", g_input ? g_input->get_shift_state() : 0);
    u_vector<int> bindings;
    prepare_bindings(bindings);
    out.w_s32_array(0, "bindings", "s32_array", bindings);
}

// Hands the values back without applying them; acting on the state and the held actions is left to
// the caller.
void load_input_state(u_archive& in, u16, int& state, u_vector<int>& bindings)
{
    state = in.r_s32(0, "state");
    in.r_s32_array(0, "bindings", bindings);
}

// ---- the level's share of a saved game ----------------------------------------------------

void save_level_active(u_archive& out, const level_particles& particles)
{
    engine.timing().save_active(out);
    if (g_game)
        g_game->save_active(out);
    save_input_state(out);
    particles.save_long_particles(out);
}

void load_level_active(u_archive& in, u16 version, int& input_state, u_vector<int>& bindings,
                       level_particles& particles)
{
    // Read in the order save_level_active writes: timing, game, input state, particles. A block
    // added to one function belongs at the same place in the other.
    engine.timing().load_active(in, version);
    if (g_game)
        g_game->load_active(in, version);
    load_input_state(in, version, input_state, bindings);
    particles.load_long_particles(in);
}
