/*
 * Carries out script actions that attach objects to others, to the HUD or to shared scripts, undo
 * such attachments, clear an entity's user and let the player skip a cut scene. Most work follows
 * one path: execute checks the weak target, makes the change and calls on_end. The HUD and cut
 * scene blocks leave traces outside themselves, so both unlink and their destructors take those
 * down. All cut scene blocks share one input receiver, which points to a single block at a time.
 */
#include "vs_blocks/motion/vs_attach_actions.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/hud/chudmanager.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/effects/uobject_effect.h"
#include "objects/kinds/centity.h"
#include "objects/vs/entity_link_field.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// The game actions that skip a cut scene outside gamepad mode ("use",
// "rui" of the game's action table).
constexpr int action_use = 35;
constexpr int action_rui = 67;

} // namespace

// ---- owner -------------------------------------------------------------------------

void action_attach_base::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(owner, "owner");
}

// A live target from the "owner" pin wins; the link from the level data serves only when the pin
// yields no object. The result may still be empty, so callers test it.
gtl::weak_ptr<uobject> action_attach_base::find_owner() const
{
    gtl::weak_ptr<uobject> found = target_ref::get_target(owner, 0, 0, 0);
    if (found.get())
        return found;
    return owner_link.object();
}

void action_attach_base::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u_link stored = read_entity_link(in, "owner");
    if (in.failed()) {
        rlog("!G script [%s]: damaged attach block, defaults kept", dbg_script());
        return;
    }
    owner_link = stored;
}

void action_attach_base::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    write_entity_link(out, "owner", owner_link);
}

// ---- attach and detach -------------------------------------------------------------

void action_attach::execute(const gtl::weak_ptr<uobject>& object)
{
    // A missing owner or target skips the attach but still reaches on_end. With auto_offset set, a
    // null pointer goes to attach in place of the stored offset.
    const gtl::weak_ptr<uobject> holder = find_owner();
    if (holder.get() && object.get())
        attach(object, holder, bone, auto_offset ? nullptr : &offset);
    on_end();
}

void action_attach::load_dynamic(u_archive& in, u16 version)
{
    // The base takes the owner link as soon as its own part reads well. Damage found further on
    // leaves bone, offset and auto_offset as they were, but the owner link just read stays.
    action_attach_base::load_dynamic(in, version);
    if (in.failed())
        return;
    const str_shared stored_bone = archive_fields::r_reference(in, 0, "bone", "locator_str");
    const _matrix stored_offset = in.r_pose(0, "offset");
    const bool stored_auto = in.r_bool(0, "auto_offset");
    if (in.failed()) {
        rlog("!G script [%s]: damaged attach block, defaults kept", dbg_script());
        return;
    }
    bone = stored_bone;
    // The block holds the offset in the 43T form while the archive holds a full matrix;
    // save_dynamic converts it back with from_43T.
    offset = matrix4::to_43T(stored_offset);
    auto_offset = stored_auto;
}

void action_attach::save_dynamic(u_archive& out) const
{
    action_attach_base::save_dynamic(out);
    out.w_str(0, "bone", "locator_str", bone);
    out.w_pose(0, "offset", "pose, matrix", matrix4::from_43T(offset));
    out.w_bool(0, "auto_offset", "bool", auto_offset);
}

void action_detach::execute(const gtl::weak_ptr<uobject>& object)
{
    // The owner only has to exist: the target leaves whatever holds it.
    if (find_owner().get() && object.get())
        detach(object);
    on_end();
}

// ---- detach all --------------------------------------------------------------------

void action_detach_all::execute(const gtl::weak_ptr<uobject>& object)
{
    if (const uobject* found = object.get())
        detach_children(*found, 0);
    on_end();
}

