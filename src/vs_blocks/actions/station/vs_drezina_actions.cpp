/*
 * Turns block activations into calls on handcars: execute and execute_detach resolve a weak
 * reference to a drezina and hand it the block or the block's data. The start, accel and go-to
 * blocks note the handcars they reached, and unlink and the destructors walk that list to take the
 * block back; the walk empties it, so a destructor that follows unlink has nothing left to do.
 * Results come back through output pins, signalled directly or by callbacks bound to the block.
 * The load methods read their own fields into locals and commit them only after the failure check.
 */
#include "vs_blocks/actions/station/vs_drezina_actions.h"

#include <cmath>
#include <iterator>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "animation/manager/skeleton_manager.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/world/drezina.h"
#include "game/world/drezina_hand.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

void log_damaged_trolley(const block& item)
{
    rlog("!G script [%s]: damaged trolley block, defaults kept", item.dbg_script());
}

drezina* handcar_of(const gtl::weak_ptr<uobject>& object)
{
    // Null both for an object that is gone and for a living one that is no handcar; callers treat
    // the two alike.
    uobject* found = object.get();
    return found ? found->dcast_drezina() : nullptr;
}

// The numbers of a record, read in order; false (none kept) when damaged.
template <u32 N>
bool read_trolley_numbers(u_archive& in, const char* const (&keys)[N], float (&out)[N])
{
    // N is deduced from both arrays, so a buffer whose size differs from the key list does not
    // compile. Failure is tested once after the loop, so on false the buffer's contents must not
    // be used.
    for (u32 i = 0; i < N; ++i)
        out[i] = in.r_fp32(0, keys[i]);
    return !in.failed();
}

template <u32 N>
void write_trolley_numbers(u_archive& out, const char* const (&keys)[N], const float (&values)[N])
{
    // The braced lists passed by the callers must have as many values as there are keys, or N
    // cannot be deduced; their order is not checked.
    for (u32 i = 0; i < N; ++i)
        out.w_fp32(0, keys[i], "fp32", values[i]);
}

// Script numbers that are no number count as 0.
float finite_number(float value) { return std::isfinite(value) ? value : 0.0f; }

// A range whose low end lies above its high end becomes the high end alone.
void order_speed_range(float& low, float high, const block& item)
{
    // Written as a negation so that equal ends and a NaN on either side leave the range alone.
    // With low 5 and high 3 both become 3; low 2 and high 3 stay.
    if (!(low > high))
        return;
    // Logged before the assignment, while low still holds the rejected value.
    rlog("!G script [%s]: speed_min %g above speed_max %g, speed_max taken for both", item.dbg_script(),
         double(low), double(high));
    low = high;
}

} // namespace

// ---- the handcars a block reached ----

void drezina_reached::note(const gtl::weak_ptr<uobject>& object)
{
    // One entry per handcar, however often the block is activated, so release calls back once for
    // each. An entry whose object has died yields null and cannot match the living handcar being
    // added.
    for (const gtl::weak_ptr<uobject>& each : m_cars)
        if (each.get() == object.get())
            return;
    // Without room the handcar keeps the block until it lets it go itself.
    (void)m_cars.push_back(object);
}

// The body is in this .cpp, so only code in this file can instantiate it.
template <class Each>
void drezina_reached::release(Each each)
{
    // The callback runs while m_cars is being walked, so it must not lead to note() on the same
    // list. Entries whose object has died are skipped.
    for (const gtl::weak_ptr<uobject>& held : m_cars)
        if (drezina* car = handcar_of(held))
            each(*car);
    m_cars.release();
}

// ---- drezina_start_drezina ----

namespace {
// The order ties three places together: the reads, the indices in load_dynamic (read[2] is
// "slope_threshold") and the value list in save_dynamic. Moving a key means changing the other two
// as well.
const char* const start_keys[] = {"speed", "initial_offset", "slope_threshold", "slope_min_time", "slope_cooldown"};
}

drezina_start_drezina::~drezina_start_drezina()
{
    // Done in the destructor's body, where m_reached and the base parts still exist and can be
    // used by forget_block.
    m_reached.release([this](drezina& car) { car.forget_block(*this); });
}

void drezina_start_drezina::unlink()
{
    // Handcars drop the block before the base unlinks it. An unlink uses forget_block like the
    // destructor, not the vs_stop_drezina of a deactivation.
    m_reached.release([this](drezina& car) { car.forget_block(*this); });
    action::unlink();
}

