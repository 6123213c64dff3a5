// The ziruver female's moves over the cover links: what a link costs her
// route (a change of wall face 10,000 more, so routes keep to one face)
// and, at each link of the route, the jump action chosen from the two
// covers' geometry, their facing flags and the link type, then the ideal
// move onto the landing cover. A jump onto a cover another female clings
// to, or one her squad's cover groups shut, is refused: she stays on her
// current cover, which becomes her cover target again so that the
// movement plans anew.
//
// Threads: the thread that updates the brain (the movement's jump steps).

#include <cmath>

#include "ai/cover/ucover.h"
#include "core/fs/compression.h"
#include "game/monsters/harpy/cover_graph_search.h"
#include "game/monsters/ziruver_female/cover_dijkstra.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"

namespace {

constexpr u8 jump_link = 0x80, jump_variant = 0x40;
// The facing marks of a cover (its allowed actions) that pair two facing
// walls' jumps.
constexpr u8 mark_a = 0x08, mark_b = 0x10;
constexpr float facing_cosine = 0.5f;
// The ideal move's value off an attack.
constexpr float plain_move_value = 10.0f;
constexpr int attack_mode = 1;

_vector jump_offset(const _vector& a, const _vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0};
}

float jump_dot(const _vector& a, const _vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float jump_length(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

bool has_mark(const ucover::cover& c, u8 mark)
{
    return (c.allowed_actions & mark) != 0;
}

// The jump between two walls facing_cosine each other.
const char* across_action(u32 state, const ucover::cover& a, const ucover::cover& b, bool out)
{
    const bool ab = has_mark(a, mark_a) && has_mark(b, mark_b), ba = has_mark(a, mark_b) && has_mark(b, mark_a);
    if (!out)
        return nullptr;
    if (state == ziruver_female::enf_walls_nx)
        return ab ? "c2c_29" : ba ? "c2c_30" : "c2c_29d";
    return ba ? "c2c_30" : ab ? "c2c_29" : "c2c_30d";
}

} // namespace

// ---- the link cost -------------------------------------------------------------------------

ground::graph::link_cost ziruver_female_brain_unit::link_cost() const
{
    return ground::graph::link_cost::bind<&ziruver_female_brain_unit::dynamic_link_cost>(this);
}

float ziruver_female_brain_unit::dynamic_link_cost(const ucover::cover* from, const ucover::cover* to,
                                                   const ucover::cover* previous, u32 cost) const
{
    if (!from || !to)
        return float(cost);
    const uobject* body = owner();
    const _vector forward = body ? body->xform.k : _vector{0, 0, 1, 0};
    return float(cost) + 1.0f + face_change_cost(previous, *from, *to, _state, forward);
}

// ---- the jump step -------------------------------------------------------------------------

ai::parts ziruver_female_brain_unit::current_part() const
{
    const base_task* current = tasks.cur_task();
    const script_selector_task* selector = current ? current->is_script_selector_task() : nullptr;
    const ai_script* script = selector ? selector->script() : nullptr;
    const u32 at = selector ? selector->part_index() : 0;
    return script && at < script->parts.size() ? script->parts[at].code : ai::part_invalid;
}

void ziruver_female_brain_unit::stay_on_current_cover()
{
    (void)clear_cover(0);
    base_brain_unit::cover(cur_cover, 0.0f, 1);
}

bool ziruver_female_brain_unit::hold_on()
{
    if (current_part() != ai::part_stop_moving) {
        const base_task* current = tasks.cur_task();
        if (current != &task())
            return false;
        // While her scripted task stays the one selected the jump goes on;
        // another task taking over finds her held at her cover.
        if (tasks.try_select_task(current, controlled(), dead()))
            return false;
    }
    const ucover::cover* held = cur_cover.get();
    if (!held) {
        (void)clear_cover(0);
        return true;
    }
    const uobject* holder = held->owner.get();
    const bool free = holder == owner() || (!holder && ziruver_female::now_ms() >= held->next_lock);
    if (!free)
        return false;
    stay_on_current_cover();
    if (!lock_cover(0))
        (void)drop();
    return true;
}

bool ziruver_female_brain_unit::refuse_jump(const ucover::cover* target) const
{
    if (!target)
        return false;
    const group_bits* allowed = allow_cover_group_set();
    const group_bits* forbidden = forbid_cover_group_set();
    if (allowed && forbidden && !harpy_search::passes_groups(*target, *allowed, *forbidden))
        return true;
    uobject* holder = target->owner.get();
    ziruver_female* other = holder ? holder->dcast_ziruver_female() : nullptr;
    ziruver_female_brain_unit* brain = other ? other->brain() : nullptr;
    return brain && brain->cur_cover.get() == target;
}

ziruver_female_brain_unit::cover_jump ziruver_female_brain_unit::choose_cover_jump(u32 state, const ucover::cover& a,
                                                                                  const ucover::cover& b, u8 lnk_type)
{
    const _vector d = jump_offset(b.position, a.position);
    const _vec3<float> na = compression::decompress::normal(a.direction);
    const _vec3<float> nb = compression::decompress::normal(b.direction);
    const float v = na.x * nb.x + na.y * nb.y + na.z * nb.z;
    const bool side = d.x * na.z > d.z * na.x;
    const bool variant = (lnk_type & jump_variant) != 0;
    if (v < -facing_cosine) {
        const char* across = across_action(state, a, b, jump_dot(d, na) > 0);
        return {across ? across : side ? "c2c_57" : "c2c_5"};
    }
    if (v > facing_cosine) {
        const float span = jump_length(d);
        if (variant)
            return {side ? "c2c_45j" : "c2c_15j", cover_jump::dist, span};
        return {side ? "c2c_45" : "c2c_15", cover_jump::angle, span > 0 ? d.y / span : 0.0f};
    }
    if (side) {
        if (has_mark(a, mark_b) && jump_dot(d, nb) < 0)
            return {"c2c_37"};
        if (jump_dot(d, na) > 0)
            return {"c2c_42"};
        return {variant ? "c2c_48" : "c2c_52"};
    }
    if (has_mark(a, mark_a) && jump_dot(d, nb) < 0)
        return {"c2c_23"};
    if (jump_dot(d, na) > 0)
        return {"c2c_16"};
    return {variant ? "c2c_14" : "c2c_7"};
}

void ziruver_female_brain_unit::play_cover_jump(const ucover::link& link, const ucover::cover& from)
{
    const cover_jump jump = choose_cover_jump(_state, from, *cur_cover.get(), link.lnk_type);
    if (ziruver_female* body = object()) {
        if (jump.param == cover_jump::dist)
            body->dist_param_value(jump.value);
        else if (jump.param == cover_jump::angle)
            body->attack_angle_param_value(jump.value);
    }
    cur_action(str_shared(jump.action), 1, 1, 1);
}

// The action for the landing cover's kind; false when the step goes to the
// monster brain instead (a plain link: the state alone changes).
bool ziruver_female_brain_unit::play_jump(const ucover::link& link, const ucover::cover* target)
{
    const bool jump = (link.lnk_type & jump_link) != 0;
    // A cover without a type of the table counts as ground.
    const ucover::cover_type* type = target && ucover_manager ? ucover_manager->type_of(*target) : nullptr;
    const u8 kind = type ? type->type : ground_cover;
    const ucover::cover* origin = const_cast<ucover::link&>(link).from.object().get();
    const bool off_wall = _state == ziruver_female::enf_ground || _state == ziruver_female::enf_ceil;
    ziruver_female* body = object();
    const uobject* self = owner();
    const _vector to_target = target && self ? jump_offset(target->position, self->xform.c) : _vector{0, 0, 0, 0};
    const bool left = self && jump_dot(to_target, {self->xform.i.x, self->xform.i.y, self->xform.i.z}) < 0;
    if (kind == ground_cover || kind == ceiling_cover) {
        if (!jump) {
            state(kind == ground_cover ? ziruver_female::enf_ground : ziruver_female::enf_ceil);
            return false;
        }
        cur_action(str_shared(kind == ground_cover ? "ground" : "ceil"), 1, 1, 1);
        return true;
    }
    if (!jump || (off_wall && kind != wall_cover) || (!off_wall && !origin)) {
        state(left ? ziruver_female::enf_walls_x : ziruver_female::enf_walls_nx);
        return false;
    }
    if (off_wall) {
        if (body)
            body->dist_param_value(jump_length(to_target));
        cur_action(str_shared(left ? "walls_x" : "walls_nx"), 1, 1, 1);
        return true;
    }
    play_cover_jump(link, *origin);
    return true;
}

void ziruver_female_brain_unit::request_move_ideal(const gtl::weak_ptr<ucover::cover>& target, int mode, int flag)
{
    const ucover::cover* landing = target.get();
    if (mode == attack_mode && flag != 0)
        animation.set_move_ideal(enemy, target, landing ? landing->radius_metres() : 0.0f);
    else
        animation.set_move_ideal(target, plain_move_value);
}

int ziruver_female_brain_unit::on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag)
{
    if (fighting() && !animation.jump_script.empty() && hold_on())
        return 0;
    const gtl::weak_ptr<ucover::cover> target = const_cast<ucover::link&>(link).to.object();
    if (refuse_jump(target.get())) {
        stay_on_current_cover();
        return 0;
    }
    cur_cover = target;
    if (!play_jump(link, target.get()))
        return monster_brain_unit::on_move_jump_step(link, near_end, mode, flag);
    request_move_ideal(target, mode, flag);
    return 1;
}
