// The pickup: the frustum job that collects what lies in front of the
// player, the aim point and weight of a candidate, the NPC in front, and
// the frame's choice of the nearest item with its delayed change, the
// friend idle of the weapon and the HUD's use icon.

#include "game/player/sight/cplayer_pickup.h"

#include <algorithm>
#include <cmath>

#include "core/math/matrix4.h"
#include "core/math/ray_slab.h"
#include "game/cameras/ccamera_base.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/items/inventory_item_object.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/player_settings.h"
#include "game/player/player_static_params.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "spatial/spatial_db.h"
#include "uRender/front/frame_math.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Read against 1 - cosine: the weight's falling part reaches 0 where the cosine is about 0.293,
// roughly 73 degrees off the aim.
constexpr float aim_weight_cone = 0.70710677f;
// The nearest item changes this long after a new one was chosen (ms).
constexpr u32 nearest_item_delay = 5;

_vec3<float> xyz(const _vector& v) { return {v.x, v.y, v.z}; }
float dot(const _vec3<float>& a, const _vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
_vec3<float> sub(const _vec3<float>& a, const _vec3<float>& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Null counts as not alive, so callers can pass the result of a weak pointer's get() directly.
bool alive(const uobject* object) { return object && object->is_alive(); }

chudmanager* pickup_hud() { return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr; }

bool is_view_entity(const cplayer& player) { return g_level && g_level->viewed_entity() == &player; }

weapon* active_weapon_of(const cplayer& player)
{
    const inventory* items = player.player_inventory();
    return items ? items->active_weapon(0) : nullptr;
}

// A player without an inventory counts as not busy.
bool inventory_busy(const cplayer& player, int all)
{
    const inventory* items = player.player_inventory();
    return items && items->busy(1, all);
}

// The icon belongs to the viewed entity, so a player who is not being viewed leaves the HUD alone.
void hide_use_icon(const cplayer& player)
{
    if (chudmanager* hud = pickup_hud(); hud && is_view_entity(player))
        hud->deactivate_use_icon();
}


// The frustum query's collector: every candidate the filter accepts, and
// the accepted children attached at a point and drawn.
struct pickup_collector {
    // The collector borrows all three for the length of one query and owns none of them; the list
    // lives on the stack of pickup_update_mt.
    const cplayer* player;
    const player_pickup* pickup;
    player_pickup::candidate_list* list;

    // Works down the attachment tree. An object that is neither useful nor human, or that the
    // filter refuses, is left out itself but still has its children visited, so a useful thing
    // attached to a plain carrier is found. If the list cannot grow, this branch of the tree ends
    // there.
    void process(uobject& object)
    {
        const bool wanted = (object.object_flags.load(std::memory_order_relaxed) & object_flag::useful) ||
                            object.dcast_human();
        pickup_filter::object found;
        if (wanted && pickup_filter::filter(object, pickup->job_origin, pickup->job_direction, found)) {
            if (!grown(list->push_back(found), "pickup candidates"))
                return;
        }
        for (const gtl::weak_ptr<uobject>& link : object.children) {
            uobject* child = link.get();
            if (child && child->att_bone_id != uobject::no_bone && child->model)
                process(*child);
        }
    }
    void call(uspatial::entity** entities, unsigned int count)
    {
        for (unsigned int i = 0; i < count; ++i) {
            uobject* object = static_cast<spatial_entity*>(entities[i])->dcast_uobject();
            // The player is left out as a query result, and with that the children that would be
            // reached through the player.
            if (object && object != player)
                process(*object);
        }
    }
};

} // namespace

// ---- the pure parts -------------------------------------------------------------------------

bool pickup_filter::filter(const uobject& candidate, const _vec3<float>& origin, const _vec3<float>& direction,
                           object& out)
{
    // Widens each half extent so that a flat box keeps a usable radius: a thickness of 0 becomes
    // 0.001 instead of a division by zero.
    constexpr float grow = 0.001f;
    const _aabb3& box = candidate.bounding_box;
    const _vec3<float> centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                                 (box.min.z + box.max.z) * 0.5f};
    const _vec3<float> half = {(box.max.x - box.min.x) * 0.5f + grow, (box.max.y - box.min.y) * 0.5f + grow,
                               (box.max.z - box.min.z) * 0.5f + grow};
    // Refuses a box whose corners are swapped by more than the widening, and one holding values
    // that are not numbers.
    if (!(half.x > 0 && half.y > 0 && half.z > 0))
        return false;
    // In the box's unit space the inscribed ellipsoid is the unit sphere.
    const _matrix to_local = matrix4::inverse(candidate.xform);
    const _vec3<float> eye = sub(transform_point(origin, to_local), centre);
    const _vec3<float> ray = transform_direction(direction, to_local);
    const _vec3<float> u0 = {eye.x / half.x, eye.y / half.y, eye.z / half.z};
    const _vec3<float> du = {ray.x / half.x, ray.y / half.y, ray.z / half.z};
    const float du2 = dot(du, du);
    // The ray parameter of the point nearest the ellipsoid's centre, measured in unit space.
    // Clamping to 0 keeps that point from falling behind the eye. For u0 = (0, 0, -5) and du = (0,
    // 0, 1) it is 5 and q becomes the centre.
    const float t = du2 > 0 ? std::max(0.0f, -dot(u0, du) / du2) : 0.0f;
    _vec3<float> q = {u0.x + du.x * t, u0.y + du.y * t, u0.z + du.z * t};
    // A ray that misses the unit sphere is pulled to the surface point nearest to it: q = (2, 0,
    // 0) becomes (1, 0, 0). A ray that passes through keeps its point inside, so the aim point
    // follows the view across the object.
    if (const float length = std::sqrt(dot(q, q)); length > 1)
        q = {q.x / length, q.y / length, q.z / length};
    const _vec3<float> local = {centre.x + q.x * half.x, centre.y + q.y * half.y, centre.z + q.z * half.z};
    const _vec3<float> point = transform_point(local, candidate.xform);
    const _vec3<float> to = sub(point, origin);
    const float distance = std::sqrt(dot(to, to));
    // The distance is a divisor below. An eye inside the ellipsoid that looks away from its centre
    // gets t = 0 and its own position as the point, and so is refused here.
    if (!(distance >= 1e-7f))
        return false;
    // This is a true cosine only for a direction of length 1. A point at a right angle to the view
    // or behind it is refused.
    const float cosine = dot(direction, to) / distance;
    if (!(cosine > 0))
        return false;
    // The output is written only on acceptance; after a refusal the caller's object is as it was.
    out.point = {point.x, point.y, point.z, 1};
    out.object = const_cast<uobject*>(&candidate);
    out.distance = distance;
    out.cosine = cosine;
    return true;
}

