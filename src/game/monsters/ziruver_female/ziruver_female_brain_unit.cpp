/*
 * Tracks which surface she is on (ground, ceiling or one of two wall sides) and fits the base
 * brain's movement, attacks and animations to it. While the state is still unset,
 * update_preconds() works it out from the nearest cover; later on_path_completed() derives it from
 * the cover she reached, and state() sets it on request. The body's wall direction parameter is
 * updated along with these changes. The cover she holds in cur_cover goes with the state, and both
 * decide whether her routes must run over covers. Saving writes the state, the covers as ids and
 * the callback, and loading reads them back in the same order.
 */
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"

#include <cmath>
#include <cstdio>

#include "ai/cover/ucover.h"
#include "ai/tasks/script_selector_task.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/log/log.h"

namespace {

// Where she drops with no ground point below her, "dist" takes this.
constexpr float drop_height_unknown = 2.0f;

float key_of(const _vector& p)
{
    return ucover::manager::position_key(p.x, p.y, p.z);
}

} // namespace

ziruver_female_brain_unit::~ziruver_female_brain_unit() = default;

float ziruver_female_brain_unit::squared_distance(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

ziruver_female* ziruver_female_brain_unit::object() const
{
    uobject* body = owner();
    return body ? body->dcast_ziruver_female() : nullptr;
}

u8 ziruver_female_brain_unit::kind_of(const ucover::cover& item)
{
    const ucover::cover_type* type = ucover_manager ? ucover_manager->type_of(item) : nullptr;
    return type ? type->type : 0;
}

ai::scripts ziruver_female_brain_unit::current_script() const
{
    return task().current_scr();
}

// ---- the surface state -------------------------------------------------------------------

void ziruver_female_brain_unit::state(enf_state s)
{
    // Setting the same state again does nothing, so a repeated ground state doesn't release a
    // cover.
    if (s == _state)
        return;
    _state = s;
    // Entering the ground state gives up her cover, both here and in the base brain. Code that
    // wants the ground state and the cover together must write _state itself, as
    // on_path_completed() does.
    if (s == ziruver_female::enf_ground) {
        cur_cover.reset();
        (void)clear_cover(0);
    }
    if (ziruver_female* body = object())
        body->wall_dir_param_value(s);
}

ziruver_female_brain_unit::enf_state ziruver_female_brain_unit::wall_side(const ucover::cover& item,
                                                                           const _vector& position, const _vector& eye)
{
    // The sign of the horizontal cross product of the wall's normal and her facing tells which way
    // she looks along the wall; height is ignored. With normal (0, 0, 1) and the eye 1 m towards
    // +x, 0 * 0 - 1 * 1 = -1 gives enf_walls_x; with the eye towards -x it is +1 and gives
    // enf_walls_nx. Zero also gives enf_walls_nx.
    const _vec3<float> n = compression::decompress::normal(item.direction);
    const float dx = eye.x - position.x, dz = eye.z - position.z;
    return n.x * dz - n.z * dx < 0 ? ziruver_female::enf_walls_x : ziruver_female::enf_walls_nx;
}

ziruver_female_brain_unit::enf_state ziruver_female_brain_unit::init_state(const _vector& position, const _vector& eye)
{
    ucover::manager* covers = ucover_manager;
    u32 index = 0;
    const ucover::cover* first = covers ? covers->find_cover_ptr(position, index) : nullptr;
    // With no cover to judge by, the state set beforehand stands, which is why update_preconds()
    // puts the ground there first.
    if (!first)
        return _state;
    const float end_key = key_of(first->position) + scan_window;
    float best = near_reach;
    ucover::cover* candidate = nullptr;
    for (ucover::cover* c = covers->cover_ptr(index); c && key_of(c->position) < end_key; c = covers->cover_ptr(++index)) {
        const float d2 = squared_distance(c->position, position);
        // near_reach is compared with a squared distance. `best` shrinks with each accepted cover,
        // so the last one accepted is the nearest and its state is the one that remains.
        if (d2 > best)
            continue;
        switch (kind_of(*c)) {
        case wall_cover:
            _state = wall_side(*c, position, eye);
            candidate = c;
            break;
        case ceiling_cover:
            _state = ziruver_female::enf_ceil;
            candidate = c;
            preconds.set(ai::precond_sleep);
            break;
        case ground_cover:
            _state = ziruver_female::enf_ground;
            // On the ground she holds no cover, so a nearer ground cover also discards a wall or
            // ceiling candidate found earlier.
            candidate = nullptr;
            break;
        default:
            // Goes to the next cover without lowering `best`, so a cover of another kind can't
            // hide a usable one that is farther away.
            continue;
        }
        best = d2;
    }
    if (candidate) {
        cur_cover = gtl::weak_ptr<ucover::cover>(candidate);
        base_brain_unit::cover(cur_cover, 0.0f, 1);
    }
    return _state;
}

bool ziruver_female_brain_unit::ground_height(float& height)
{
    const uobject* body = owner();
    if (!body || !graph())
        return false;
    // The ground position is refreshed from the body's present place before it is read; an old one
    // would give the height above some earlier spot.
    update_light(body->xform.c, valid_y_offset(), max_multiplier(), 0, 0);
    const ground::pos& at = ground_position();
    if (!at.valid())
        return false;
    const _vector point = graph()->position(at);
    height = body->xform.c.y - point.y;
    // Zero or a negative height counts as no answer, though `height` has been written by then, so
    // callers must test the result before using it.
    return height > 0;
}

bool ziruver_female_brain_unit::drop()
{
    ziruver_female* body = object();
    // There is nothing to drop from on the ground, or without a body. The surface state isn't
    // changed here.
    if (!body || _state == ziruver_female::enf_ground)
        return false;
    task().cur_scr_id(ai::scr_ziruver_drop);
    float height = 0;
    // With the body at y = 7.5 over ground at 3 the parameter becomes 4.5; with the ground at 8
    // the height is -0.5, which is refused, and 2.0 is passed.
    body->dist_param_value(ground_height(height) ? height : drop_height_unknown);
    return true;
}

bool ziruver_female_brain_unit::play_crit()
{
    if (!fighting())
        return false;
    const base_task* current = tasks.cur_task();
    const script_selector_task* selector = current ? current->is_script_selector_task() : nullptr;
    // The critical reaction replaces a script just when the running task is a script selector that
    // lets light damage interrupt it and no jump script is set.
    if (!selector || !selector->is_interrupts(ai::precond_light_damage) || !animation.jump_script.empty())
        return false;
    task().cur_scr_id(ai::scr_ziruver_crit);
    return true;
}

// ---- queries -------------------------------------------------------------------------------

bool ziruver_female_brain_unit::only_cover_route() const
{
    if (cover_route_mode)
        return true;
    const ucover::cover* c = cur_cover.get();
    if (!c)
        return false;
    // On a wall or ceiling, or at a cover with no ground cell, she has no ground to route over.
    if (on_wall_or_ceiling() || c->ground_cell == -1)
        return true;
    ucover::manager& covers = *ucover_manager;
    // On a cover that does have a ground cell, one link with bit 0x80 set is enough to keep her to
    // cover routes.
    for (const ucover::link* l = covers.find_link(*c); l != covers.links.end() && l->from.object_nolink().get() == c;
         ++l)
        if (l->lnk_type & 0x80)
            return true;
    return false;
}

void ziruver_female_brain_unit::complete_movement()
{
    // On walls and the ceiling the base class's completion is skipped altogether.
    if (_state == ziruver_female::enf_ground)
        monster_brain_unit::complete_movement();
}

float ziruver_female_brain_unit::attack_min_distance() const
{
    const ziruver_female* body = object();
    // Both attack distances come from the range attack's own window, so the base brain and that
    // action work with the same limits. Without a body they are 0.
    return body ? body->female_params().actions[ziruver_female::act_range].dist_min : 0.0f;
}

float ziruver_female_brain_unit::attack_max_distance() const
{
    const ziruver_female* body = object();
    return body ? body->female_params().actions[ziruver_female::act_range].dist_max : 0.0f;
}

int ziruver_female_brain_unit::override_update_yaw(float delta)
{
    // During the range attack part the base class's yaw update isn't run at all.
    if (current_part() == ai::part_range_attack)
        return 1;
    return monster_brain_unit::override_update_yaw(delta);
}

int ziruver_female_brain_unit::aimap_clamp_mode() const
{
    // Three scripts use the base class's clamp mode; while another script runs the mode is 0.
    const ai::scripts s = running_script();
    if (s == ai::scr_ziruver_ground_range_attack || s == ai::scr_ziruver_wander || s == ai::scr_ziruver_ground_roar)
        return monster_brain_unit::aimap_clamp_mode();
    return 0;
}

str_shared ziruver_female_brain_unit::trans_action(const str_shared& name) const
{
    static const str_shared big_flinch("big_flinch"), ground_big_flinch("ground_big_flinch"),
        small_flinch("small_flinch"), no_action("0");
    // The two replacements can't collide, as they test different names: a big flinch is exchanged
    // on the ground, and a small one becomes "0" when she isn't fighting.
    if (_state == ziruver_female::enf_ground && name == big_flinch)
        return ground_big_flinch;
    if (!fighting() && name == small_flinch)
        return no_action;
    return name;
}

void ziruver_female_brain_unit::cur_action(const str_shared& name, int a, int b, int c)
{
    // A zero `c` becomes 1 while she is dropping; a nonzero value from the caller is passed on
    // unchanged.
    if (c == 0)
        c = current_script() == ai::scr_ziruver_drop ? 1 : 0;
    monster_brain_unit::cur_action(name, a, b, c);
}

ai::precond ziruver_female_brain_unit::update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot,
                                                                    float dist, const sighted_object& foe,
                                                                    const memory_space::memory_info& info)
{
    // The base class runs in every state, so whatever it updates stays current. Its answer is then
    // narrowed: results other than can_melee_attack are reported as invalid even on the ground.
    const ai::precond p = monster_brain_unit::update_melee_attack_preconds(delta, dir, dot, dist, foe, info);
    return p == ai::precond_can_melee_attack && _state == ziruver_female::enf_ground ? p : ai::precond_invalid;
}

