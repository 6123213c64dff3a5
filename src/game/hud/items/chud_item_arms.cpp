#include "game/hud/items/chud_item_arms.h"

#include <cstdio>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/math/matrix4.h"
#include "core/log/log.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr const char* record_name = "content\\scripts\\player_arms.bin";

} // namespace

bool player_arms::record::load(u_archive& in)
{
    static_params loaded;
    loaded.load(in, 0);
    const _matrix loaded_pose = in.r_pose(0, "hud");
    const str_shared loaded_idle = in.r_str(0, "anim_idle");
    if (in.failed())
        return false;
    hud = loaded;
    pose = loaded_pose;
    idle = loaded_idle;
    return true;
}

void player_arms::record::save(u_archive& out) const
{
    hud.save(out);
    out.w_pose(0, "hud", "pose", pose);
    out.w_str(0, "anim_idle", "stringz", idle);
}

player_arms::~player_arms()
{
    unload_dynamic();
}

void player_arms::replace_hud_model(const gtl::intrusive_ptr<urender::model>& model)
{
    if (!model)
        return;
    // The record is read first, so that a later first use does not put
    // the file's model back.
    load_record();
    destroy_hud_item();
    m_item.reset();
    m_record.hud.hud_model = model;
    m_loaded = true;
    hud_mode(false);
}

void player_arms::set_record(const record& given)
{
    m_record.hud.hud_model = given.hud.hud_model;
    m_record.hud.disable_hud_anim = given.hud.disable_hud_anim;
    m_record.pose = given.pose;
    m_record.idle = given.idle;
    m_loaded = true;
    m_tried = true;
    m_item.reset();
}

void player_arms::load_record()
{
    if (m_tried)
        return;
    m_tried = true;
    char name[64];
    std::snprintf(name, sizeof name, "%s", record_name);
    gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(name);
    u_archive_ptr archive = chunk ? create_u_archive_stream(chunk) : nullptr;
    if (!archive) {
        rlog("! player arms: '%s' is missing: the player shows no arms", name);
        return;
    }
    record loaded;
    if (!loaded.load(*archive)) {
        rlog("! player arms: '%s' is cut short: the player shows no arms", name);
        return;
    }
    set_record(loaded);
}

chud_item* player_arms::do_create_hud_item()
{
    if (!m_loaded || !m_record.hud.hud_model)
        return nullptr;
    if (!m_item) {
        m_item = new chud_item(m_record.hud.hud_model);
        m_item->on_load_static_data();
        m_item->hud_offset = m_record.pose;
    }
    return m_item.get();
}

bool player_arms::throwing_xform(const str_shared& point, _matrix& out)
{
    chud_item* item = create_hud_item(0);
    if (!item)
        return false;
    out = item->transform;
    const uskeleton::skeleton* skeleton = item->hud_model ? item->hud_model->control() : nullptr;
    const uskeleton::skeleton_value* definition = skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
    if (!definition)
        return true;
    u16 id = definition->attp_id(point);
    if (id == uskeleton::no_id)
        id = skeleton->root_bone();
    if (id != uskeleton::no_id)
        out = matrix4::mul(matrix4::from_43T(skeleton->attp_transform(id, 0)), item->transform);
    return true;
}

const str_shared& player_arms::debug_name() const
{
    static const str_shared name("player_arms");
    return name;
}

void player_arms::update(uobject* holder)
{
    load_record();
    const bool was_shown = m_hud_item_shown;
    update_state(holder);
    if (m_hud_item_shown && !was_shown && m_record.idle.size())
        (void)hud_anim_play(true, m_record.idle, true, -1);
    update_hud(0, holder);
}