void drezina_start_drezina::execute(const gtl::weak_ptr<uobject>& object)
{
    if (drezina* car = handcar_of(object)) {
        car->vs_start_drezina(*this);
        // Noted only once the handcar has been given the block, so the list holds no object that
        // was not a handcar.
        m_reached.note(object);
    }
    // Also reached when the object is gone or is no handcar, so "finish" does not hang on the
    // target.
    on_end();
}

void drezina_start_drezina::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    // The handcar stays in m_reached after this, so a later release calls forget_block on it even
    // though the track was already stopped.
    if (drezina* car = handcar_of(object))
        car->vs_stop_drezina(*this);
    on_end();
}

void drezina_start_drezina::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared name = archive_fields::r_reference(in, 0, "animation", "animation_str");
    float read[std::size(start_keys)];
    if (!read_trolley_numbers(in, start_keys, read)) {
        log_damaged_trolley(*this);
        return;
    }
    // Nothing is committed before this point, so a damaged record neither changes the block nor
    // requests a motion.
    animation = name;
    // The track's motion is loaded ahead, on every skeleton that has it.
    if (animation.size() != 0 && g_skeleton)
        g_skeleton->mpf_request(str_shared(), animation);
    speed = finite_number(read[0]);
    initial_offset = finite_number(read[1]);
    slope_threshold = finite_number(read[2]);
    slope_min_time = finite_number(read[3]);
    slope_cooldown = finite_number(read[4]);
}

void drezina_start_drezina::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "animation", "animation_str", animation);
    write_trolley_numbers(out, start_keys, {speed, initial_offset, slope_threshold, slope_min_time, slope_cooldown});
}

// ---- drezina_add_accel ----

namespace {
// Only the numbers are listed; "speed_prop" is a bool, read and written separately after them.
const char* const accel_keys[] = {"accel", "duration", "target_speed"};
}

drezina_add_accel::~drezina_add_accel()
{
    m_reached.release([this](drezina& car) { car.forget_block(*this); });
}

void drezina_add_accel::unlink()
{
    // Unlinking takes the acceleration back with true where a deactivation passes false, and the
    // destructor calls forget_block instead. Since release empties the list, a destructor after
    // unlink adds no second call.
    m_reached.release([this](drezina& car) { car.vs_accel_remove(*this, true); });
    action::unlink();
}

void drezina_add_accel::execute(const gtl::weak_ptr<uobject>& object)
{
    // No on_end here, unlike in the start block: "finish" waits for accel_ended, so an object that
    // is no handcar brings none.
    if (drezina* car = handcar_of(object)) {
        car->vs_accel_add(*this);
        m_reached.note(object);
    }
}

void drezina_add_accel::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (drezina* car = handcar_of(object))
        car->vs_accel_remove(*this, false);
}

void drezina_add_accel::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    float read[std::size(accel_keys)];
    // The result is held until "speed_prop" is read too, so damage in either part ends in a single
    // log line and leaves all four fields alone.
    const bool numbers = read_trolley_numbers(in, accel_keys, read);
    const bool prop = in.r_bool(0, "speed_prop");
    if (!numbers || in.failed()) {
        log_damaged_trolley(*this);
        return;
    }
    accel = finite_number(read[0]);
    // No number or a negative one runs until the target speed ("never").
    duration = read[1] > 0 ? read[1] : 0;
    target_speed = finite_number(read[2]);
    speed_prop = prop;
}

void drezina_add_accel::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    write_trolley_numbers(out, accel_keys, {accel, duration, target_speed});
    out.w_bool(0, "speed_prop", "bool", speed_prop);
}

// ---- drezina_driver_mode ----

void drezina_driver_mode::unlink()
{
    // The driver is let go only if the station is in use under this very block; one driven under
    // another mode block is left alone. This comes before the base's unlink, while the block is
    // still linked.
    if (station* car = registered(); car && car->in_use() && car->vs_control == this)
        car->vs_station_mode(this, false);
    station_mode::unlink();
}

void drezina_driver_mode::enumerate_output_pins(output_enumerator each)
{
    // The base's pins come first, then these ten; the hand and motor kinds call this and append
    // their own.
    station_mode::enumerate_output_pins(each);
    each(ntr_brk_out, "ntr_brk");
    each(brk_ntr_out, "brk_ntr");
    each(tuk_start_out, "tuk_start");
    each(tuk_end_out, "tuk_end");
    each(brakes_start_out, "brakes_start");
    each(brakes_end_out, "brakes_end");
    each(slope_up_out, "slope_up");
    each(slope_down_out, "slope_down");
    each(slope_end_out, "slope_end");
    each(track_end_out, "track_end");
}