void ziruver_female_brain_unit::on_path_completed()
{
    monster_brain_unit::on_path_completed();
    // A cover held on a wall or ceiling is kept. Past this point she came from the ground or has
    // lost her cover, and takes the one the base brain holds.
    if (cur_cover.get() && on_wall_or_ceiling())
        return;
    cur_cover = base_brain_unit::cover();
    const ucover::cover* c = cur_cover.get();
    const uobject* body = owner();
    if (!c || !body)
        return;
    enf_state next = _state;
    switch (kind_of(*c)) {
    case wall_cover:
        next = wall_side(*c, body->xform.c, body->eye_position());
        break;
    case ground_cover:
        next = ziruver_female::enf_ground;
        break;
    case ceiling_cover:
        next = ziruver_female::enf_ceil;
        if (mental_state != 50)
            preconds.set(ai::precond_sleep);
        break;
    default:
        // A cover of another kind becomes her current cover but leaves the surface state as it
        // was.
        return;
    }
    // The ground would drop the cover she just reached: the state alone.
    if (next != _state) {
        _state = next;
        if (ziruver_female* f = object())
            f->wall_dir_param_value(next);
    }
}

// ---- the update and the tasks ----------------------------------------------------------------

void ziruver_female_brain_unit::construct(uobject* object, ground::holder* holder)
{
    // The default task is put in place before the base class is constructed, and one already set
    // is kept.
    if (!default_task())
        default_task(std::make_unique<ziruver_female_scripted_task>());
    monster_brain_unit::construct(object, holder);
}

