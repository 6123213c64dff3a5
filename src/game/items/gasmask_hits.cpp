// The gas mask's condition: the stages of its record, the hits that lower
// it (its own, and those passed on by the wearer, scaled by the time since
// the last), the crack meshes of its world and view models, and the rules
// that compare conditions when a player may take or use a mask.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/items/gasmask.h"
#include "game/player/player_static_params.h"
#include "network/net_core.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_sounds.h"
#include "objects/entities/entities_core.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The reader and the writer below share these kind strings, so a field is saved under the same
// type name it is read with.
constexpr const char* stage_particles_kind = "particles, str_shared";
constexpr const char* stage_texture_kind = "texture, str_shared";
// The body flag that makes a mask it holds off its attachment refuse hits.
constexpr u32 npc_keeps_mask_whole = 0x40;
// The play flags of a worn mask's stage sound: the sound manager's own of
// this value.
constexpr u32 worn_hit_play_flags = 0x26;
// The least bytes of one stage record (seven empty or zero fields).
constexpr u32 least_stage_bytes = 7;

// The fields are read in the order save_health_sets writes them. The two surface pointers are not
// filled here and stay null.
gasmask::health_set read_mask_stage(u_archive& in)
{
    gasmask::health_set stage;
    stage.threshold = in.r_fp32(0, "threshold");
    stage.texture_dif = archive_fields::r_reference(in, 0, "texture_dif", stage_texture_kind);
    stage.texture_dis = archive_fields::r_reference(in, 0, "texture_dis", stage_texture_kind);
    stage.crash_bone = archive_fields::r_reference(in, 0, "crash_bone", "locator_str");
    stage.gh_hud_particles = archive_fields::r_reference(in, 0, "gh_hud_particles", stage_particles_kind);
    stage.gh_particles = archive_fields::r_reference(in, 0, "gh_particles", stage_particles_kind);
    stage.gh_sound = r_sound(in, 0, "gh_sound");
    return stage;
}

bool mask_single_play()
{
    return engine.network_mode == 0;
}

// Gives null both for a user that is gone and for one that is not a player, so callers treat the
// two cases alike.
cplayer* player_of(const uobject::object_ref& user)
{
    uobject* object = user.get();
    return object ? object->dcast_cplayer() : nullptr;
}

// Without a network core nothing is sent and the use is silently dropped.
void send_mask_use(const uobject::object_ref& user, gasmask& mask, net_core::euse_mode mode)
{
    if (unet)
        unet->send_use(user, uobject::object_ref(static_cast<uobject*>(&mask)), mode, 0);
}

// The skeleton of a model and the attachment id of a bone or locator
// name; no id for an empty name or a model without a skeleton.
u16 crash_bone_id(urender::model* model, const str_shared& name)
{
    uskeleton::skeleton* control = model && name.size() ? model->control() : nullptr;
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    return bones ? bones->attp_id(name) : u16(0xFFFF);
}

} // namespace

// ---- the stages --------------------------------------------------------------------------------

void gasmask::static_params::load_health_sets(u_archive& in)
{
    // Cleared before anything can return, so an absent array or a bad count leaves no stages from
    // an earlier load.
    health_sets.clear();
    const u_archive::array_ptr rows = in.r_array(0, "gasmask_health_sets", "rec_%04d");
    if (!rows)
        return;
    // Checked before the reserve, so a corrupt count cannot ask for a huge allocation. At 7 bytes
    // a record, 10 stages need at least 70 bytes of data.
    if (!rows->count_fits(least_stage_bytes)) {
        in.fail("gasmask record: %u condition stages are more than its data holds", rows->count());
        return;
    }
    health_sets.reserve(rows->count());
    for (auto* row = rows->next(); row && *row; row = rows->next())
        health_sets.push_back(read_mask_stage(**row));
    // current_health_set walks neighbouring pairs and relies on this descending order. The sort is
    // stable, so stages with equal thresholds keep their order from the record.
    std::stable_sort(health_sets.begin(), health_sets.end(),
                     [](const health_set& a, const health_set& b) { return a.threshold > b.threshold; });
}

void gasmask::static_params::save_health_sets(u_archive& out) const
{
    auto rows = out.w_array(0, "gasmask_health_sets", "rec_%04d", u32(health_sets.size()));
    if (!rows)
        return;
    for (const health_set& stage : health_sets) {
        u_archive& r = **rows->next();
        r.w_fp32(0, "threshold", "fp32", stage.threshold);
        r.w_str(0, "texture_dif", stage_texture_kind, stage.texture_dif);
        r.w_str(0, "texture_dis", stage_texture_kind, stage.texture_dis);
        r.w_str(0, "crash_bone", "locator_str", stage.crash_bone);
        r.w_str(0, "gh_hud_particles", stage_particles_kind, stage.gh_hud_particles);
        r.w_str(0, "gh_particles", stage_particles_kind, stage.gh_particles);
        r.w_str(0, "gh_sound", "sound", stage.gh_sound.name());
    }
    // One step past the last record, matching the reader, whose loop also calls next once more to
    // find the end.
    rows->next();
}