void drezina_driver_mode::execute(const gtl::weak_ptr<uobject>& object)
{
    if (drezina* car = handcar_of(object))
        car->vs_driver_mode(*this, true);
    // Fires as soon as the mode is handed over, without waiting for the driver to be mounted. The
    // detach below does not fire it.
    on_end();
}

void drezina_driver_mode::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (drezina* car = handcar_of(object))
        car->vs_driver_mode(*this, false);
}

void drezina_driver_mode::drezina_signal(output out)
{
    // Indexed by the output's value, so the entries must stand in the order of the enumerators: 0
    // gives ntr_brk_out and 9 track_end_out.
    pin_output* const shared[] = {&ntr_brk_out,      &brk_ntr_out,    &tuk_start_out,  &tuk_end_out,
                                  &brakes_start_out, &brakes_end_out, &slope_up_out,   &slope_down_out,
                                  &slope_end_out,    &track_end_out};
    // The unsigned cast keeps a negative value from indexing the table. Values from 10 up go to
    // kind_output, and one the kind does not know is dropped silently.
    if (u32(out) < std::size(shared))
        shared[out]->signal();
    else if (pin_output* own = kind_output(out))
        own->signal();
}

void drezina_driver_mode::load_dynamic(u_archive& in, u16 version)
{
    station_mode::load_dynamic(in, version);
    // Failure in the base's part ends the load with no log line from here; the driving data and
    // both lengths stay as they were.
    if (in.failed())
        return;
    // Loading into a copy means a record that fails halfway cannot leave data partly overwritten.
    drezina_driver_data read = data;
    read.load(in);
    const float len = in.r_fp32(0, "tuk_tuk_len");
    const float my_len = in.r_fp32(0, "tuk_tuk_my_len");
    if (in.failed()) {
        log_damaged_trolley(*this);
        return;
    }
    // Put in order on the copy, so data never receives a speed_min above speed_max from a record.
    order_speed_range(read.speed_min, read.speed_max, *this);
    data = read;
    tuk_tuk_len = finite_number(len);
    tuk_tuk_my_len = finite_number(my_len);
}

void drezina_driver_mode::save_dynamic(u_archive& out) const
{
    station_mode::save_dynamic(out);
    data.save(out);
    out.w_fp32(0, "tuk_tuk_len", "fp32", tuk_tuk_len);
    out.w_fp32(0, "tuk_tuk_my_len", "fp32", tuk_tuk_my_len);
}

// ---- the hand and motor kinds ----

void drezina_driver_mode_hand::enumerate_output_pins(output_enumerator each)
{
    drezina_driver_mode::enumerate_output_pins(each);
    each(pump_easy_out, "pump_easy");
    each(pump_medi_out, "pump_medi");
    each(pump_hard_out, "pump_hard");
}

pin_output* drezina_driver_mode_hand::kind_output(output out)
{
    switch (out) {
    case pump_easy:
        return &pump_easy_out;
    case pump_medi:
        return &pump_medi_out;
    case pump_hard:
        return &pump_hard_out;
    // Null tells drezina_signal that this kind has no such output, and the signal is ignored.
    default:
        return nullptr;
    }
}

void drezina_driver_mode_hand::unlink()
{
    // The driver is let go first and the queue cleared afterwards, so a stroke output queued up to
    // then is removed as well.
    drezina_driver_mode::unlink();
    remove_cbs();
}

void drezina_driver_mode_hand::remove_cbs() const
{
    // Removal relies on pump_callback building the same callback that was queued. The destructor
    // calls this too; the virtual call still lands in this class there. The result is ignored
    // because a stroke need not be queued.
    for (output out : {pump_easy, pump_medi, pump_hard})
        (void)engine.timing().queue().remove(pump_callback(out));
}

