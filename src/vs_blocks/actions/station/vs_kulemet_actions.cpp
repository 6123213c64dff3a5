/*
 * Lets a script graph run a mounted gun as a station, reload it, aim it at targets or make it
 * shoot once. Guns behind target references are looked up afresh at each use, and objects that are
 * gone or are no guns are passed over. In the mode block signals travel the other way, from the
 * gun through station_signal to an output pin.
 */
#include "vs_blocks/actions/station/vs_kulemet_actions.h"

#include <iterator>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/throwables/kulemet.h"
#include "objects/base/uobject.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

void log_damaged_kulemet(const block& item)
{
    rlog("!G script [%s]: damaged kulemet block, defaults kept", item.dbg_script());
}

// Null both for an object that has gone and for one that is no gun, so callers need a single test.
kulemet* gun_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found ? found->dcast_kulemet() : nullptr;
}

// A block's bool property: the read value, or `keep` with a line when the
// data is damaged.
bool read_flag(u_archive& in, const char* key, bool keep, const block& item)
{
    const bool read = in.r_bool(0, key);
    if (!in.failed())
        return read;
    log_damaged_kulemet(item);
    return keep;
}

} // namespace

// ---- kulemet_mode ----

void kulemet_mode::enumerate_input_pins(input_enumerator each)
{
    station_mode::enumerate_input_pins(each);
    each(reload_in, "reload");
    each(detach_on_in, "+ detach");
    each(detach_off_in, "- detach");
}

void kulemet_mode::enumerate_output_pins(output_enumerator each)
{
    station_mode::enumerate_output_pins(each);
    each(fire_start_out, "fire_start");
    each(fire_end_out, "fire_end");
    each(on_shot_out, "on_shot");
    each(no_ammo_out, "no_ammo");
    each(overheat_out, "overheat");
    each(empty_click_out, "empty_click");
    each(cooled_down_out, "cooled_down");
    each(cannot_fire_out, "cannot_fire");
}

void kulemet_mode::unlink()
{
    // Must come before the base unlink, which clears the reference registered() reads. The
    // vs_control test leaves alone a gun manned under another block.
    if (station* gun = registered(); gun && gun->in_use() && gun->vs_control == this)
        gun->vs_station_mode(this, false);
    station_mode::unlink();
}

void kulemet_mode::reload()
{
    const int count = target_ref::get_targets_count(target, 0);
    for (int i = 0; i < count; ++i)
        if (kulemet* gun = gun_of(target_ref::get_target(target, u32(i), 0, 0)))
            gun->reload();
}

void kulemet_mode::station_signal(signal_t signal)
{
    // Indexed by the signal's number, so the order must match the signal values: 2 goes to
    // on_shot_out. The u32 cast makes a negative number huge, and everything from 8 up goes to
    // station_mode.
    pin_output* const outputs[] = {&fire_start_out, &fire_end_out,    &on_shot_out,     &no_ammo_out,
                                   &overheat_out,   &empty_click_out, &cooled_down_out, &cannot_fire_out};
    if (u32(signal) < std::size(outputs))
        outputs[signal]->signal();
    else
        station_mode::station_signal(signal);
}

// ---- kulemet_lock_target ----

void kulemet_lock_target::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(kulemet_out, "kulemet");
}

template <class Call>
void kulemet_lock_target::each_gun(Call call) const
{
    const int count = target_ref::get_targets_count(kulemet_out, 0);
    for (int i = 0; i < count; ++i)
        if (kulemet* gun = gun_of(target_ref::get_target(kulemet_out, u32(i), 0, 0)))
            call(*gun);
}

void kulemet_lock_target::execute(const gtl::weak_ptr<uobject>& object)
{
    // A target that has gone starts no lock, yet on_end() still runs for it.
    if (object.get())
        each_gun([&](kulemet& gun) { gun.vs_lock_on_target(open_fire, object); });
    on_end();
}

void kulemet_lock_target::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    (void)object;
    // Releases every gun behind the output, whichever target is being detached.
    each_gun([](kulemet& gun) { gun.vs_no_target(); });
}

void kulemet_lock_target::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    open_fire = read_flag(in, "open_fire", open_fire, *this);
}

void kulemet_lock_target::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "open_fire", "bool", open_fire);
}

// ---- kulemet_one_shot ----

void kulemet_one_shot::execute(const gtl::weak_ptr<uobject>& object)
{
    // Signals the pin directly rather than through on_end(), so two guns that shoot give two
    // signals; a result of 0 gives none.
    if (kulemet* gun = gun_of(object); gun && gun->vs_one_shot(0, 0) != 0)
        finish.signal();
}

} // namespace vs