// A stage covers the conditions from just above the next lower threshold up to and including its
// own. With thresholds 0.75, 0.5 and 0.25, a condition of 0.6 gives the 0.75 stage, 0.5 gives the
// 0.5 stage, 0.1 gives the last and 0.9 gives null. Of two equal thresholds the later stage is the
// one found, since the range between them is empty. The pointer leads into health_sets and lasts
// only while that vector is unchanged.
const gasmask::health_set* gasmask::static_params::current_health_set(float condition) const
{
    const size_t n = health_sets.size();
    if (n == 0)
        return nullptr;
    for (size_t i = 1; i < n; ++i)
        if (health_sets[i].threshold < condition && condition <= health_sets[i - 1].threshold)
            return &health_sets[i - 1];
    return condition <= health_sets[n - 1].threshold ? &health_sets[n - 1] : nullptr;
}

// Null means either an intact mask or one without a record or stages; callers that must tell these
// apart check the record themselves.
const gasmask::health_set* gasmask::current_health_set() const
{
    const static_params* record = mask_params();
    return record ? record->current_health_set(health) : nullptr;
}

// ---- hits --------------------------------------------------------------------------------------

bool gasmask::hit(hit_info& h)
{
    uobject* holder = parent.get();
    const base_npc* body = holder ? holder->dcast_base_npc() : nullptr;
    if (body && (body->npc_flags & npc_keeps_mask_whole) && !activated_item())
        return false;
    // The stage is taken before and after the base lowers the health, and the two are compared by
    // address, which works because both point into the same vector.
    const health_set* before = current_health_set();
    if (!device::hit(h))
        return false;
    const health_set* after = current_health_set();
    // One reaction for the stage reached, even when the hit skips others: with thresholds 0.75,
    // 0.5 and 0.25, a fall from 0.8 to 0.4 plays the 0.5 stage alone.
    if (after != before && after)
        stage_reaction(*after);
    // Refreshes the world model only; the view model's meshes go through update_hud_crash_bones.
    update_bone_visibility();
    return true;
}

// A living holder gets particles only on the HUD, and only when it is the controlled entity. A
// loose mask, or one on a dead holder, plays the world particles at its own position. The sound is
// played in either case.
void gasmask::stage_reaction(const health_set& after)
{
    uobject* holder = parent.get();
    if (holder && holder->is_alive()) {
        chudmanager* hud = game_hud();
        if (g_level && holder == g_level->controlled_entity() && hud && after.gh_hud_particles.size())
            hud->track_particles().play(after.gh_hud_particles, 0, true, false, 0, nullptr, gtl::weak_ptr<uobject>());
    } else if (g_level && after.gh_particles.size()) {
        g_level->play_particles(matrix4::to_43T(xform), {0, 0, 0}, after.gh_particles, gtl::weak_ptr<uobject>(),
                                str_shared::empty, 0xFFFFFFFF);
    }
    play_hit_sound(after.gh_sound);
}

void gasmask::on_hit(const hit_info& h)
{
    hit_info copy = h;
    // The bone belongs to the hit on the wearer, so it is not carried over to the mask.
    copy.bone = 0xFFFF;
    const u32 now = engine.timing().engine_time();
    // The subtraction is unsigned, so the elapsed time stays right when the millisecond counter
    // wraps.
    const float elapsed = float(now - last_hit_time) * 0.001f;
    const static_params* record = mask_params();
    float k = 1;
    // Hits in quick succession count for less: the factor grows with the time since the last one,
    // from 0.001 up to 1. At an apply speed of 0.5, a hit one second after the last keeps half its
    // power. Without a record the speed is 0 and the factor stays at its floor.
    if (!mask_single_play()) {
        k = std::clamp(elapsed * (record ? record->mp_hit_apply_speed : 0.0f), 0.001f, 1.0f);
        copy.power = (record ? record->mp_hit : 0.0f) * h.power;
    } else {
        k = std::clamp(elapsed * (record ? record->single_hit_apply_speed : 0.0f), 0.001f, 1.0f);
        // In single play the incoming power is ignored; the mask takes hit_force, scaled below.
        copy.power = hit_force;
    }
    copy.power *= k;
    // Stored before the hit is tried, so a hit the mask refuses also restarts the wait.
    last_hit_time = now;
    (void)hit(copy);
    // Tests the health rather than the result of the hit, so a mask already at zero notifies its
    // wearer again on a later hit.
    if (health <= 0)
        if (human* wearer = parent.get() ? parent.get()->dcast_human() : nullptr) {
            wearer->notify_gasmask_begin(0);
            wearer->notify_gasmask(0);
        }
}

