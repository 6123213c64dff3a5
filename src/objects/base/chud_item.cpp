#include "objects/base/chud_item.h"

#include <cstdio>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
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

chud_item* chud_item_container::create_hud_item(int)
{
    if (!m_hud_item)
        m_hud_item = do_create_hud_item();
    return m_hud_item.get();
}

void chud_item_container::destroy_hud_item()
{
    if (!m_hud_item)
        return;
    do_destroy_hud_item();
    m_hud_item.reset();
}

void chud_item_container::load_dynamic(u_archive&, u16)
{
    m_hud_mode = false;
}

void chud_item_container::deactivate()
{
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
