/*
 * Runs a hand-held lighter and its view model: motion tags and left-hand calls light or put out
 * the flame, while the device's states run beside it. start_wick and stop_wick keep the burning
 * flag in the item and pass the change to the view model if there is one, so a later view model
 * can be lit from the flag. Each update hands the player's way direction to the view model, whose
 * wick part aims and draws the flame. Records load the inherited fields first and save in the same
 * order.
 */
#include "game/items/left_hand/lighter.h"

#include "animation/motion/time_tag.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_sounds.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"

// ---- the view model ----------------------------------------------------------------------------

void lighter_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version)
{
    device_hud_item::static_params::load(in, model, version);
    wick.load(in, model);
    device_no_hud = r_anim_str(in, 0, "device_no_hud", model);
}

void lighter_hud_item::static_params::save(u_archive& out) const
{
    device_hud_item::static_params::save(out);
    wick.save(out);
    out.w_str(0, "device_no_hud", "animation_str", device_no_hud);
}

void lighter_hud_item::on_load_static_data()
{
    // The base class has a params pointer of its own, hidden by this class's; it is set first so
    // that the base's load finds this record.
    device_hud_item::params = params;
    device_hud_item::on_load_static_data();
    lighters_wick::on_load_static_data();
}

void lighter_hud_item::init()
{
    chud_item::init();
    // A missing record or motion gives -1, tested while still signed: as a u32 it would become a
    // huge index.
    const int seq = params ? find_seq(params->device_no_hud) : -1;
    if (seq >= 0)
        cur_seq(u32(seq), serializable_callback(), 1.0f, false, false, -1.0f);
}

void lighter_hud_item::hud_render(hud_renderstate& state)
{
    device_hud_item::hud_render(state);
    lighters_wick::hud_render(state);
}

// ---- the record --------------------------------------------------------------------------------

void lighter::static_params::load(u_archive& in, u16 version)
{
    device::static_params::load(in, version);
    // The motions are looked up in hud_model, an inherited field, so the device's load has to come
    // first.
    chud_item_container::load_motions(device_no_hud, in.r_str(0, "device_no_hud"), hud_model);
    start_wick = in.r_str(0, "start_wick");
    stop_wick = in.r_str(0, "stop_wick");
    no_hud_idle = in.r_str(0, "no_hud_idle");
    snd_on = r_sound(in, 0, "snd_on");
    snd_off = r_sound(in, 0, "snd_off");
}

void lighter::static_params::save(u_archive& out) const
{
    device::static_params::save(out);
    out.w_str(0, "device_no_hud", "stringz", device_no_hud.name);
    out.w_str(0, "start_wick", "stringz", start_wick);
    out.w_str(0, "stop_wick", "stringz", stop_wick);
    out.w_str(0, "no_hud_idle", "stringz", no_hud_idle);
    out.w_str(0, "snd_on", "sound", snd_on.name());
    out.w_str(0, "snd_off", "sound", snd_off.name());
}

// ---- the flame ---------------------------------------------------------------------------------

bool lighter::activated() const { return current_state() == state_no_hud_idle || current_state() == state_drop_prepared; }

cplayer* lighter::owning_player() const
{
    uobject* holder = parent.get();
    return holder ? holder->dcast_cplayer() : nullptr;
}

void lighter::flame_sound(usound::sound& sound) const
{
    // An unfinished playback is left alone, so lighting twice in quick succession does not stack
    // the sound; a finished one's handle is dropped before the next start.
    if (sound.feedback && !sound.feedback->finished())
        return;
    sound.feedback.reset();
    if (!g_sound || sound.definition.expired())
        return;
    g_sound->play(sound, obj_play_params(object_ref(parent.get()), 0, 0, 0.0f));
}

void lighter::start_wick()
{
    cplayer* player = owning_player();
    if (!player)
        return;
    player->notify_milestone(1);
    // Set even when there is no view model: on_hud_item_init reads it to light the next one shown.
    m_lit = true;
    if (lighter_hud_item* view = lighter_hud())
        view->start_wick_particles();
    if (const static_params* record = lighter_params())
        flame_sound(record->snd_on);
    rlog("lighter %s: the flame is lit", name().c_str());
}

void lighter::stop_wick()
{
    cplayer* player = owning_player();
    if (!player)
        return;
    player->notify_milestone(0);
    m_lit = false;
    if (lighter_hud_item* view = lighter_hud())
        view->stop_wick_particles();
    if (const static_params* record = lighter_params())
        flame_sound(record->snd_off);
    rlog("lighter %s: the flame is out", name().c_str());
}

// ---- the left hand and the device --------------------------------------------------------------

void lighter::no_hud_deactivate()
{
    const static_params* record = lighter_params();
    if (record && !record->disable_hud_anim && record->device_no_hud.count != 0)
        (void)hud_anim_play(hud_visible(), record->device_no_hud, true, -1);
}

void lighter::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    // Without a view model the tag is dropped here and does not reach the device either.
    if (!device_hud())
        return;
    const static_params* record = lighter_params();
    // An empty tag name skips the comparisons, so it cannot match a name the record left empty,
    // and goes on to the device.
    if (record && tag.name.size() != 0) {
        if (tag.name == record->start_wick)
            return start_wick();
        if (tag.name == record->stop_wick)
            return stop_wick();
        if (tag.name == record->no_hud_idle)
            return;
    }
    device::on_event(tag, time, late);
}

void lighter::do_state_switch(u8 state, int flag)
{
    // The device switches first, so the owner hears of the milestone when the new state is already
    // set up.
    device::do_state_switch(state, flag);
    if (state == state_deactivated)
        if (cplayer* player = owning_player())
            player->notify_milestone(0);
}

void lighter::update_state(u32 dt)
{
    device::update_state(dt);
    // Every view model a lighter's manager lends is a lighter_hud_item.
    lighter_hud_item* view = static_cast<lighter_hud_item*>(hud_item());
    if (!view)
        return;
    // Cleared first, so that a lighter without an owning player does not steer its flame by an
    // earlier update's direction.
    view->way_valid = false;
    // The holder as the flame's start knows it: a carried item's holding
    // inventory may be unset while the player holds it as its child.
    if (cplayer* player = owning_player()) {
        _vec3<float> way = {0, 0, 0};
        view->way_valid = player->get_way_direction(way);
        view->way_dir = {way.x, way.y, way.z, 0};
    }
}

void left_hand_attach(device& item, bool on)
{
    if (chud_item* view = item.create_hud_item(0)) {
        // A hidden item withdraws the request even when `on` is true.
        view->attach_requested = on && !item.is_hidden();
        view->attach_locator = item.item_params().attach_hud_loc;
    }
}

void lighter::on_hud_item_init()
{
    chud_item_container::on_hud_item_init();
    left_hand_attach(*this, true);
    // The flag outlives the view models: one newly shown takes the flame over from it here.
    if (lighter_hud_item* view = m_lit ? lighter_hud() : nullptr)
        view->start_wick_particles();
}

void lighter::on_hud_item_deinit()
{
    chud_item_container::on_hud_item_deinit();
    left_hand_attach(*this, false);
}
