// What other parts of the game ask of an NPC body about its enemies: which
// enemy it has (the player, an NPC or a monster), the melee dodge notices,
// the animation signals it reacts to (the melee attack's start, the jump's
// and landing's sounds), the vision priority of a candidate target, the
// surface coefficients of its visibility shape, its deactivation, and the
// script triggers that hear what it perceives and meets on its way (sights,
// sounds, corpses, cover locks, the navigation map).
//
// Threads: the game thread, or the thread that updates the body (its own
// signals); no lock of the body.
#include "ai/brain/base_brain_unit.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "core/math/urandom.h"
#include "game/name_tables.h"
#include "core/math/saturate.h"
#include "game/world/materials/game_material_desc.h"
#include "game/world/materials/material_effects.h"
#include "objects/base/base_npc.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The brain's enemy while it lives; null otherwise.
uobject* living_enemy(const base_npc& body)
{
    const base_brain_unit* brain = body.base_brains();
    uobject* enemy = brain ? brain->enemy.get() : nullptr;
    return enemy && enemy->is_alive() ? enemy : nullptr;
}

// A draw of the game's generator below 0.7 of its range.
bool dodge_drawn()
{
    return float(urandom::game.draw()) / 32767.0f < 0.7f;
}

void warn_to_dodge(base_brain_unit* brain)
{
    if (brain && dodge_drawn())
        brain->melee_need_dodge = saturated_add(engine.timing().engine_time(), base_npc::melee_dodge_ms);
}

} // namespace

uobject::object_ref base_npc::player_enemy() const
{
    if (!is_alive())
        return object_ref(g_level ? g_level->player() : nullptr);
    uobject* enemy = living_enemy(*this);
    return enemy && enemy->dcast_cplayer() ? object_ref(enemy) : object_ref();
}

uobject::object_ref base_npc::npc_enemy() const
{
    uobject* enemy = living_enemy(*this);
    const bool npc = enemy && !enemy->dcast_cplayer() && !enemy->dcast_monster() && enemy->dcast_base_npc();
    return npc ? object_ref(enemy) : object_ref();
}

uobject::object_ref base_npc::monster_enemy() const
{
    uobject* enemy = living_enemy(*this);
    return enemy && enemy->dcast_monster() ? object_ref(enemy) : object_ref();
}

base_npc* base_npc::melee_enemy() const
{
    const base_brain_unit* brain = base_brains();
    uobject* enemy = brain ? brain->enemy.get() : nullptr;
    return enemy ? enemy->dcast_base_npc() : nullptr;
}

void base_npc::notify_melee_src()
{
    if (base_npc* enemy = melee_enemy())
        warn_to_dodge(enemy->base_brains());
}

void base_npc::notify_melee_dst()
{
    warn_to_dodge(base_brains());
}

// ---- signals ----

namespace {

// The jump's (16) or landing's (18) step sound of the material pair under
// the body: its shoe's step collection and the ground's material.
void play_jump_sound(base_npc& body, u32 step_type)
{
    mov_control* control = body.slow_mov_control();
    const uskeleton::skeleton* bones = body.skeleton();
    const uskeleton::model_value* data = bones ? bones->model.get() : nullptr;
    u16 ground = 0xFFFF;
    _vec3<float> contact, normal;
    if (!control || !data || !control->step_data(ground, contact, normal))
        return;
    ground = engine.materials().game_material(ground);
    const u16 shoe = data->step_collections.find(0, data->step_collections.sets.size());
    const game_material::step_desc* desc =
        shoe == 0xFFFF || ground == 0xFFFF ? nullptr : game_material::instance().step(shoe, ground);
    const bool landing = step_type == 18;
    const game_material::effect_desc* effect =
        desc ? &desc->effects[landing ? game_material::step_landing : game_material::step_jump] : nullptr;
    if (!effect || !game_material::sound_set(effect->sound))
        return;
    const u32* types = body.npc_params().sound_types;
    using st = base_npc::static_params;
    body.play_step_snd(step_type, effect->sound, {contact.x, contact.y, contact.z, 1},
                       types[landing ? st::st_landing : st::st_jump], desc->snd_pitch_min, desc->snd_pitch_max);
}

} // namespace

void base_npc::on_signal(const str_shared& signal)
{
    base_brain_unit* brain = base_brains();
    // The brain's melee-attack-starting flag.
    if (brain && signal == signals()->melee_attack_starting)
        brain->melee_active = 1;
    else if (brain && signal == signals()->melee_attack_started)
        brain->melee_active = 0;
    const str_shared& die_complete = npc_params().events[6];
    if (die_complete.size() != 0 && signal == die_complete)
        dying_mask &= ~2u;
    if (g_level && g_level->player() == this)
        return;
    if (signal == signals()->jump_start_begin)
        play_jump_sound(*this, 16);
    else if (signal == signals()->jump_landing_end)
        play_jump_sound(*this, 18);
}

// ---- vision and the visibility shape ----

void base_npc::surface_xform_coef(float& width, float& height, int strict) const
{
    const static_params& record = npc_params();
    width = strict ? record.strict_width_coef : record.width_coef;
    height = strict ? record.strict_height_coef : record.height_coef;
}

int base_npc::vision_priority(const object_ref& object, u32& priority) const
{
    (void)priority;
    uobject* seen = object.get();
    if (!seen)
        return 0;
    const base_brain_unit* brain = base_brains();
    if (seen->dcast_cplayer() && (is_enemy(seen) || (brain && brain->mental_state == 0)))
        return 1;
    const float dx = seen->xform.c.x - xform.c.x, dy = seen->xform.c.y - xform.c.y, dz = seen->xform.c.z - xform.c.z;
    if (dx * dx + dy * dy + dz * dz > 400.0f)
        return 0;
    return seen->is_alive() && brain && brain->enemy.get() == seen ? 1 : 0;
}

void base_npc::on_deactivate()
{
    uobject::on_deactivate();
    if (base_brain_unit* brain = base_brains())
        brain->on_deactivate();
}

// ---- the perception and movement listeners ------------------------------------------------------

namespace {

bool is_corpse(const uobject* object, int flag) { return object && !object->is_alive() && flag != 0; }

} // namespace

void base_npc::on_vision_trigger(const uobject* object, float value, int at_threat, int corpse) const
{
    (void)at_threat;
    vision_triggers.tell([&](vs::itrigger_feel& t) { t.check(object, value); });
    if (is_corpse(object, corpse))
        corpse_triggers.tell([](vs::itrigger_corpse& t) { t.signal(); });
}

void base_npc::on_sound_trigger(const uobject* object, float value, int light, int alert, int corpse)
{
    (void)light, (void)alert;
    hearing_triggers.tell([&](vs::itrigger_feel& t) { t.check(object, value); });
    if (is_corpse(object, corpse))
        corpse_triggers.tell([](vs::itrigger_corpse& t) { t.signal(); });
}

void base_npc::on_cover_locking(int cover_blocked, int path_blocked)
{
    cover_locking_triggers.tell([&](vs::itrigger_cover_locking& t) {
        if (cover_blocked)
            t.trigger_cover();
        if (path_blocked)
            t.trigger_path();
    });
}

void base_npc::on_ai_map_clamping(float squared_distance)
{
    ai_map_clamping_triggers.tell([&](vs::itrigger_ai_map_state& t) { t.ai_map_state(squared_distance); });
}

void base_npc::on_ai_map_leaving(float squared_distance)
{
    ai_map_leaving_triggers.tell([&](vs::itrigger_ai_map_state& t) { t.ai_map_state(squared_distance); });
}
