/*
 * Keeps the worn timers running as carried items and as the view models that show them. Handing a
 * record to an item's current_params makes a new view model; the item owns it, passes it the time,
 * light level and forced filter time, and lends it out when a hud item is created. The view model
 * gives itself to its face as the model, so the face's bone and locator calls come back through
 * timer_model_bones to the skeleton of hud_model. The analog view model also turns the face's
 * results into animation parameters, which its sequences use while it is shown.
 */
#include "game/items/timer/player_timer.h"

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "vEdiroz/engine/cengine.h"

namespace {

uskeleton::skeleton* control_of(const gtl::intrusive_ptr<urender::model>& model)
{
    return model ? model->control() : nullptr;
}

// Any of the links may be missing: the handle's model, its control, or the control's own model.
// The result is borrowed, so it must not be kept beyond the model it came from.
const uskeleton::skeleton_value* skeleton_of(const gtl::intrusive_ptr<urender::model>& model)
{
    uskeleton::skeleton* control = control_of(model);
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

// The view model's part of a record: the hud item's, the face's, the
// light's.
template <typename Params>
void load_view(Params& view, u_archive& in, const gtl::intrusive_ptr<urender::model>& model)
{
    // The read order must match save_view. The item's part also takes the model, so the caller
    // must have read the hud container first.
    view.item.load(in, model);
    view.face.load(in);
    view.light.load(in);
}

template <typename Params>
void save_view(const Params& view, u_archive& out)
{
    view.item.save(out);
    view.face.save(out);
    view.light.save(out);
}

} // namespace

// ---- the view models ----

float player_timer_hud_item_base::hud_fov()
{
    return engine.hud_fov();
}

void player_timer_hud_item_base::update_hud_state()
{
    light().update_light(transform);
}

void player_timer_hud_item_base::init()
{
    chud_item::init();
    light().init();
}

void player_timer_hud_item_base::deinit()
{
    // The face is stopped here but not started in init(): the constructor starts it, which lets it
    // keep time while the view model is hidden.
    face().deinit();
    chud_item::deinit();
    light().deinit();
}

void player_timer_hud_item_base::load_active(u_archive& in, u16 version)
{
    chud_item::load_active(in, version);
    if (!in.failed())
        face().load_active(in);
}

void player_timer_hud_item_base::save_active(u_archive& out)
{
    // Must write in the order load_active reads, the hud item first.
    chud_item::save_active(out);
    face().save_active(out);
}

// ---- a model's bones and parameters ----

u16 timer_model_bones::find_bone(const str_shared& name) const
{
    const uskeleton::skeleton_value* skeleton = name.size() ? skeleton_of(*m_model) : nullptr;
    return skeleton ? skeleton->attp_id(name) : timer_face_model::none;
}

bool timer_model_bones::bone_shown(u16 bone) const
{
    const uskeleton::skeleton* control = control_of(*m_model);
    // Without a control a bone counts as shown, while show_bone does nothing. On an empty handle,
    // hiding a bone therefore never makes this return false.
    return !control || control->attp_visible(bone);
}

void timer_model_bones::show_bone(u16 bone, bool shown)
{
    if (uskeleton::skeleton* control = control_of(*m_model))
        (void)control->attp_visible(bone, shown ? 1 : 0, 1);
}

bool timer_model_bones::locator_xform(const str_shared& name, _matrix& out) const
{
    // When this returns false, `out` is left untouched, so a caller must test the result before
    // using the matrix.
    const u16 id = find_bone(name);
    uskeleton::skeleton* control = control_of(*m_model);
    if (id == timer_face_model::none || !control)
        return false;
    out = matrix4::from_43T(control->attp_transform(id, 0));
    return true;
}

u16 timer_model_bones::find_parameter(const char* name) const
{
    const uskeleton::skeleton_value* skeleton = skeleton_of(*m_model);
    const str_shared wanted(name);
    // The bound on `none` keeps a real index from being mistaken for the "not found" mark. If two
    // parameters share the name, the first one wins.
    for (u32 p = 0; skeleton && p < skeleton->params.size() && p < timer_face_model::none; ++p)
        if (skeleton->params[p].name == wanted)
            return u16(p);
    return timer_face_model::none;
}

void analog_parameters::find(const timer_model_bones& model)
{
    // The indices belong to one model's skeleton, so this must run again for another model.
    for (u32 i = 0; i < count; ++i)
        index[i] = model.find_parameter(names[i]);
}

void analog_parameters::set(uskeleton::param_values& values, u32 which, float value) const
{
    const u16 at = index[which];
    if (at == timer_face_model::none)
        return;
    // The values may be fewer than the model's parameters, so the gap is filled with zeros. For
    // index 5 and 2 values, four are pushed to reach size 6, then values[5] is written. If a push
    // fails, the value is dropped. `which` must be below count, as it is not checked here.
    while (values.size() <= at)
        if (!values.push_back(uskeleton::variant::number(0)))
            return;
    values[at] = uskeleton::variant::number(value);
}

float analog_parameters::get(const uskeleton::param_values& values, u32 which) const
{
    // An index out of range, a parameter the model lacks and a value not yet set all read as 0.
    const u16 at = which < count ? index[which] : timer_face_model::none;
    return at != timer_face_model::none && at < values.size() ? values[at].fp32() : 0.0f;
}

void analog_parameters::apply_world_time(uskeleton::param_values& values, u32 seconds, u32 minutes,
                                         u32 hours) const
{
    // The "timer" value is left alone here; the filter dial is set on its own through
    // apply_filter_time.
    const player_timer_analog::hands shown = player_timer_analog::hands_of(seconds, minutes, hours);
    set(values, sec, shown.sec);
    set(values, min, shown.min);
    set(values, hour, shown.hour);
}

// ---- the view models' faces ----

u16 player_timer_hud_item_base::find_bone(const str_shared& name) const
{
    // The temporary holds only the address of the hud_model handle, so making one for each call is
    // cheap and it sees whatever model the handle holds now.
    return timer_model_bones(hud_model).find_bone(name);
}

bool player_timer_hud_item_base::bone_shown(u16 bone) const
{
    return timer_model_bones(hud_model).bone_shown(bone);
}

void player_timer_hud_item_base::show_bone(u16 bone, bool shown)
{
    timer_model_bones(hud_model).show_bone(bone, shown);
}

bool player_timer_hud_item_base::locator_xform(const str_shared& name, _matrix& out) const
{
    return timer_model_bones(hud_model).locator_xform(name, out);
}

player_timer_hud_item::player_timer_hud_item(const gtl::intrusive_ptr<urender::model>& model,
                                             const static_params& params)
    : player_timer_hud_item_base(model), m_params(&params)
{
    // item_params and m_params point into the record, so the record must outlive this view model.
    item_params = &params.item;
    on_load_static_data();
    // Inside the constructor `model` is the argument, which hides the face's member, hence the
    // qualified name. Without a model the face gets null, yet init() below still starts it.
    player_timer_digital::model = model ? this : nullptr;
    player_timer_digital::current_params(params.face);
    player_timer_lightmeter::current_params(params.light);
    player_timer_digital::init();
}

player_timer_hud_item::~player_timer_hud_item() = default;

bool player_timer_hud_item::update_lightmeter(u8 level)
{
    // Levels 0 and 1 switch the light off, 2 and up switch it on. The result reports only the
    // face's light bone, not this switch.
    switch_light(level >= 2);
    return player_timer_digital::update_lightmeter(level);
}

void player_timer_hud_item::render_wms(const engine_camera& camera)
{
    player_timer_digital::render_wms(camera, render_xform(), hud_fov());
}

player_timer_Oska_hud_item::player_timer_Oska_hud_item(const gtl::intrusive_ptr<urender::model>& model,
                                                       const static_params& params)
    : player_timer_hud_item_base(model), m_params(&params)
{
    item_params = &params.item;
    on_load_static_data();
    // The indices come before the face starts: until they are found, any value the face sends
    // through apply_world_time or apply_filter_time would be skipped.
    m_parameters.find(timer_model_bones(hud_model));
    player_timer_analog::model = model ? this : nullptr;
    player_timer_analog::current_params(params.face);
    player_timer_lightmeter::current_params(params.light);
    player_timer_analog::init();
}

player_timer_Oska_hud_item::~player_timer_Oska_hud_item() = default;

bool player_timer_Oska_hud_item::update_lightmeter(u8 level)
{
    switch_light(level >= 2);
    return player_timer_analog::update_lightmeter(level);
}

void player_timer_Oska_hud_item::init()
{
    player_timer_hud_item_base::init();
    for (u32 i = 0; i < analog_parameters::count; ++i) {
        const int seq = find_seq(str_shared(analog_parameters::names[i]));
        // Channels are numbered by the order of the parameter names, so m_channels[2] plays
        // "hour". Old channel numbers are overwritten, so a deinit must come between two inits.
        m_channels[i] = seq == -1 ? -1 : add_channel(u32(seq), 0, 0, 0xFFFFFFFFu, serializable_callback());
        // Only the first missing name is logged: a model without "hour" and "timer" reports "hour"
        // alone. With no player nothing is logged and the one warning is not used up.
        if (seq == -1 && player() && !m_warned) {
            m_warned = true;
            rlog("! player_timer_Oska_hud_item: the timer model has no sequence \"%s\"", analog_parameters::names[i]);
        }
    }
}

void player_timer_Oska_hud_item::deinit()
{
    // The channels go before the base's own steps, and the reset to -1 makes a second deinit skip
    // them.
    for (int& channel : m_channels) {
        if (channel != -1)
            remove_channel(u32(channel), uskeleton::fade_at_once);
        channel = -1;
    }
    player_timer_hud_item_base::deinit();
}

void player_timer_Oska_hud_item::apply_world_time(u32 seconds, u32 minutes, u32 hours)
{
    m_parameters.apply_world_time(param_values, seconds, minutes, hours);
}

void player_timer_Oska_hud_item::apply_filter_time(float minutes)
{
    m_parameters.set(param_values, analog_parameters::timer, minutes);
}

// ---- the records ----

template <typename View>
void player_timer_base::record<View>::load(u_archive& in, u16 version)
{
    // The container's part comes first because the view's item is loaded against the hud_model it
    // brings.
    hud.load(in, version);
    attach_hud_loc = in.r_str(0, "attach_hud_loc");
    load_view(view, in, hud.hud_model);
}

template <typename View>
void player_timer_base::record<View>::save(u_archive& out) const
{
    hud.save(out);
    out.w_str(0, "attach_hud_loc", "locator_str", attach_hud_loc);
    save_view(view, out);
}

// The template's bodies are in a source file, so each view model kind needs its own instantiation
// here or other sources fail to link.
template struct player_timer_base::record<player_timer_hud_item>;
template struct player_timer_base::record<player_timer_Oska_hud_item>;

// ---- the items ----

void player_timer_base::unload_dynamic()
{
    // From here on set_time is dropped, locator() is empty and is_hidden() is true.
    player_item::unload_dynamic();
    m_loaded = false;
}

void player_timer_base::size_values()
{
    // Setting a value sizes the container's values to the model's
    // parameters: a timer never shown then saves as many as a loaded one
    // (its load sizes them). "timer" is the analog dial's own parameter,
    // at rest at 0.
    if (hud_params())
        hud_anim_param(str_shared("timer"), 0.0f);
}

void player_timer_base::set_time(u32 seconds, bool spend, u32 step, timer_mode mode)
{
    // The 1 is the face's `sound` argument; the timer objects of the level pass 0.
    if (m_loaded)
        if (player_timer_hud_item_base* shown = view())
            shown->set_time(seconds, spend, step, 1, mode);
}

bool player_timer_base::update_lightmeter(u8 level)
{
    player_timer_hud_item_base* shown = view();
    return shown && shown->update_lightmeter(level);
}

void player_timer_base::force_filter_time(u32 seconds)
{
    if (player_timer_hud_item_base* shown = view())
        shown->force_filter_time(seconds);
}

void player_timer_base::reset_timer_loc(const str_shared& suit_locator)
{
    m_suit_locator = suit_locator;
    // With no hud item the locator is only stored, and do_create_hud_item makes the request later.
    if (hud_item())
        request_attach();
}

str_shared player_timer_base::locator() const
{
    if (!m_loaded)
        return str_shared();
    // The suit's locator survives a new record, since current_params replaces only the fallback.
    if (m_suit_locator.size())
        return m_suit_locator;
    return m_fallback_locator ? *m_fallback_locator : str_shared();
}

void player_timer_base::request_attach()
{
    if (player_timer_hud_item_base* shown = view())
        shown->request_attach(locator());
}

player_timer::player_timer()
{
    // One default record serves every player_timer, and being static it outlives the pointers the
    // items keep into it.
    static const static_params defaults;
    current_params(defaults);
}

player_timer::~player_timer()
{
    // Called here and not left to the base's destructor, where m_view and this class's overrides
    // would already be gone.
    unload_dynamic();
}

void player_timer::current_params(const static_params& params)
{
    // Records are compared by address, so handing over the same one again keeps the view model and
    // its running face, even if its contents changed.
    if (m_params == &params)
        return;
    // The lent hud item goes before m_view is replaced, because the assignment below may free it.
    // size_values comes last, as it asks hud_params(), which reads the new m_params.
    destroy_hud_item();
    m_params = &params;
    m_fallback_locator = &params.attach_hud_loc;
    m_view = new player_timer_hud_item(params.hud.hud_model, params.view);
    size_values();
}

chud_item* player_timer::do_create_hud_item()
{
    if (!hud_params())
        return nullptr;
    request_attach();
    // The caller gets a plain pointer while m_view keeps its hold, which is why
    // do_destroy_hud_item has nothing to do.
    return m_view.get();
}

const str_shared& player_timer::debug_name() const
{
    static const str_shared name("player_timer");
    return name;
}

player_timer_Oska::player_timer_Oska()
{
    static const static_params defaults;
    current_params(defaults);
}

player_timer_Oska::~player_timer_Oska()
{
    unload_dynamic();
}

void player_timer_Oska::current_params(const static_params& params)
{
    if (m_params == &params)
        return;
    destroy_hud_item();
    m_params = &params;
    m_fallback_locator = &params.attach_hud_loc;
    // A new view model looks up its parameter indices afresh and starts with no channels, so
    // nothing found on the former model stays in use.
    m_view = new player_timer_Oska_hud_item(params.hud.hud_model, params.view);
    size_values();
}

chud_item* player_timer_Oska::do_create_hud_item()
{
    if (!hud_params())
        return nullptr;
    request_attach();
    return m_view.get();
}

const str_shared& player_timer_Oska::debug_name() const
{
    static const str_shared name("player_timer_Oska");
    return name;
}