// Depth 0 stands for the target's own children. Each child is detached before its children are
// visited, and the depth limit ends the recursion even if the links between objects formed a loop.
void action_detach_all::detach_children(const uobject& parent, u32 depth) const
{
    if (depth >= deepest)
        return;
    // The detaches are queued, so the list stays as it is during the walk.
    const u32 count = parent.children.size();
    // The first bound leaves out entries added during the walk; the second keeps the index valid
    // should the list get shorter.
    for (u32 i = 0; i < count && i < parent.children.size(); ++i) {
        // A copy of the weak pointer, so the child stays reachable through it without relying on
        // the list entry.
        const gtl::weak_ptr<uobject> child = parent.children[i];
        const uobject* found = child.get();
        if (!found)
            continue;
        detach(child);
        if (recursively)
            detach_children(*found, depth + 1);
    }
}

void action_detach_all::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const bool stored = in.r_bool(0, "recursively");
    if (in.failed()) {
        rlog("!G script [%s]: damaged detach all, defaults kept", dbg_script());
        return;
    }
    recursively = stored;
}

void action_detach_all::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "recursively", "bool", recursively);
}

// ---- the HUD -------------------------------------------------------------------------

action_HUD_attach::~action_HUD_attach()
{
    take_down();
}

void action_HUD_attach::execute(const gtl::weak_ptr<uobject>& object)
{
    // The block passes itself as the owner of the HUD item, which is the key take_down later uses
    // to find it. Without a HUD the action still ends.
    if (chudmanager* hud = game_hud(); hud && object.get())
        (void)hud->attach(object, attp, offset, this);
    on_end();
}

void action_HUD_attach::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (chudmanager* hud = game_hud())
        (void)hud->detach(object);
}

void action_HUD_attach::unlink()
{
    // Goes before the base's unlink, so the HUD items are dropped while the block is still linked.
    take_down();
    action::unlink();
}

// Looks items up by this block rather than by target, so it needs no record of what execute
// attached.
void action_HUD_attach::take_down() const
{
    if (chudmanager* hud = game_hud())
        hud->hud_items().detach_owned(this);
}

void action_HUD_attach::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared stored_point = in.r_str(0, "attp");
    const _matrix stored_offset = in.r_pose(0, "offset");
    if (in.failed()) {
        rlog("!G script [%s]: damaged HUD attach, defaults kept", dbg_script());
        return;
    }
    attp = stored_point;
    offset = matrix4::to_43T(stored_offset);
}

void action_HUD_attach::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "attp", "stringz", attp);
    out.w_pose(0, "offset", "pose, matrix", matrix4::from_43T(offset));
}

// ---- the user of an entity ---------------------------------------------------------

void action_clear_user::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    // The lock is held for the rest of the method, so the user is cleared under it. An object that
    // is no centity is left alone.
    gtl::intrusive_base::owner_lock hold(*found);
    if (centity* entity = found->dcast_centity())
        entity->user = {};
}

// ---- shared scripts ----------------------------------------------------------------

void action_attach_vs::execute(const gtl::weak_ptr<uobject>& object)
{
    // The target must be an effect object and both strings must be filled. Any other case returns
    // early, so on_end is called only after an attach was requested.
    uobject* found = object.get();
    if (!found || name.size() == 0 || vs.size() == 0)
        return;
    uobject_effect* effect = found->dcast_uobject_effect();
    if (!effect)
        return;
    effect->attach_common_vs(name, vs);
    on_end();
}

void action_attach_vs::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    // Passes parent() along with the two strings; the attach in execute passes the strings alone.
    if (uobject_effect* effect = found->dcast_uobject_effect())
        effect->detach_common_vs(name, vs, parent());
}

void action_attach_vs::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared stored_name = in.r_str(0, "name");
    const str_shared stored_vs = in.r_str(0, "vs");
    if (in.failed()) {
        rlog("!G script [%s]: damaged attach vs, defaults kept", dbg_script());
        return;
    }
    name = stored_name;
    // With a game running, the stored reference goes through the game's resolver, and the result
    // is what save_dynamic writes later; without one the text is kept as read.
    vs = g_game ? g_game->r_vs_ref_impl(0, stored_vs, nullptr) : stored_vs;
    // Touches the script only when both strings are filled, the same condition execute sets for
    // attaching.
    if (name.size() > 0 && vs.size() > 0)
        core::touch_ref(vs.c_str());
}

