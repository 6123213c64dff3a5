/*
 * Changes what the player sees or hears when a block fires: the environment, its cube map, a sound
 * layer, an object's model or texture preset, and the priority of textures. Most of the work is
 * done at once by the renderer, the environment or the object. The environment blend and the
 * texture request instead leave a callback in a queue, and their unlink takes it out again before
 * the base is unlinked. Loaders read into locals and assign them after the failure check.
 */
#include "vs_blocks/actions/world/vs_look_actions.h"

#include <cstring>
#include <string>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/world/level_environment.h"
#include "objects/base/uobject.h"
#include "uRender/front/server.h"
#include "uRender/front/texture.h"
#include "uRender/models/model.h"
#include "uRender/models/model_names.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/game/igame.h"

namespace vs {

namespace {

void log_damaged(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged %s, defaults kept", item.dbg_script(), what);
}

// "action:on_end" of the block: the environment queues it on the timer
// queue for the blend's end.
serializable_callback end_of(block& item)
{
    // Built anew on each call from the same block and target; unlink relies on this to name the
    // callback that the activation queued.
    return serializable_callback(&item, serializable_callback::mark_block, &action_end_target);
}

// Folds the letters A to Z and leaves other bytes as they are: "Zone_A1" becomes "zone_a1".
str_shared lower_case(const str_shared& text)
{
    std::string lower(text.c_str());
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return str_shared(lower.c_str());
}

} // namespace

// ---- action_change_environment ----

void action_change_environment::on_activate()
{
    base_action::on_activate();
    // An environment name that does not exist ends the activation here, without on_end.
    if (!g_environment || !g_environment->desc_exist(env_name))
        return;
    // Either path reports the end in one way only: the immediate change passes an empty callback
    // and calls on_end itself, while a blend leaves that to the queued callback.
    if (immediate(blend_time)) {
        g_environment->set_desc(env_name, 0, true, serializable_callback());
        on_end();
        return;
    }
    g_environment->set_desc(env_name, blend_time, false, end_of(*this));
}

void action_change_environment::unlink()
{
    // A blend may still be running. Left in the queue, its callback would reach the block after it
    // had been unlinked.
    engine.timing().queue().remove(end_of(*this));
    base_action::unlink();
}

void action_change_environment::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    const str_shared name = archive_fields::r_reference(in, 0, "env_name", "choose");
    const float seconds = in.r_fp32(0, "blend_time");
    if (in.failed()) {
        log_damaged(*this, "environment change");
        return;
    }
    env_name = name;
    blend_time = seconds;
}

void action_change_environment::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    out.w_str(0, "env_name", "choose", env_name);
    out.w_fp32(0, "blend_time", "fp32", blend_time);
}

// ---- action_change_envmap ----

void action_change_envmap::do_activate()
{
    // Without a renderer the activation does nothing.
    if (g_render)
        g_render->set_envmap(cubemap, factor);
}

void action_change_envmap::load_dynamic(u_archive& in, u16 version)
{
    simple_action::load_dynamic(in, version);
    const str_shared name = archive_fields::r_reference(in, 0, "cubemap", "choose");
    const _vec4<float> read = in.r_color_vec4f(0, "factor");
    if (in.failed()) {
        log_damaged(*this, "cube map change");
        return;
    }
    cubemap = name;
    factor = read;
}

void action_change_envmap::save_dynamic(u_archive& out) const
{
    simple_action::save_dynamic(out);
    out.w_str(0, "cubemap", "choose", cubemap);
    out.w_color_vec4f(0, "factor", "color, vec4f", factor);
}

// ---- action_change_env_layer ----

void action_change_env_layer::do_activate()
{
    // The sound zones may not exist, in which case the change is dropped and not kept for later.
    if (level_environment::g_sound_zones)
        level_environment::g_sound_zones->change_layer(zone, layer);
}

void action_change_env_layer::load_dynamic(u_archive& in, u16 version)
{
    simple_action::load_dynamic(in, version);
    const str_shared read_zone = in.r_str(0, "zone");
    const str_shared read_layer = in.r_str(0, "layer");
    if (in.failed()) {
        log_damaged(*this, "sound layer change");
        return;
    }
    // Lower case is applied on loading, so change_layer receives folded names and a later save
    // writes them back that way.
    zone = lower_case(read_zone);
    layer = lower_case(read_layer);
}

void action_change_env_layer::save_dynamic(u_archive& out) const
{
    simple_action::save_dynamic(out);
    out.w_str(0, "zone", "stringz", zone);
    out.w_str(0, "layer", "stringz", layer);
}

// ---- action_apply_texture_preset ----

void action_apply_texture_preset::swap_modifier(uobject& object, const char* modifier) const
{
    // Splits the current model name into three parts and replaces the last, so applying another
    // preset does not pile up modifiers. The old modifier is read just to be dropped. The caller
    // must have checked that the object has a model.
    char base[model_name_item], preset[model_name_item], old_modifier[model_name_item];
    sz_split_model_name(object.model->name().c_str(), base, preset, old_modifier);
    object.swap_model(sz_build_model_name(base, preset, modifier));
}

