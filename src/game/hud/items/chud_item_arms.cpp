/*
 * Supplies the player's bare arms as a hud item. The record is read from its file once, on first
 * use, or handed in through set_record; the hud item is then built from it on demand and kept. A
 * change of record or model drops that item, so the next request builds one from the new data. A
 * saved game stores only the arms model's reference beside the container's own state, and loading
 * swaps the model when the names differ.
 */
#include "game/hud/items/chud_item_arms.h"

#include <cstdio>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/records/level_tables.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"
#include "uRender/models/model_fields.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr const char* record_name = "content\\scripts\\player_arms.bin";

} // namespace

// Reads everything into locals and copies it over only if the archive did not fail, so a short
// file leaves the record untouched. The hud part comes first because the item part needs its
// model.
bool player_arms::record::load(u_archive& in)
{
    static_params loaded;
    loaded.load(in, 0);
    chud_item::static_params loaded_item;
    loaded_item.load(in, loaded.hud_model);
    const str_shared loaded_idle = in.r_str(0, "anim_idle");
    const str_shared loaded_track = in.r_str(0, "camera_timer_track");
    if (in.failed())
        return false;
    hud = loaded;
    item = loaded_item;
    idle = loaded_idle;
    camera_timer_track = loaded_track;
    return true;
}

void player_arms::record::save(u_archive& out) const
{
    hud.save(out);
    item.save(out);
    out.w_str(0, "anim_idle", "stringz", idle);
    out.w_str(0, "camera_timer_track", "stringz", camera_timer_track);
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
    // The item was built on the old model, so it goes before the model changes. m_loaded is set
    // even if the file was missing: a model is enough to create arms.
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
    for (u32 i = 0; i < static_params::time_motion_count; ++i)
        m_record.hud.time_motions[i] = given.hud.time_motions[i];
    m_record.item = given.item;
    m_record.idle = given.idle;
    m_record.camera_timer_track = given.camera_timer_track;
    if (given.camera_timer_track.size())
        (void)camera_manager::precache_track(given.camera_timer_track, false);
    // Both flags are set so that a later load_record does not replace the given record with the
    // file's.
    m_loaded = true;
    m_tried = true;
    m_item.reset();
}

void player_arms::load_record()
{
    if (m_tried)
        return;
    // Set before the read, so a missing or short file is tried and logged once, not on every
    // frame. m_loaded alone tells whether there is a record.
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
    // A load may borrow the arms before any frame has shown them.
    load_record();
    if (!m_loaded || !m_record.hud.hud_model)
        return nullptr;
    if (!m_item) {
        m_item = new chud_item(m_record.hud.hud_model);
        // The item points into m_record and does not own its parameters, so the record must
        // outlive it. The pointer is set before on_load_static_data, which reads the animation
        // speed through it.
        m_item->item_params = &m_record.item;
        m_item->on_load_static_data();
    }
    return m_item.get();
}

// Gives the world transform of the attachment point `point`. An unknown point falls back to the
// model's default one, and a model without a skeleton to the item's own transform; it fails only
// when there is no item.
bool player_arms::throwing_xform(const str_shared& point, _matrix& out)
{
    chud_item* item = create_hud_item(0);
    if (!item)
        return false;
    out = item->transform;
    uskeleton::skeleton* control = item->hud_model ? item->hud_model->control() : nullptr;
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!bones)
        return true;
    u16 id = bones->attp_id(point);
    if (id == uskeleton::no_id)
        id = bones->default_attp();
    // The point's transform within the model comes first, then the item's to the world. The last
    // column is then set to 0, 0, 0, 1 to keep the matrix affine.
    out = matrix4::mul(matrix4::from_43T(control->attp_transform(id, 0)), item->transform);
    out.i.w = out.j.w = out.k.w = 0;
    out.c.w = 1;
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
    // Taken before update_state can change it, so the idle motion starts only on the frame the
    // arms go from hidden to shown and is not restarted on later ones.
    const bool was_shown = m_hud_item_shown;
    update_state(holder);
    if (m_hud_item_shown && !was_shown && m_record.idle.size())
        (void)hud_anim_play(true, m_record.idle, true, -1);
    update_hud(0, holder);
}

void player_arms::load_dynamic(u_archive& in, u16 version)
{
    // Has to come before the container's state: a changed suit model destroys the hud item, and
    // with it anything already restored. save_dynamic writes in the same order.
    load_suit_visual(in, g_level ? g_level->type_tables() : nullptr);
    chud_item_container::load_dynamic(in, version);
}

void player_arms::save_dynamic(u_archive& out) const
{
    save_suit_visual(out);
    chud_item_container::save_dynamic(out);
}

void player_arms::load_suit_visual(u_archive& in, const level_tables* tables)
{
    load_record();
    // A counted reference, so the old model stays alive for the comparison and the table update
    // below even after the record lets it go.
    const gtl::intrusive_ptr<urender::model> current = m_record.hud.hud_model;
    if (tables)
        tables->update_suit_hud_models(current, nullptr);
    const str_shared worn = archive_fields::r_reference(in, 0, "suit_visual", "ref_model");
    if (in.failed()) {
        rlog("!G player arms: damaged \"suit_visual\", the arms kept");
        return;
    }
    // The same model by name is the arms worn now: making it again would
    // give a new instance and take the arms' hud item away.
    if (worn.size() == 0 || (current && current->name() == worn))
        return;
    // Null without a renderer or when the model cannot be made; the arms worn now then stay.
    const gtl::intrusive_ptr<urender::model> model =
        g_render ? g_render->model_create(worn, gtl::intrusive_ptr<vfs::ireader>(), 1) : nullptr;
    if (!model) {
        rlog("!G player arms: the suit's arms '%s' cannot be made, the arms kept", worn.c_str());
        return;
    }
    level_tables::update_suit_hud_model(current, model);
    replace_hud_model(model);
}

void player_arms::save_suit_visual(u_archive& out) const
{
    // Uses the key and type that load_suit_visual reads back.
    w_model_(out, 0, "suit_visual", "ref_model", m_record.hud.hud_model);
}