void ziruver_female_brain_unit::add_npc_specific_tasks()
{
    // Her six action tasks are registered ahead of those the base class adds.
    for (action_task* each :
         {static_cast<action_task*>(&turn_task), static_cast<action_task*>(&melee_task),
          static_cast<action_task*>(&roar_task), static_cast<action_task*>(&range_task),
          static_cast<action_task*>(&lookout_task), static_cast<action_task*>(&wait_task)})
        tasks.add_task(each);
    monster_brain_unit::add_npc_specific_tasks();
}

void ziruver_female_brain_unit::update_preconds(u32 step)
{
    monster_brain_unit::update_preconds(step);
    if (_state != ziruver_female::enf_none)
        return;
    // The ground is the fallback init_state() returns when no cover is near. It also ends the
    // unset state, so the search isn't repeated at later updates, even if there is no body yet.
    _state = ziruver_female::enf_ground;
    ziruver_female* body = object();
    if (!body)
        return;
    body->wall_dir_param_value(init_state(body->xform.c, body->eye_position()));
}

// ---- saves ---------------------------------------------------------------------------------

void ziruver_female_brain_unit::save_active(u_archive& out)
{
    monster_brain_unit::save_active(out);
    out.w_u8(0, "_state", "u8", u8(_state));
    const ucover::cover* held = cur_cover.get();
    out.w_u16(0, "_cur_cover", "u16", held ? held->cover_id : ucover::cover::no_id);
    // Covers that no longer exist are left out of the count just as the loop below skips them, so
    // the count matches the entries written.
    u32 count = 0;
    for (const gtl::weak_ptr<ucover::cover>& a : anchors)
        count += a.get() ? 1 : 0;
    out.w_u32(0, "cover_count", "u32", count);
    u32 n = 0;
    for (const gtl::weak_ptr<ucover::cover>& a : anchors) {
        const ucover::cover* c = a.get();
        if (!c)
            continue;
        char name[24];
        // `n` numbers the entries written, not list positions, so names run on without gaps where
        // a dead link was skipped. The remainder keeps the number to four digits; load_active()
        // builds the same names.
        std::snprintf(name, sizeof(name), "_covers_%04u", n++ % 10000);
        out.w_u16(0, name, "u16", c->cover_id);
    }
    serializable_callback::serialize(out, "cb", &cb);
}