void gasmask::reduce_health(const hit_info& h, float& value)
{
    uobject* holder = parent.get();
    if (!holder) {
        device::reduce_health(h, value);
        return;
    }
    hit_info copy = h;
    const cplayer* player = holder->dcast_cplayer();
    const cplayer::static_params* record = player ? player->player_params() : nullptr;
    // The set for the difficulty is looked up only when the record has some. Without a record or
    // sets, the mask counts as one that may not break.
    const bool may_break = record && !record->balance_sets.empty() &&
                           record->balance_set(player->difficulty_id()).gasmask_remove_on_death;
    // In single play a player's mask that may not break has the power capped just under its
    // remaining value: with 0.3 left, a hit of 0.5 is passed on as 0.29. A power equal to the
    // value is capped too.
    if (mask_single_play() && player && !may_break && copy.power >= value)
        copy.power = value - 0.01f;
    device::reduce_health(copy, value);
}

void gasmask::play_hit_sound(const usound::sound& sound)
{
    if (!g_sound || sound.definition.expired())
        return;
    // A copy is played, so the stage's own sound in the shared record stays as it was loaded.
    usound::sound copy = sound;
    uobject* holder = parent.get();
    if (holder && g_level && holder == g_level->controlled_entity() && activated_state()) {
        usound::play_params how;
        how.flags = worn_hit_play_flags;
        g_sound->play(copy, how);
        return;
    }
    // A mask not worn by the controlled entity sounds from its own place in the world.
    g_sound->play(copy, obj_play_params(gtl::weak_ptr<uobject>(this), {xform.c.x, xform.c.y, xform.c.z}, 0, 0, 0.0f));
}

// ---- the crack meshes --------------------------------------------------------------------------

void gasmask::set_crash_bones(urender::model* shown)
{
    const static_params* record = mask_params();
    uskeleton::skeleton* control = shown ? shown->control() : nullptr;
    if (!record || !control || record->health_sets.empty())
        return;
    // Every stage's mesh is hidden before one is shown, so at most one stays visible. Doing both
    // in a single pass could hide the right mesh again when two stages name the same bone.
    for (const health_set& stage : record->health_sets)
        if (const u16 id = crash_bone_id(shown, stage.crash_bone); id != 0xFFFF)
            (void)control->attp_visible(id, 0, 0);
    const health_set* now = current_health_set();
    if (const u16 id = now ? crash_bone_id(shown, now->crash_bone) : u16(0xFFFF); id != 0xFFFF) {
        (void)control->attp_visible(id, 1, 0);
        return;
    }
    // Reached when no stage applies or the stage's mesh is not in this model. Health above the
    // first threshold shows the first stage's mesh.
    const health_set& first = record->health_sets.front();
    const u16 intact = crash_bone_id(shown, first.crash_bone);
    if (health > first.threshold && intact != 0xFFFF) {
        (void)control->attp_visible(intact, 1, 0);
        return;
    }
    // The last resort is the lowest stage's mesh, for instance when the current stage names a bone
    // this model lacks.
    if (const u16 id = crash_bone_id(shown, record->health_sets.back().crash_bone); id != 0xFFFF)
        (void)control->attp_visible(id, 1, 0);
}

void gasmask::update_bone_visibility()
{
    set_crash_bones(model.get());
}

void gasmask::update_hud_crash_bones()
{
    if (chud_item* view = hud_item())
        set_crash_bones(view->hud_model.get());
}

// ---- taking and using --------------------------------------------------------------------------

namespace {

// The threshold a found mask must beat: that of the player's mask's stage,
// the last stage's for an intact one or with fewer than two stages.
float replace_threshold(const gasmask::static_params& record, const gasmask& worn)
{
    // Callers must make sure there is at least one stage, since back() on an empty list is
    // undefined. With thresholds 0.75, 0.5 and 0.25 and a worn mask at 0.4, the found one must be
    // above 0.5.
    const gasmask::health_set* stage = worn.current_health_set();
    if (!stage || record.health_sets.size() < 2)
        return record.health_sets.back().threshold;
    return stage->threshold;
}

} // namespace

