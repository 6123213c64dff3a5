/*
 * Changes textures, the colour cube and water, with two kinds of timing. Blocks built on
 * deferred_block do not act when an input fires: the input adds a callback to the game's frame
 * list, and the handler that on_call_slot selects does the work and signals the finish. The colour
 * cube and water blocks work straight from on_activate or execute, though a water move can leave
 * its end in the engine's timer queue. Pending callbacks of both sorts are withdrawn on unlink and
 * on destruction, so they do not outlive the block.
 */
#include "vs_blocks/actions/world/vs_surface_actions.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/level/level_params.h"
#include "game/world/waterzone.h"
#include "objects/vs/vs_base_action.h"
#include "uRender/front/server.h"
#include "uRender/front/texture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// Null when there is no game, no HUD or a HUD of another kind, so callers need one test.
chudmanager* hud_manager()
{
    return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
}

void set_color_cube(const str_shared& name, u32 blend_ms)
{
    if (g_environment)
        g_environment->set_color_cube(name, blend_ms);
}

} // namespace

// ---- deferred_block ----

deferred_block::~deferred_block()
{
    withdraw_queued();
}

// Adding and removing both build their callback here, so what is withdrawn matches what was
// queued; a slot other than activate maps to deactivate.
serializable_callback deferred_block::step(call_slot slot)
{
    return serializable_callback(this, serializable_callback::mark_block,
                                 slot == call_slot::activate ? &base_action_activate_target
                                                             : &base_action_deactivate_target);
}

void deferred_block::withdraw_queued()
{
    // The list belongs to the game: without one there is nothing to withdraw from, which also
    // covers a block destroyed after the game is gone.
    if (!g_game)
        return;
    g_game->frame_callbacks.remove(step(call_slot::activate));
    g_game->frame_callbacks.remove(step(call_slot::deactivate));
}

void deferred_block::activate_input()
{
    if (g_game)
        g_game->frame_callbacks.add(step(call_slot::activate));
}

void deferred_block::deactivate_input()
{
    if (g_game)
        g_game->frame_callbacks.add(step(call_slot::deactivate));
}

void deferred_block::unlink()
{
    withdraw_queued();
    block::unlink();
}

void deferred_block::on_call_slot(call_slot slot)
{
    if (slot == call_slot::activate)
        on_activate();
    else if (slot == call_slot::deactivate)
        on_deactivate();
    else if (slot == call_slot::end)
        on_end();
}

void deferred_block::on_end() const
{
    // The flag lets the finish fire once until something clears it. It is set before the signal,
    // so a call to on_end from within the signal returns here instead of recursing.
    if (finish_sig)
        return;
    finish_sig = true;
    finish.signal();
}

// ---- action_object_texture_change ----

void action_object_texture_change::on_activate()
{
    deferred_block::on_activate();
    // The change is made in the texture object got by the old name, by copying the replacement's
    // surface into it; references held elsewhere to that object stay as they are. Without a
    // renderer the block still finishes.
    if (g_render) {
        urender::texture_ptr shown, replacement;
        urender::create_as_file(shown, old_texture_name.c_str());
        urender::create_as_file(replacement, texture_name.c_str());
        if (shown)
            shown->copy_surface(replacement.get());
    }
    on_end();
}

void action_object_texture_change::load_dynamic(u_archive& in, u16 version)
{
    deferred_block::load_dynamic(in, version);
    const str_shared name = archive_fields::r_reference(in, 0, "texture_name", "texture");
    const str_shared old_name = archive_fields::r_reference(in, 0, "old_texture_name", "texture");
    if (in.failed()) {
        rlog("!G script [%s]: damaged texture change, defaults kept", dbg_script());
        return;
    }
    texture_name = name;
    old_texture_name = old_name;
}

void action_object_texture_change::save_dynamic(u_archive& out) const
{
    deferred_block::save_dynamic(out);
    out.w_str(0, "texture_name", "texture", texture_name);
    out.w_str(0, "old_texture_name", "texture", old_texture_name);
}

// ---- action_screen_texture_change ----

void action_screen_texture_change::enumerate_input_pins(input_enumerator each)
{
    // This is the whole list, without the base's: "deactivate" is offered because it takes the
    // screen texture off again.
    each(activate, "activate");
    each(deactivate, "deactivate");
}

void action_screen_texture_change::on_activate()
{
    deferred_block::on_activate();
    if (chudmanager* hud = hud_manager())
        hud->vs_screen_tex_change(background, scr_texture_name);
    on_end();
}

void action_screen_texture_change::on_deactivate()
{
    if (chudmanager* hud = hud_manager())
        hud->vs_screen_tex_deactivate(background);
    on_end();
}

