/*
 * Puts the digital and analog faces on objects of the level. Loading runs in two steps:
 * on_load_static_data hands the face its parameters, then load_dynamic binds it to the object's
 * bones and starts it. The digital object keeps a transform from update_xform and draws its
 * captions with it in render_wms. The analog object instead writes the face's results into its
 * sequence parameters, which drive the model's hands.
 */
#include "game/items/timer/timer_entities.h"

#include "animation/player/skeleton_adv.h"
#include "core/archive/serializable_callback.h"
#include "core/math/matrix4.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The first transform of a frame is kept for drawing.
void keep_first_xform(_matrix& kept, u32& frame, const _matrix& xform)
{
    const u32 now = engine.frame();
    // If frame 100 is already kept, a second call in frame 100 changes nothing and frame 101
    // replaces it.
    if (frame < now) {
        kept = xform;
        frame = now;
    }
}

} // namespace

// ---- the digital timer ----

void player_timer_entity::static_params::load(u_archive& in, u16 version)
{
    uobject::static_params::load(in, version);
    face.load(in);
}

void player_timer_entity::static_params::save(u_archive& out) const
{
    uobject::static_params::save(out);
    face.save(out);
}

// m_bones keeps the address of the model handle, not the model, so it can be made while the handle
// is still empty.
player_timer_entity::player_timer_entity() : m_bones(uobject::model), m_render_xform(matrix4::identity()) {}

player_timer_entity::~player_timer_entity() = default;

void player_timer_entity::on_load_static_data()
{
    uobject_effect::on_load_static_data();
    // The cast is unchecked: `params` must point to this class's own static_params.
    current_params(static_cast<const static_params*>(params)->face);
}

void player_timer_entity::load_dynamic(u_archive& in, u16 version)
{
    uobject_effect::load_dynamic(in, version);
    m_render_xform = matrix4::identity();
    // Marking the current frame as done means transforms from the loading frame are ignored;
    // identity stays until the next frame.
    m_frame = engine.frame();
    player_timer_digital::model = &m_bones;
    if (current_params())
        player_timer_digital::init();
    object_flags.fetch_or(object_flag::visible, std::memory_order_relaxed);
}

void player_timer_entity::update_xform(u32 time, _matrix& out)
{
    // Taken before the base's update, so the kept matrix is the one passed in, without any change
    // the base makes to it.
    keep_first_xform(m_render_xform, m_frame, out);
    uobject_effect::update_xform(time, out);
}

u32 player_timer_entity::update_type() const
{
    u32 type = uobject_effect::update_type();
    // The bit is added only when the low 13 bits are all clear: 0 becomes 0x100 and 0x2000 becomes
    // 0x2100, while 0x4 stays as it is.
    if ((type & 0x1FFF) == 0 && alive_parent_attached())
        type |= 0x100;
    return type;
}

void player_timer_entity::set_time(u32 seconds, bool spend, u32 delta_ms, u32 mode)
{
    if (current_params())
        player_timer_digital::set_time(seconds, spend, delta_ms, 0, timer_mode(mode));
}

bool player_timer_entity::update_lightmeter(u8 level)
{
    // Off a living parent the face is not called at all, so its light bone keeps its state.
    return alive_parent_attached() && player_timer_digital::update_lightmeter(level);
}

void player_timer_entity::render_wms(const engine_camera& camera)
{
    // The factor is 1.0 where the view model passes the HUD's field of view.
    if (alive_parent_attached() && current_params())
        player_timer_digital::render_wms(camera, m_render_xform, 1.0f);
}

// ---- the analog timer ----

void player_timer_Oska_entity::static_params::load(u_archive& in, u16 version)
{
    centity::static_params::load(in, version);
    face.load(in);
}

void player_timer_Oska_entity::static_params::save(u_archive& out) const
{
    centity::static_params::save(out);
    face.save(out);
}

player_timer_Oska_entity::player_timer_Oska_entity() : m_bones(uobject::model), m_render_xform(matrix4::identity()) {}

player_timer_Oska_entity::~player_timer_Oska_entity() = default;

void player_timer_Oska_entity::on_load_static_data()
{
    anim_entity::on_load_static_data();
    current_params(static_cast<const static_params*>(params)->face);
}

void player_timer_Oska_entity::load_dynamic(u_archive& in, u16 version)
{
    anim_entity::load_dynamic(in, version);
    m_render_xform = matrix4::identity();
    m_frame = engine.frame();
    player_timer_analog::model = &m_bones;
    if (current_params())
        player_timer_analog::init();
    m_parameters.find(m_bones);
    // With no sequence player the index is 0xFFFFFFFF, which the size test in init_time rejects.
    // These must be filled before init_time runs.
    for (u32 i = 0; i < analog_parameters::count; ++i)
        m_sequences[i] = sequence ? sequence->find_seq(str_shared(analog_parameters::names[i])) : 0xFFFFFFFF;
    init_time();
    object_flags.fetch_or(object_flag::visible, std::memory_order_relaxed);
}

void player_timer_Oska_entity::update_xform(u32 time, _matrix& out)
{
    keep_first_xform(m_render_xform, m_frame, out);
    anim_entity::update_xform(time, out);
}

void player_timer_Oska_entity::init_time()
{
    // While channel 2 plays, nothing is started again, so set_time can call this each time.
    if (!sequence || sequence->find_blend_by_channel(2))
        return;
    for (u32 i = 0; i < analog_parameters::count; ++i)
        if (m_sequences[i] < sequence->sequences().size())
            (void)sequence->blend_play(2 + i, m_sequences[i], serializable_callback(), 1.0f, -1.0f);
}

void player_timer_Oska_entity::set_time(u32 seconds, bool spend, u32 delta_ms, u32 mode)
{
    // Runs even when the face has no parameters, so the sequences do not depend on them.
    init_time();
    if (current_params())
        player_timer_analog::set_time(seconds, spend, delta_ms, 0, timer_mode(mode));
}

bool player_timer_Oska_entity::update_lightmeter(u8 level)
{
    return alive_parent_attached() && player_timer_analog::update_lightmeter(level);
}

void player_timer_Oska_entity::apply_world_time(u32 seconds, u32 minutes, u32 hours)
{
    // The values go to the sequence player's parameters, where the view model uses its own
    // param_values.
    m_parameters.apply_world_time(sequence_params(), seconds, minutes, hours);
}

void player_timer_Oska_entity::apply_filter_time(float minutes)
{
    m_parameters.set(sequence_params(), analog_parameters::timer, minutes);
}
