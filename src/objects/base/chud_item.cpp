#include "objects/base/chud_item.h"

#include <cstdio>

#include "animation/motion/motions_value.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "uRender/models/model_fields.h"
#include "vEdiroz/game/camera_manager.h"

bool hud_renderstate::add_extra(urender::model* model, const matrix_43T& transform)
{
    if (transform_count >= max_extra || model_count >= max_extra)
        return false;
    transforms[transform_count++] = transform;
    models[model_count++] = model;
    return true;
}

void chud_item_container::static_params::load(u_archive& in, u16)
{
    hud_model = r_model_(in, 0, "hud_model");
    disable_hud_anim = in.r_bool(0, "disable_hud_anim");
}

void chud_item_container::static_params::save(u_archive& out) const
{
    w_model_(out, 0, "hud_model", "ref_model", hud_model);
    out.w_bool(0, "disable_hud_anim", "bool", disable_hud_anim);
}

void chud_item_container::load_dynamic(u_archive&, u16)
{
    m_hud_mode = false;
}

void chud_item_container::deactivate()
{
    if (m_hud_item)
        m_hud_item->on_deactivate();
    m_hud_mode = false;
}

void chud_item_container::load_motions(motions_t& set, const str_shared& name,
                                       const gtl::intrusive_ptr<urender::model>& model)
{
    set.name = name;
    set.count = 0;
    uskeleton::skeleton* control = model && name.size() ? model->control() : nullptr;
    const uskeleton::skeleton_value* skeleton = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!skeleton)
        return;
    auto take = [&](const str_shared& motion) {
        const u16 id = skeleton->find_motion(motion);
        if (id != 0xFFFF && set.count < motions_t::max_motions)
            set.motions[set.count++] = id;
    };
    take(name);
    char variant[256];
    for (int digit = 0; digit < 10 && set.count < motions_t::max_motions; ++digit) {
        std::snprintf(variant, sizeof(variant), "%s%d", name.c_str(), digit);
        take(str_shared(variant));
    }
}

void chud_item_container::precache_track_prefix(const str_shared& prefix, u32 count, const char* format)
{
    if (prefix.size() == 0)
        return;
    char track[256];
    for (u32 i = 0; i < count; ++i) {
        std::snprintf(track, sizeof(track), format, prefix.c_str(), int(i));
        camera_manager::precache_track(str_shared(track), false);
    }
}

// ---- hud motions -----------------------------------------------------------------------------------

animated_control* chud_item_container::view_player() const
{
    uskeleton::skeleton* control = m_hud_item && m_hud_item->hud_model ? m_hud_item->hud_model->control() : nullptr;
    return control ? control->is_animated() : nullptr;
}

void chud_item_container::stop_listening()
{
    if (animated_control* player = view_player()) {
        player->remove_callbacks(serializable_callback::bind<&chud_item_container::on_hud_motion_end>(this, 0));
        player->init_callback(nullptr);
    }
    m_anim_name = str_shared();
    m_anim_tag = -1;
}

str_shared chud_item_container::hud_anim_play(bool, const motions_t& set, bool, s32 tag)
{
    const static_params* params = hud_params();
    if ((params && params->disable_hud_anim) || set.count == 0)
        return str_shared();
    const u32 pick = set.count == 1 ? 0 : urandom::game.draw() % set.count;
    return play_on_view(set.motions[pick], tag);
}

str_shared chud_item_container::hud_anim_play(bool, const str_shared& name, bool, s32 tag)
{
    const static_params* params = hud_params();
    if ((params && params->disable_hud_anim) || name.size() == 0 || !m_hud_item || !m_hud_item->hud_model)
        return str_shared();
    uskeleton::skeleton* control = m_hud_item->hud_model->control();
    const uskeleton::skeleton_value* skeleton = control && control->model ? control->model->skeleton.get() : nullptr;
    return skeleton ? play_on_view(skeleton->find_motion(name), tag) : str_shared();
}

str_shared chud_item_container::play_on_view(u16 id, s32 tag)
{
    uskeleton::skeleton* control = m_hud_item && m_hud_item->hud_model ? m_hud_item->hud_model->control() : nullptr;
    const uskeleton::skeleton_value* skeleton = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!skeleton || !skeleton->motions || id >= skeleton->motions->motions.size())
        return str_shared();
    if (!control->is_animated())
        control->create_animated(this);
    animated_control* player = control->is_animated();
    if (!player)
        return str_shared();
    // Only the newest hud motion completes anything: the one it replaces
    // fades out without telling.
    const serializable_callback on_end = serializable_callback::bind<&chud_item_container::on_hud_motion_end>(this, 0);
    player->remove_callbacks(on_end);
    player->init_callback(this);
    if (!player->can_play_motion() || !player->play_motion(0, 0xFFFF, id, on_end, nullptr, 1.0f, 0.0f, 0.0f))
        return str_shared();
    m_anim_name = skeleton->motions->motions[id].second;
    m_anim_tag = tag;
    return m_anim_name;
}

void chud_item_container::on_hud_motion_end()
{
    const str_shared name = m_anim_name;
    const s32 tag = m_anim_tag;
    m_anim_name = str_shared();
    m_anim_tag = -1;
    on_animation_end(name, tag);
}

void chud_item_container::update_hud(u32, uobject*)
{
    if (animated_control* player = view_player())
        (void)player->update_tracks();
}

void chud_item_container::activate(uobject*)
{
    (void)create_hud_item(0);
}

float chud_item_container::hud_anim_param(const str_shared& name, float fallback) const
{
    for (u32 i = 0; i < m_param_count; ++i)
        if (m_param_names[i] == name)
            return m_param_values[i];
    return fallback;
}

void chud_item_container::hud_anim_param(const str_shared& name, float value)
{
    for (u32 i = 0; i < m_param_count; ++i)
        if (m_param_names[i] == name) {
            m_param_values[i] = value;
            return;
        }
    if (m_param_count < max_params) {
        m_param_names[m_param_count] = name;
        m_param_values[m_param_count++] = value;
    }
}

bool chud_item_container::on_action(u32 kind, u32 flags)
{
    constexpr u32 time_kind = 33, press = 1;
    if (kind != time_kind || hud_left_hand())
        return false;
    if (flags & press)
        time_start();
    else
        time_end();
    return true;
}

void chud_item_container::switch2_time_in(bool lighter, s32 tag)
{
    (void)hud_anim_play(hud_visible(), str_shared(lighter ? "anim_lighter_time_in" : "anim_time_in"), true, tag);
}

void chud_item_container::timing(bool lighter, s32 tag)
{
    (void)hud_anim_play(hud_visible(), str_shared(lighter ? "anim_lighter_time" : "anim_time"), true, tag);
}

void chud_item_container::switch2_time_out(bool lighter, s32 tag)
{
    (void)hud_anim_play(hud_visible(), str_shared(lighter ? "anim_lighter_time_out" : "anim_time_out"), true, tag);
}