void action_screen_texture_change::load_dynamic(u_archive& in, u16 version)
{
    deferred_block::load_dynamic(in, version);
    const bool read_background = in.r_bool(0, "background");
    const str_shared name = archive_fields::r_reference(in, 0, "scr_texture_name", "texture");
    if (in.failed()) {
        rlog("!G script [%s]: damaged screen texture, defaults kept", dbg_script());
        return;
    }
    background = read_background;
    scr_texture_name = name;
}

void action_screen_texture_change::save_dynamic(u_archive& out) const
{
    deferred_block::save_dynamic(out);
    out.w_bool(0, "background", "bool", background);
    out.w_str(0, "scr_texture_name", "texture", scr_texture_name);
}

// ---- action_play_cc ----

str_shared action_play_cc::level_cube()
{
    // Read from the level on each call, so a reset gives the level's present cube; with no level
    // or no parameters the name is "default".
    if (g_level && g_level->params)
        return g_level->params->color_cube;
    return str_shared("default");
}

// The level's cube is taken at construction and stays this block's default even if the level's
// value changes later.
action_play_cc::action_play_cc() : action(true), color_cube(level_cube()) {}

void action_play_cc::on_activate()
{
    // base_action is named directly, going past any handler of action. With `reset` set, the
    // stored cube and blend time are both ignored and the level's cube is set with a blend of 0.
    base_action::on_activate();
    if (reset)
        set_color_cube(level_cube(), 0);
    else
        set_color_cube(color_cube, stored_span_ms(blend_time));
}

void action_play_cc::on_deactivate()
{
    base_action::on_deactivate();
    set_color_cube(level_cube(), 0);
}

void action_play_cc::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared name = archive_fields::r_reference(in, 0, "color_cube", "choose");
    const u32 read_time = in.r_u32(0, "blend_time");
    const bool read_reset = in.r_bool(0, "reset");
    if (in.failed()) {
        rlog("!G script [%s]: damaged colour cube, defaults kept", dbg_script());
        return;
    }
    color_cube = name;
    blend_time = read_time;
    reset = read_reset;
}

void action_play_cc::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "color_cube", "choose", color_cube);
    out.w_u32(0, "blend_time", "u32", blend_time);
    out.w_bool(0, "reset", "bool", reset);
}

// ---- action_water_move ----

void action_water_move::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    waterzone* water = found ? found->dcast_waterzone() : nullptr;
    // A target that is not water neither moves nor finishes the block.
    if (!water)
        return;
    // The converted time serves both the move and the end, so they cover the same span. For a span
    // of 500 at engine time 12000 the end is queued for 12500; a span of 0 ends now and queues
    // nothing.
    const u32 time = stored_span_ms(move_time);
    water->move(offset, time);
    if (time == 0) {
        on_end();
        return;
    }
    timer_queue& queue = engine.timing().queue();
    queue.add(end_callback(), engine.timing().engine_time() + time);
}

action_water_move::~action_water_move()
{
    withdraw_ends();
}

void action_water_move::withdraw_ends() const
{
    engine.timing().queue().remove(end_callback());
}

void action_water_move::unlink()
{
    withdraw_ends();
    action::unlink();
}

void action_water_move::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const _vec3<float> read_offset = in.r_vec3f(0, "offset");
    const u32 read_time = in.r_u32(0, "move_time");
    if (in.failed()) {
        rlog("!G script [%s]: damaged water move, defaults kept", dbg_script());
        return;
    }
    offset = read_offset;
    move_time = read_time;
}

void action_water_move::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_vec3f(0, "offset", "vec3f", offset);
    out.w_u32(0, "move_time", "u32", move_time);
}

// ---- action_water_blend ----

void action_water_blend::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(source, "source");
    each(dest, "dest");
}

gtl::weak_ptr<uobject> action_water_blend::first_of(const pin_output& pin) const
{
    return target_ref::get_target(pin, 0, 0, 0);
}

void action_water_blend::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    waterzone* water = found ? found->dcast_waterzone() : nullptr;
    const gtl::weak_ptr<uobject> from = first_of(source), to = first_of(dest);
    uobject* from_object = from.get();
    uobject* to_object = to.get();
    // All three objects must be water zones before anything starts; if one is missing or of
    // another kind, the target is left untouched and gives no finish.
    if (!water || !from_object || !to_object || !from_object->dcast_waterzone() || !to_object->dcast_waterzone())
        return;
    water->blend_begin(from, to, stored_span_ms(blend_time));
    // Signalled as soon as the blend has been started, without waiting for the blend time to pass.
    on_end();
}

void action_water_blend::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u32 read_time = in.r_u32(0, "blend_time");
    if (in.failed()) {
        rlog("!G script [%s]: damaged water blend, defaults kept", dbg_script());
        return;
    }
    blend_time = read_time;
}

void action_water_blend::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u32(0, "blend_time", "u32", blend_time);
}

} // namespace vs