// A live holder goes before the item found directly. The direct one is returned without a test, so
// callers must still check for null and for a dead object.
uobject* pickup_choice::chosen() const { return alive(holder) ? holder : direct; }

namespace {

const inventory_item_object* item_part(uobject& object)
{
    inventory_item* item = object.dcast_inventory_item();
    return item ? item->dcast_inventory_item_object() : nullptr;
}

} // namespace

// Finds what should be picked in place of a held item. A marked item gives its parent, unless that
// parent is itself an item object without the mark; in each other case the result is null and the
// item stands for itself.
uobject* pickup_holder_of(const uobject& item)
{
    const inventory_item_object* held = item_part(const_cast<uobject&>(item));
    if (!held || !held->held_marked())
        return nullptr;
    uobject* holder = item.parent.get();
    if (!holder)
        return nullptr;
    const inventory_item_object* holder_item = item_part(*holder);
    return !holder_item || holder_item->held_marked() ? holder : nullptr;
}

float pickup_weight(float cosine)
{
    const float c = std::clamp(cosine, -1.0f, 1.0f);
    // Dead on the aim this is 1. At a cosine of 0.9 it is (0.7071 - 0.1) / 0.7071, about 0.859,
    // and the returned weight is about 0.738.
    const float w = std::max(0.0f, (aim_weight_cone - (1 - c)) / aim_weight_cone);
    // The small addition keeps the weight above 0, since on_process_item divides by it. An item
    // outside the cone is not excluded but has its distance multiplied by 1000.
    return w * w + 0.001f;
}