void action_apply_texture_preset::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    // An empty preset is refused because swapping it in would strip the modifier, which is the
    // work of execute_detach. These early returns do not call on_end.
    if (!found || !found->model || tex_preset.size() == 0)
        return;
    swap_modifier(*found, tex_preset.c_str());
    on_end();
}

void action_apply_texture_preset::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found || !found->model)
        return;
    // The empty modifier leaves base and preset alone. The name from before execute is not
    // remembered, so a modifier the object already had does not come back.
    swap_modifier(*found, "");
    on_end();
}

void action_apply_texture_preset::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared read = archive_fields::r_reference(in, 0, "tex_preset", "choose");
    if (in.failed()) {
        log_damaged(*this, "texture preset");
        return;
    }
    tex_preset = read;
}

void action_apply_texture_preset::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "tex_preset", "choose", tex_preset);
}

// ---- action_swap_model ----

action_swap_model::action_swap_model() = default;
action_swap_model::action_swap_model(const action_swap_model& other) = default;
action_swap_model::~action_swap_model() = default;

void action_swap_model::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    // Needs both the block's own model and one on the target; otherwise the object is left alone
    // and on_end is not called.
    if (!model || !found || !found->model)
        return;
    // Just the name is handed over; the block keeps its own model pointer for the next target.
    found->swap_model(model->name());
    on_end();
}

void action_swap_model::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared name = archive_fields::r_reference(in, 0, "model", "ref_model");
    if (in.failed()) {
        log_damaged(*this, "model swap");
        return;
    }
    // The model is made while loading, not in link. It is null without a renderer or a name, and
    // execute then does nothing.
    model = g_render && name.size() ? g_render->model_create(name, nullptr, 1) : nullptr;
}

void action_swap_model::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    // The block keeps no separate copy of the name, so a null model is saved as an empty one.
    out.w_str(0, "model", "Model", model ? model->name() : str_shared::empty);
}

// ---- action_texture_prestream ----

bool action_texture_prestream::split_names(const char* joined, u32 limit, u_vector16<str_shared>& out)
{
    // Starts from an empty list, so names already in out do not count towards the limit.
    out.clear();
    u32 count = 0;
    for (const char* item = joined; *item;) {
        const char* end = std::strchr(item, ',');
        const size_t length = end ? size_t(end - item) : std::strlen(item);
        // Empty items are passed over: "a,,b," gives "a" and "b".
        if (length > 0) {
            // Tested only when a further name turns up, so a list of exactly limit names logs
            // nothing. With a limit of 2, "a,b,c" keeps "a" and "b" and still counts as success.
            if (count == limit) {
                rlog("! script texture prestream: more than %u textures, the rest are left out", limit);
                return true;
            }
            // A failed push_back is the one case that returns false; the loader then treats the
            // list as damaged.
            if (!out.push_back(str_shared(std::string(item, length).c_str())))
                return false;
            ++count;
        }
        // The extra 1 steps over the comma. The last item has none, and adding it there would jump
        // past the terminator that ends the loop.
        item += end ? length + 1 : length;
    }
    return true;
}

// The queue may still hold this block's callback, which must not outlive it even if unlink was not
// called.
action_texture_prestream::~action_texture_prestream() { withdraw_serial(); }

void action_texture_prestream::withdraw_serial()
{
    if (g_game)
        g_game->serial_callbacks.remove(activation_callback());
}

void action_texture_prestream::do_activate()
{
    // Only queues the activation; no texture is touched here. Without a game object the request is
    // dropped.
    if (g_game)
        g_game->serial_callbacks.add(activation_callback());
}

void action_texture_prestream::on_activate()
{
    base_action::on_activate();
    // A name that yields no texture is skipped. The pointer is local to each round, so the block
    // itself holds on to none of the textures.
    for (const str_shared& name : textures) {
        urender::texture_ptr texture;
        urender::create_as_file(texture, name.c_str());
        if (texture)
            texture->force_priority(1.0f);
    }
    // Comes once after the whole list, also when the list is empty or some names gave nothing.
    on_end();
}

void action_texture_prestream::unlink()
{
    withdraw_serial();
    base_action::unlink();
}

void action_texture_prestream::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    const str_shared joined = archive_fields::r_reference(in, 0, "textures", "choose_array, str_shared");
    u_vector16<str_shared> read;
    // The failure test comes first, so split_names never works on a string from a failed read. It
    // fills a local list, and the block's own is replaced only as a whole.
    if (in.failed() || !split_names(joined.c_str(), max_textures, read)) {
        log_damaged(*this, "texture list");
        return;
    }
    textures = std::move(read);
}

void action_texture_prestream::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    std::string joined;
    for (const str_shared& name : textures) {
        // Puts commas between names and none at the ends: "a" and "b" give "a,b", which
        // split_names takes apart again. Names cut off by the limit on loading are absent from the
        // saved text.
        if (!joined.empty())
            joined += ',';
        joined += name.c_str();
    }
    out.w_str(0, "textures", "choose_array, str_shared", str_shared(joined.c_str()));
}

} // namespace vs