void action_attach_vs::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "name", "stringz", name);
    out.w_str(0, "vs", "stringz", vs);
}

// ---- cut scenes ---------------------------------------------------------------------

skip_cutscene_receiver skip_cutscene_receiver_instance;

// In gamepad mode only the key code counts and the action is ignored; otherwise only the action
// counts.
bool skip_cutscene_receiver::skip_key(int action, int key)
{
    // The pad's A by its own code: a swapped circle and cross do not move it.
    if (g_input && g_input->gamepad_mode())
        return key == int(uinput::key_pad_a);
    return action == action_use || action == action_rui;
}

// The block pointer is cleared even without an input system, so later key presses have no block to
// call.
void skip_cutscene_receiver::release()
{
    if (g_input)
        g_input->release(this);
    block = nullptr;
}

void skip_cutscene_receiver::r_on_key_press(int action, int key, int shift_state, int resent)
{
    (void)shift_state, (void)resent;
    if (!skip_key(action, key))
        return;
    // Copied first because release clears block. Other keys return above and leave the capture in
    // place.
    action_cut_scene* held = block;
    release();
    if (held)
        held->on_skip();
}

action_cut_scene::~action_cut_scene()
{
    let_go();
}

void action_cut_scene::enumerate_input_pins(input_enumerator each)
{
    base_action::enumerate_input_pins(each);
    each(activate_input, "activate input");
    each(deactivate_input, "deactivate input");
}

void action_cut_scene::enumerate_output_pins(output_enumerator each)
{
    each(skipped, "skipped");
}

void action_cut_scene::on_deactivate()
{
    skip_cutscene_receiver_instance.release();
}

void action_cut_scene::on_activate_input()
{
    skip_cutscene_receiver& receiver = skip_cutscene_receiver_instance;
    // A block activated while another holds the receiver takes it over: the capture stays single
    // and a skip then reaches only the newer block.
    receiver.block = this;
    // Captured once: a second capture would leave the receiver on the
    // stack after the release.
    if (g_input && !g_input->captured(&receiver))
        g_input->capture(&receiver, 0);
}

void action_cut_scene::on_deactivate_input()
{
    skip_cutscene_receiver_instance.release();
}

void action_cut_scene::on_skip()
{
    // Input is released before "skipped" fires. In the other order, a cut scene started by that
    // signal would lose the receiver it had just taken.
    on_deactivate();
    skipped.signal();
}

void action_cut_scene::unlink()
{
    let_go();
    base_action::unlink();
}

void action_cut_scene::let_go()
{
    // The frame callbacks bind a plain pointer to this block, so one left in the list could be
    // called after the block is gone.
    if (g_game) {
        g_game->frame_callbacks.remove(activate_input_callback());
        g_game->frame_callbacks.remove(deactivate_input_callback());
    }
    // The receiver is shared, so it is released only when this block holds it; destroying an idle
    // cut scene block leaves another's capture alone.
    if (skip_cutscene_receiver_instance.block == this)
        skip_cutscene_receiver_instance.release();
}

// Built anew on each call, so the method, object and mark bound here must match those of the
// registered callback for let_go to remove it. The const_cast lets a const method bind a member
// that changes state.
serializable_callback action_cut_scene::activate_input_callback() const
{
    return serializable_callback::bind<&action_cut_scene::on_activate_input>(const_cast<action_cut_scene*>(this),
                                                                           serializable_callback::mark_block);
}

serializable_callback action_cut_scene::deactivate_input_callback() const
{
    return serializable_callback::bind<&action_cut_scene::on_deactivate_input>(
        const_cast<action_cut_scene*>(this), serializable_callback::mark_block);
}

} // namespace vs