bool gasmask::can_be_taken(const cplayer* player, int code, int& out, int force, u32 extra) const
{
    out = 0;
    // The base's own code goes into this local and is dropped, so `out` reports only the
    // comparison made here.
    int useless = 0;
    if (!device::can_be_taken(player, code, useless, force, extra))
        return false;
    const static_params* record = mask_params();
    // A kind without stages: every mask counts as intact.
    if (!record || record->health_sets.empty())
        return true;
    if (health < record->health_sets.back().threshold)
        return false;
    const gasmask* worn = player ? player->gasmask_item() : nullptr;
    if (!player || !worn)
        return true;
    // While the worn mask is in any other state, such as a transition, a better condition alone
    // does not allow the swap.
    const u8 state = worn->current_state();
    if ((state == state_deactivated || state == state_activated || state == no_state) &&
        health > replace_threshold(*record, *worn))
        return true;
    // A caller that passes a code is told yes with the code in `out`, which sets this apart from a
    // plain yes that leaves 0. A caller passing 0 is refused.
    out = code;
    return code != 0;
}

void gasmask::use_action(const cplayer* player, str_shared& action, str_shared& hint)
{
    const static_params* record = mask_params();
    const bool staged = record && !record->health_sets.empty();
    // Below the lowest threshold both strings are left as they came, so no use is offered.
    if (staged && health < record->health_sets.back().threshold)
        return;
    const gasmask* worn = player ? player->gasmask_item() : nullptr;
    if (!worn) {
        device::use_action(player, action, hint);
        return;
    }
    // Without stages the bar is -1, which any health from zero up passes.
    const float g = staged ? replace_threshold(*record, *worn) : -1.0f;
    // An action that is already set is kept.
    if (health > g && action.size() == 0)
        action = item_params().using_action_replace;
}

void gasmask::on_item_take(int how)
{
    // Emptied before the base runs, so a taken mask brings no filter time with it and has to load
    // from its new holder's stock.
    current_time = total_time = 0;
    device::on_item_take(how);
}

void gasmask::on_item_drop()
{
    device::on_item_drop();
    // The base's drop comes first, so the broken mask is destroyed only after that work is done.
    if (!is_alive() && g_entities)
        g_entities->e_destroy(gtl::weak_ptr<uobject>(this), 0);
}

// ---- the world use -----------------------------------------------------------------------------

void gasmask::use_begin(const object_ref& user)
{
    const cplayer* player = player_of(user);
    const gasmask* own = player ? player->gasmask_item() : nullptr;
    if (!own || own == this) {
        device::use_begin(user);
        return;
    }
    // With another mask in use, a mask lying loose or without a holder does nothing here.
    if (!taken_with_holder() || !parent.get())
        return;
    net_use_replace(user);
    device::use_begin(user);
}

void gasmask::use_end(const object_ref& user)
{
    const cplayer* player = player_of(user);
    const gasmask* own = player ? player->gasmask_item() : nullptr;
    if (!player || (own && own != this))
        return;
    device::use_end(user);
    if (chudmanager* hud = game_hud())
        hud->show_gasmask(1, false);
}

void gasmask::use_replace(const object_ref& user)
{
    if (cplayer* player = player_of(user))
        player->do_replace_gasmask(this);
}

void gasmask::net_use_begin(const object_ref& user)
{
    // Marks the hold as open; net_use_end sends its use only while this is set.
    net_use_active = true;
    const static_params* record = mask_params();
    if (cplayer* player = player_of(user))
        player->on_replace_gasmask(record ? record->gasmask_replace_interval : 0, this);
}

void gasmask::net_use_end(const object_ref& user)
{
    // Already cleared when the wait ended in a replacement, so letting go afterwards sends no
    // second use.
    if (!net_use_active)
        return;
    net_use_active = false;
    if (cplayer* player = player_of(user))
        player->replace_gasmask_reset();
    send_mask_use(user, *this, net_core::use_begin_end);
}

void gasmask::net_use_replace(const object_ref& user)
{
    send_mask_use(user, *this, net_core::use_replace);
}

void gasmask::use_begin_replace(cplayer* player)
{
    const object_ref user(static_cast<uobject*>(player));
    replaced_by = user;
    // Cleared before the replace use goes out, so that the later release of the key is ignored by
    // net_use_end.
    net_use_active = false;
    net_use_replace(user);
}

void gasmask::show_useless_item()
{
    if (chudmanager* hud = game_hud())
        hud->show_gasmask(1, true);
}

void gasmask::correct_links(const void* id_map)
{
    const auto* moved = static_cast<const entities_core::id_map*>(id_map);
    // 0xFFFF stands for no filter and is not looked up; an id the map does not hold is kept.
    if (!moved || current_filter_id == 0xFFFF)
        return;
    if (const auto* found = moved->find(current_filter_id); found != moved->end())
        current_filter_id = found->second;
}