namespace {

// A saved cover link: empty, with a "!" line naming `what`, for none or
// one past the level's table.
gtl::weak_ptr<ucover::cover> saved_cover(u16 id, const char* what, bool none_allowed)
{
    ucover::manager* covers = ucover_manager;
    if (id == ucover::cover::no_id && none_allowed)
        return {};
    // Ids index the level's cover table: with 300 covers, 299 is accepted and 300 is logged and
    // dropped. An anchor entry saved as no_id is logged too, since just the current cover may be
    // none.
    if (!covers || id == ucover::cover::no_id || id >= covers->covers.size()) {
        rlog("! ziruver female: saved %s %u names no cover of the level; skipped", what, u32(id));
        return {};
    }
    return covers->find(id);
}

} // namespace

void ziruver_female_brain_unit::load_active(u_archive& in, u16 version)
{
    monster_brain_unit::load_active(in, version);
    const u8 saved = in.r_u8(0, "_state");
    // The check relies on enf_ceil being the highest state; a larger number can't be cast to a
    // meaningful one.
    if (saved > ziruver_female::enf_ceil) {
        rlog("! ziruver female: saved surface state %u is none; she stands on the ground", u32(saved));
        _state = ziruver_female::enf_ground;
        if (ziruver_female* body = object())
            body->wall_dir_param_value(_state);
    } else {
        // Written directly, because state() would act on covers that haven't been read yet.
        _state = enf_state(saved);
    }
    cur_cover = saved_cover(in.r_u16(0, "_cur_cover"), "current cover", true);
    anchors.clear();
    const u32 count = in.r_u32(0, "cover_count");
    // A damaged count can't keep the loop going, as it stops once the archive reports a failure.
    for (u32 n = 0; n < count && !in.failed(); ++n) {
        char name[24];
        std::snprintf(name, sizeof(name), "_covers_%04u", n % 10000);
        const gtl::weak_ptr<ucover::cover> c = saved_cover(in.r_u16(0, name), "anchor cover", false);
        // Entries beyond the list's capacity are still read before being dropped, so the callback
        // that follows is read from its proper place.
        if (c.get() && anchors.size() < anchors.max_count)
            (void)anchors.push_back(c);
    }
    serializable_callback::deserialize(in, "cb", &cb);
}