serializable_callback drezina_driver_mode_hand::pump_callback(output out) const
{
    auto* self = const_cast<drezina_driver_mode_hand*>(this);
    // Each stroke has a method of its own, so the three can be queued and removed independently.
    // Other outputs give an empty callback.
    switch (out) {
    case pump_easy:
        return serializable_callback::bind<&drezina_driver_mode_hand::pin_pump_light_cb>(
            self, serializable_callback::mark_block);
    case pump_medi:
        return serializable_callback::bind<&drezina_driver_mode_hand::pin_pump_medium_cb>(
            self, serializable_callback::mark_block);
    case pump_hard:
        return serializable_callback::bind<&drezina_driver_mode_hand::pin_pump_hard_cb>(
            self, serializable_callback::mark_block);
    default:
        return {};
    }
}

void drezina_driver_mode_moto::enumerate_output_pins(output_enumerator each)
{
    drezina_driver_mode::enumerate_output_pins(each);
    each(bwd_ntr_out, "bwd_ntr");
    each(ntr_fwd_out, "ntr_fwd");
    each(fwd_ntr_out, "fwd_ntr");
    each(ntr_bwd_out, "ntr_bwd");
}

pin_output* drezina_driver_mode_moto::kind_output(output out)
{
    switch (out) {
    case bwd_ntr:
        return &bwd_ntr_out;
    case ntr_fwd:
        return &ntr_fwd_out;
    case fwd_ntr:
        return &fwd_ntr_out;
    case ntr_bwd:
        return &ntr_bwd_out;
    // Values outside these four yield null, and drezina_signal then does nothing.
    default:
        return nullptr;
    }
}

// ---- drezina_driver_params ----

void drezina_driver_params::execute(const gtl::weak_ptr<uobject>& object)
{
    // The handcar is handed the driving data and not the block, so no list of reached handcars is
    // kept and nothing is taken back on unlink.
    if (drezina* car = handcar_of(object))
        car->vs_set_params(data);
}

void drezina_driver_params::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // Starts from the current data and replaces it only after the whole record has been read and
    // its speed range put in order.
    drezina_driver_data read = data;
    read.load(in);
    if (in.failed()) {
        log_damaged_trolley(*this);
        return;
    }
    order_speed_range(read.speed_min, read.speed_max, *this);
    data = read;
}

void drezina_driver_params::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    data.save(out);
}

// ---- drezina_goto_target ----

namespace {
const char* const goto_keys[] = {"accel", "decel", "speed_min", "speed_max", "dist"};
}

drezina_goto_target::~drezina_goto_target()
{
    m_reached.release([this](drezina& car) { car.forget_block(*this); });
}

void drezina_goto_target::unlink()
{
    // Ends the drive on every living handcar reached, as a deactivation does for one; the
    // destructor only has them forget the block.
    m_reached.release([this](drezina& car) { car.vs_stop_goto_target(*this); });
    action::unlink();
}

void drezina_goto_target::enumerate_output_pins(output_enumerator each)
{
    // The inherited pins are listed under other names: the action's target as "drezina" and its
    // finish as "finished". That frees the name "target" for the destination, so the base's list
    // is not called.
    each(target, "drezina");
    each(goto_target_out, "target");
    each(finish, "finished");
    each(on_approached_out, "approached");
    each(on_acceling_out, "acceling");
    each(on_deceling_out, "deceling");
}

gtl::weak_ptr<uobject> drezina_goto_target::single_target()
{
    // Anything but exactly one linked object gives an empty reference: 0 logs that the target is
    // missing, 2 or more that only one is allowed.
    const int count = target_ref::get_targets_count(goto_target_out, 0);
    if (count != 1) {
        rlog(count == 0 ? "!D drezina_goto_target: target isn't specified"
                        : "!D drezina_goto_target: only one target allowed");
        return {};
    }
    return target_ref::get_target(goto_target_out, 0, 0, 0);
}

void drezina_goto_target::execute(const gtl::weak_ptr<uobject>& object)
{
    drezina* car = handcar_of(object);
    if (!car)
        return;
    // All four callbacks are bound before vs_start_goto_target gets the block, so params is
    // complete by then. They are bound again on each activation, as load_dynamic does not set
    // them.
    params.on_finished =
        serializable_callback::bind<&drezina_goto_target::do_finished>(this, serializable_callback::mark_block);
    params.on_approached =
        serializable_callback::bind<&drezina_goto_target::do_approached>(this, serializable_callback::mark_block);
    params.on_acceling =
        serializable_callback::bind<&drezina_goto_target::do_acceling>(this, serializable_callback::mark_block);
    params.on_deceling =
        serializable_callback::bind<&drezina_goto_target::do_deceling>(this, serializable_callback::mark_block);
    car->vs_start_goto_target(*this);
    m_reached.note(object);
}