bool pickup_ray_box(const _matrix& xform, const _aabb3& box, const _vec3<float>& origin,
                    const _vec3<float>& direction, float& entry)
{
    // In the object's own space the box is aligned with the axes, which is what a slab test needs.
    // The direction is not normalised after the transform, so a ray parameter means the same in
    // both spaces and the entry can be compared with world distances when the direction has length
    // 1.
    const _matrix to_local = matrix4::inverse(xform);
    const _vec3<float> o = transform_point(origin, to_local), d = transform_direction(direction, to_local);
    const float from[3] = {o.x, o.y, o.z}, along[3] = {d.x, d.y, d.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    float exit = 0;
    return ray_slab(from, along, lo, hi, entry, exit);
}

void pickup_frustum_of(const _matrix& view_matrix, float angle_degrees, float near, float depth, frustum& out)
{
    // The aspect of 1 makes the volume as wide as it is high, whatever the shape of the screen.
    const _matrix projection = urender::perspective(angle_degrees, 1.0f, near, depth);
    out.count = 0;
    out.do_construct_from_matrix44(matrix4::mul(view_matrix, projection), 0x3F);
    out._finalize();
}

void pickup_process_npc(const cplayer& player, uobject& candidate, const _vec3<float>& origin,
                        const _vec3<float>& direction, int flag, float friend_distance, float enemy_distance,
                        feel::vision::front& front)
{
    if (!candidate.dcast_base_npc() || candidate.dcast_cplayer() || !candidate.is_alive())
        return;
    // This comes before the ray test, so a living enemy among the candidates sets the mark even
    // when the aim misses its box. The mark stays set for the candidates that follow in the same
    // pass.
    if (player.is_enemy(&candidate))
        front.enemy_near = true;
    float entry = 0;
    if (!pickup_ray_box(candidate.xform, candidate.bounding_box, origin, direction, entry))
        return;
    // With an enemy near, a hit closer than enemy_distance takes this branch, where a nonzero flag
    // clears the NPC instead of storing it. Other hits need friend_distance. A later candidate
    // that qualifies replaces an earlier one.
    if (front.enemy_near && entry < enemy_distance) {
        if (flag)
            front.npc.reset();
        else
            front.npc = gtl::weak_ptr<uobject>(&candidate);
    } else if (entry < friend_distance) {
        front.npc = gtl::weak_ptr<uobject>(&candidate);
    }
}

namespace {

// The player's own vision over the pass's candidates: near 0.001, the cone
// of 90 degrees, one extra ray, ray flag 1; the player forces the rays of
// the objects near its aim.
struct pickup_priority {
    const cplayer* player;
    bool call(const uobject& object, u32& priority) { return player->vision_priority(object, priority); }
};

void run_vision_pass(const cplayer& player, player_pickup& p)
{
    // The query is bound to this local object, so the binding is good only while process_frustum
    // runs.
    pickup_priority priority{&player};
    p.vision.process_frustum(&player, p.job_origin, p.job_direction, 0.001f, 0.0f, 1, 1,
                             feel::vision::priority_query::bind<&pickup_priority::call>(&priority));
}

} // namespace

// ---- the job --------------------------------------------------------------------------------

void cplayer::pickup_update_mt()
{
    // The job reads the job_ fields and the two feel distances, not the frame's view fields.
    // pickup_update writes those inputs only after waiting for the previous job, which is why they
    // need no lock here.
    player_pickup& p = *m_pickup;
    feel::vision::front front;
    // Without a view the vision's records are left alone, and the front published below is the
    // empty one.
    if (p.job_view_set) {
        player_pickup::candidate_list list;
        pickup_collector collector{this, &p, &list};
        if (g_spatial_space)
            g_spatial_space->q_frustum(uspatial::dbase::batch_receiver::bind<&pickup_collector::call>(&collector),
                                       8, query_flag::collideable, &p.job_view, nullptr, 0, 0);
        // The old candidates go before the loop adds this pass's, so an object that left the
        // frustum is not carried over.
        p.vision.clear_candidates();
        // Each found object is tried as the NPC in front, but only useful ones become vision
        // candidates. A human without that flag is in the list for the first purpose alone.
        for (const pickup_filter::object& found : list) {
            pickup_process_npc(*this, *found.object, p.job_origin, p.job_direction, 0, p.feel_friend_distance,
                               p.feel_enemy_distance, front);
            if (found.object->object_flags.load(std::memory_order_relaxed) & object_flag::useful)
                (void)p.vision.add_candidate(*found.object);
        }
        if (list.empty())
            p.vision.clear_records();
        else
            run_vision_pass(*this, p);
    }
    // Published once, after the whole list has been gone through, so pickup_update does not see a
    // half-built front.
    p.vision.set_front(front);
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
    // The player may go once this is told: it comes last.
    p.jobs.finished();
}

// Ends all work that still refers to this player, in order: jobs not yet started are withdrawn, a
// running one is waited for, and then the timed callback is removed.
void cplayer::pickup_stop()
{
    threading::taskpool& pool = engine.pool();
    const u32 withdrawn = m_pickup->jobs.withdraw(pool, fastdelegate::MakeDelegate<&cplayer::pickup_update_mt>(this));
    if (withdrawn && g_entities)
        g_entities->ser_jobs.fetch_sub(s32(withdrawn), std::memory_order_release);
    m_pickup->jobs.wait(pool);
    // The pending change names this player.
    (void)engine.timing().queue().remove(player_callback<&cplayer::new_nearest_item>(*this));
    // With its callback removed a pending change would never fall due, and pickup_update queues a
    // new one only from idle.
    m_pickup->nearest_state = player_pickup::idle;
}

// ---- the frame ------------------------------------------------------------------------------

bool cplayer::pickup_make_frustum(frustum& out, _vec3<float>& origin, _vec3<float>& direction) const
{
    // A frustum is made only for a living, viewed player with a first-eye camera and a parameter
    // record. A missing HUD does not prevent it, while a HUD with pickup_block set does. On false
    // the three outputs are left untouched.
    const base_npc_cameras* set = cameras();
    const ccamera_base* current = set ? set->camera(set->active_kind()) : nullptr;
    const static_params* record = player_params();
    const chudmanager* hud = pickup_hud();
    if (!is_alive() || !is_view_entity(*this) || !current || !current->params || !current->params->first_eye ||
        !record || (hud && hud->sight.pickup_block))
        return false;
    const engine_camera& view = engine.camera();
    origin = xyz(view.position);
    direction = xyz(view.direction);
    // Seated on a holder (a station, a vehicle) the player reaches twice as
    // far.
    const float depth = alive(parent.get()) ? 2 * record->feel_distance : record->feel_distance;
    pickup_frustum_of(view.view_matrix, record->feel_angle, r_near_plane, depth, out);
    return true;
}

// Called by the timing queue. It only marks the change as due; the swap itself is made by
// pickup_update in a later pass.
void cplayer::new_nearest_item() { m_pickup->nearest_state = player_pickup::change_due; }

// Runs the frame in order: the weapon's friend idle from the last published front, the way out for
// a busy or climbing player, a new job if flag is set, then the choice from the vision's records,
// the use key and the icon. The choice does not wait for the job queued in the same call, so it
// can rest on an earlier job's findings.
void cplayer::pickup_update(int flag)
{
    player_pickup& p = *m_pickup;
    weapon* held = active_weapon_of(*this);
    if (!p.friend_idle_lock) {
        const feel::vision::front front = p.vision.front_seen();
        const uobject* npc = front.npc.get();
        if (alive(npc) && !front.enemy_near) {
            if (npc->is_friend(this) && !inventory_busy(*this, 0)) {
                weapon_lowered_for_friend = true;
                if (held)
                    held->friend_in();
            } else if (!weapon_lowered_for_friend && held) {
                held->friend_out();
            }
        } else if (weapon_lowered_for_friend) {
            // Clearing the mark here makes friend_out run once when the friend is gone, not in
            // each frame after.
            weapon_lowered_for_friend = false;
            if (held)
                held->friend_out();
        }
    }
    // Leaves before a job is queued or an item chosen; any use is finished and the icon hidden
    // first.
    if (inventory_busy(*this, 1) || ladder.get()) {
        finish_using(0, 0);
        hide_use_icon(*this);
        return;
    }
    update_cache();
    frustum view;
    const bool has_view = pickup_make_frustum(view, p.view_origin, p.view_direction);
    if (flag) {
        // The last job's inputs are rewritten only once it has ended.
        threading::taskpool& pool = engine.pool();
        p.jobs.wait(pool);
        p.job_view = view;
        p.job_view_set = has_view;
        p.job_origin = p.view_origin;
        p.job_direction = p.view_direction;
        // Without a record the distances of the last one stay in force.
        if (const static_params* record = player_params()) {
            p.feel_friend_distance = record->feel_friend_distance;
            p.feel_enemy_distance = record->feel_enemy_distance;
        }
        // The share and the queued mark are taken before the pool gets the job, because the job
        // may run and give both back before add returns.
        if (g_entities)
            g_entities->ser_share();
        p.jobs.queued();
        pool.add(fastdelegate::MakeDelegate<&cplayer::pickup_update_mt>(this));
    }
    pickup_choice choice;
    if (has_view) {
        // The loop works on a copy, so a job running at the same time can rebuild the vision's
        // records without disturbing it.
        p.vision.copy_records(p.tracked);
        for (const feel::vision::record& r : p.tracked) {
            uobject* object = r.object.get();
            pickup_filter::object found;
            // A record comes from an earlier view, so the object is filtered again with this
            // frame's origin and direction. That also yields the distance, cosine and point the
            // choice needs.
            if (alive(object) && r.visibility != 0 && (r.flags & feel::vision::in_view) &&
                pickup_filter::filter(*object, p.view_origin, p.view_direction, found))
                on_process_item(*object, found.distance, found.cosine, found.point, choice);
        }
    }
    uobject* chosen = choice.chosen();
    if (chosen != nearest_item.get()) {
        // A change takes two stages. The first differing frame queues the callback and goes to
        // pending; once the callback has marked it due, the next differing frame swaps. The item
        // taken is the one chosen in that later frame, which need not be the one that started the
        // delay.
        if (p.nearest_state == player_pickup::change_due) {
            // The use is ended while nearest_item still names the old item, before it is replaced.
            on_use_end(0, 0, 0, 1);
            nearest_item = gtl::weak_ptr<uobject>(chosen);
            p.nearest_secondary = choice.secondary;
            p.nearest_state = player_pickup::idle;
        } else if (p.nearest_state == player_pickup::idle) {
            engine.timing().queue().add(player_callback<&cplayer::new_nearest_item>(*this),
                                        engine.timing().engine_time() + nearest_item_delay);
            p.nearest_state = player_pickup::change_pending;
        }
    }
    use_target = nearest_item;
    if (alive(nearest_item.get())) {
        on_use_selected(1);
        // Holding the key begins a use as soon as an item is nearest; the in-progress flag keeps
        // it from beginning again each frame.
        if ((flags1 & player_flags1::use_key_held) && !(flags1 & player_flags1::use_in_progress))
            on_use_begin(0, 0);
    }
    if (!(flags1 & player_flags1::use_in_progress))
        pickup_draw(choice.best != nullptr, choice.secondary);
}

// Offers one visible object to the frame's choice. It must be takeable, not lie further off the
// aim than the previous best, and score within its usage distance before it competes with the best
// so far.
void cplayer::on_process_item(uobject& object, float distance, float cosine, const _vector& point,
                              pickup_choice& choice)
{
    player_pickup& p = *m_pickup;
    int secondary_reason = 0;
    if (!object.can_be_taken(this, 1, secondary_reason, 0, 0))
        return;
    const bool secondary = secondary_reason != 0;
    const _vec3<float> to_prev = sub(xyz(p.prev_best_point), p.view_origin);
    const float prev_length = std::sqrt(dot(to_prev, to_prev));
    // The cosine to the previous best point, less a small tolerance. If that point was at 0.95, a
    // candidate at 0.9 is held back and one at 0.9495 passes. With the eye exactly on the point
    // the limit is -0.001, which holds back nothing the filter accepted, since its cosines are
    // above 0.
    const float h = (prev_length > 0 ? dot(p.view_direction, to_prev) / prev_length : 0.0f) - 0.001f;
    const bool best_secondary = choice.best && choice.secondary;
    if (!best_secondary || secondary) {
        // An item the player has since taken is never offered again: it
        // holds no other back (else one taken while looked at would keep
        // every item off its old line of sight from being chosen).
        const uobject* prev = p.prev_best.get();
        if (alive(prev) && prev->parent.get() != this && prev != &object && cosine < h)
            return;
    }
    // Set before the score test, so an object too far to use still becomes the mark that later
    // candidates, in this frame and the next, are compared with.
    p.prev_best = gtl::weak_ptr<uobject>(&object);
    p.prev_best_point = point;
    // Lower is better. Two metres at a cosine of 0.9 score about 2.71 and straight ahead about
    // 2.0, so the usage distance is in effect shorter away from the aim.
    const float score = distance / pickup_weight(cosine);
    if (score > object.usage_distance(this))
        return;
    // A primary item replaces a secondary best whatever their scores, while a secondary one must
    // score lower. Against a primary best only another primary with a lower score wins.
    const bool replaces = (!choice.best || choice.secondary) ? (score < choice.score || !secondary)
                                                             : (!secondary && score < choice.score);
    if (choice.best && !replaces)
        return;
    // Clears what a secondary best left behind. chosen() prefers the holder, so a leftover one
    // would otherwise win over this primary item.
    if (!secondary && (!choice.best || choice.secondary))
        choice.holder = choice.direct = nullptr;
    choice.best = &object;
    choice.score = score;
    choice.secondary = secondary;
    if (uobject* holder = pickup_holder_of(object))
        choice.holder = holder;
    else
        choice.direct = &object;
}

void cplayer::pickup_draw(bool has_best, bool secondary)
{
    if (!is_view_entity(*this))
        return;
    player_pickup& p = *m_pickup;
    p.use_icon_shown = false;
    uobject* item = nearest_item.get();
    // A nearest item still stands but this frame offered no candidate, as during the delay before
    // a change: the HUD's icon is left as it is.
    if (alive(item) && !has_best)
        return;
    chudmanager* hud = pickup_hud();
    const weapon* held = active_weapon_of(*this);
    if (alive(item) && !use_blocked && !(held && held->is_aimed())) {
        if (inventory_busy(*this, 1))
            return;
        str_shared caption, key;
        item->use_action(this, caption, key);
        if (hud) {
            // The icon needs at least one of the two texts, and a secondary item does not get one.
            if ((caption.size() || key.size()) && !secondary)
                hud->activate_use_icon(caption, key, 0);
            else
                hud->deactivate_use_icon();
        }
        p.use_icon_shown = !secondary;
    } else if (!has_best && hud) {
        hud->deactivate_use_icon();
    }
}

void cplayer::try_reset_nearest()
{
    finish_using(0, 0);
    hide_use_icon(*this);
}

void cplayer::pickup_clear_candidates()
{
    // Dropping the previous best also lifts its hold on candidates further off the aim. The
    // nearest item and a pending change are not touched.
    m_pickup->vision.clear_records();
    m_pickup->prev_best.reset();
    m_pickup->tracked.clear();
}