void drezina_goto_target::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (drezina* car = handcar_of(object))
        car->vs_stop_goto_target(*this);
}

void drezina_goto_target::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    float read[std::size(goto_keys)];
    const bool numbers = read_trolley_numbers(in, goto_keys, read);
    const bool smooth = in.r_bool(0, "smooth_approach");
    if (!numbers || in.failed()) {
        log_damaged_trolley(*this);
        return;
    }
    // A value that is not finite falls back to the class default for accel, decel and speed_max,
    // but to 0 for speed_min and dist.
    const drezina_goto_target_params defaults;
    params.accel = std::isfinite(read[0]) ? read[0] : defaults.accel;
    params.decel = std::isfinite(read[1]) ? read[1] : defaults.decel;
    params.speed_min = finite_number(read[2]);
    params.speed_max = std::isfinite(read[3]) ? read[3] : defaults.speed_max;
    params.dist = finite_number(read[4]);
    // Runs after the fallbacks, so it compares the speeds that will be used: a speed_min of 8 with
    // a speed_max of 5 gives 5 for both.
    order_speed_range(params.speed_min, params.speed_max, *this);
    params.smooth_approach = smooth;
}

void drezina_goto_target::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    write_trolley_numbers(out, goto_keys, {params.accel, params.decel, params.speed_min, params.speed_max, params.dist});
    out.w_bool(0, "smooth_approach", "bool", params.smooth_approach);
}

// ---- drezina_hand_stop ----

void drezina_hand_stop::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    // An object that is gone or is not a hand handcar is passed over, and "finish" then does not
    // fire. Otherwise it fires later, when the callback reaches on_finish.
    if (drezina_hand* car = found ? found->dcast_drezina_hand() : nullptr)
        car->vs_drezina_stop(*this);
}

serializable_callback drezina_hand_stop::finish_callback() const
{
    // The method is const but on_finish is not, hence the cast.
    return serializable_callback::bind<&drezina_hand_stop::on_finish>(const_cast<drezina_hand_stop*>(this),
                                                                      serializable_callback::mark_block);
}

void drezina_hand_stop::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const float read = in.r_fp32(0, "tormoznoy_put");
    if (in.failed()) {
        log_damaged_trolley(*this);
        return;
    }
    tormoznoy_put = read;
}

void drezina_hand_stop::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_fp32(0, "tormoznoy_put", "fp32", tormoznoy_put);
}

// ---- drezina_check_pumping ----

// The action's finish output is not offered: nothing links to it.
void drezina_check_pumping::enumerate_output_pins(output_enumerator each)
{
    each(target, "drezina");
    each(stop_out, "stop");
    each(easy_out, "easy");
    each(medi_out, "medi");
    each(hard_out, "hard");
}

void drezina_check_pumping::execute(const gtl::weak_ptr<uobject>& object)
{
    const drezina* car = handcar_of(object);
    if (!car)
        return;
    // The sign is dropped, so -0.5 and 0.5 both give "medi".
    const float pump = std::fabs(car->get_pump_intensity());
    // The negated test sends NaN to "stop" along with tiny values. One pin fires per call: 0.2
    // gives "easy", 0.5 "medi", and a value equal to a bound goes to the stronger side, so 0.66f
    // gives "hard".
    if (!(pump >= 1e-7f))
        stop_out.signal();
    else if (pump < 0.33f)
        easy_out.signal();
    else if (pump < 0.66f)
        medi_out.signal();
    else
        hard_out.signal();
}

// ---- drezina_debug_speed ----

void drezina_debug_speed::enumerate_output_pins(output_enumerator each)
{
    // The action's own target pin serves as the left handcar; only the right one needs a pin of
    // its own.
    each(target, "drezina_left");
    each(right_out, "drezina_right");
}

void drezina_debug_speed::execute(const gtl::weak_ptr<uobject>& object)
{
    (void)object;
    // Both handcars are taken from the pins by index 0, not from the object passed in, so further
    // targets on "drezina_left" do not change the pair shown.
    if (chudmanager* hud = game_hud())
        hud->debug_speed_bars(target_ref::get_target(target, 0, 0, 0), target_ref::get_target(right_out, 0, 0, 0));
}

void drezina_debug_speed::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    (void)object;
    // Two empty references replace the pair, so the HUD is no longer given either handcar.
    if (chudmanager* hud = game_hud())
        hud->debug_speed_bars({}, {});
}

} // namespace vs
