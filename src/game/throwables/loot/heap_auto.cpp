// Auto bundles: the trigger sphere, the use requests for the local player
// inside it, the delivery timer and the activation timer; the call targets
// of the bundle's saved callbacks.

#include <iterator>

#include "core/log/log.h"
#include "game/throwables/loot/heap.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "physics/world/hit_trigger.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The three bodies give each bundle method a plain function signature, so that call_of can take it
// as a template argument and one function pointer type can serve every saved callback.
void give_away_body(heap& bundle) { bundle.give_away(); }
void activate_me_body(heap& bundle) { bundle.activate_me(); }
void pin_to_static_body(heap& bundle) { bundle.on_pin_to_static(); }

// A saved callback's target comes from a save: one that is no bundle is
// not called.
template <void (*Body)(heap&)>
void call_of(void* target)
{
    if (heap* bundle = static_cast<uobject*>(target)->dcast_heap())
        Body(*bundle);
}

// The order is a contract: entry i must match heap::call_targets[i] and the index given to
// heap_callback. Index 1, for example, is "heap:activate_me", activate_me_body and
// activate_me_cb(). The assertion below compares only the lengths, so a swapped pair would still
// build and call the wrong method.
const serializable_callback::function_type heap_calls[] = {
    &call_of<&give_away_body>,
    &call_of<&activate_me_body>,
    &call_of<&pin_to_static_body>,
};
static_assert(std::size(heap_calls) == std::size(heap::call_targets), "one method per call target");

// Registration runs as a side effect of initialising this constant, so no explicit set-up call is
// needed; the bool itself carries no information.
const bool s_heap_registered = [] {
    for (u32 i = 0; i < std::size(heap_calls); ++i)
        serializable_calltarget_registry_instance().append(heap::call_targets[i], heap_calls[i],
                                                           serializable_callback::kind_object);
    return true;
}();

serializable_callback heap_callback(heap* target, u32 index)
{
    // The target travels as a void pointer and call_of casts it back to uobject. It therefore has
    // to be stored as the uobject base: heap has several bases, and the address of another one may
    // differ.
    return serializable_callback(static_cast<uobject*>(target), serializable_callback::mark_object, heap_calls[index]);
}

// A player in the game: alive, and a known network player in a network game.
cplayer* playing(const gtl::weak_ptr<uobject>& entity)
{
    uobject* object = entity.get();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    if (!player || !player->is_alive())
        return nullptr;
    // Outside a network game being alive is enough; in one, the network core must exist and know
    // the entity as a player.
    if (engine.network_mode != 0 && (!unet || !unet->find_player(entity)))
        return nullptr;
    return player;
}

} // namespace

serializable_callback heap::give_away_cb() { return heap_callback(this, 0); }
serializable_callback heap::activate_me_cb() { return heap_callback(this, 1); }
serializable_callback heap::on_pin_to_static_cb() { return heap_callback(this, 2); }

void heap::activate_auto_heap(int on)
{
    // The flag has to be settled between destroying and creating the collision form, so that the
    // new form is built under the current type. A plain bundle stops after that, whatever `on`
    // says.
    const bool automatic = auto_type();
    destroy_cform();
    if (automatic)
        entity_flags &= ~entity_flag::collision_form;
    else
        entity_flags |= entity_flag::collision_form;
    create_cform();
    collidable(!automatic);
    if (!automatic)
        return;
    if (on)
        start_trigger();
    else
        stop_trigger();
    if (heap_type != type_auto)
        return;
    timer_queue& timers = engine.timing().queue();
    // Only the first delivery uses the short delay. Started at 10,000 ms, it falls due at 10,299;
    // give_away then spaces later ones by auto_delivery_timer.
    if (on)
        timers.add(give_away_cb(), now_ms() + first_give_ms);
    else
        (void)timers.remove(give_away_cb());
}

void heap::start_trigger()
{
    icform_shape::shape_list shapes;
    icform_shape::shape_def shape;
    shape.kind = icform_shape::shape_def::sphere;
    shape.center = {sphere.x, sphere.y, sphere.z};
    shape.radius = sphere.w;
    (void)shapes.push_back(shape);
    gtl::intrusive_ptr<icform_shape> form =
        g_nx_cform_creator ? g_nx_cform_creator->create_trigger_form(object_ref(this), shapes) : nullptr;
    // A repeated start replaces the earlier trigger form instead of leaving two active. If no form
    // could be created, the bundle ends up without a trigger.
    stop_trigger();
    trigger_form = form;
    if (!trigger_form)
        return;
    trigger_form->form_setup();
    trigger_form->activate(true);
}

void heap::stop_trigger()
{
    if (!trigger_form)
        return;
    trigger_form->destroy(true);
    trigger_form = nullptr;
}

void heap::on_trigger(const hit_trigger& event)
{
    cplayer* player = playing(event.other);
    if (!player)
        return;
    const object_ref who(player);
    bool give = false;
    {
        threading::scoped_lock<threading::spin_lock> hold(touching_lock);
        if (event.kind == hit_trigger::touch_began) {
            bool inside = false;
            for (const object_ref& each : touching)
                inside = inside || each.get() == player;
            // A repeated touch_began for a player already listed adds nothing and asks for no
            // second gift. A failed push_back also leaves `give` false.
            if (!inside && touching.push_back(who))
                give = heap_type == type_give_once;
        } else if (event.kind == hit_trigger::touch_ended) {
            for (u32 i = 0; i < touching.size(); ++i)
                if (touching[i].get() == player) {
                    touching.erase(i);
                    break;
                }
        }
    }
    // Given outside the lock: a use applied at once may look at the list.
    if (give)
        give_on_enter(who);
}

void heap::give_on_enter(const object_ref& entity)
{
    if (heap_type == type_give_once)
        do_give(entity);
}

void heap::do_give(const object_ref& player_ref)
{
    uobject* object = player_ref.get();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    // Each machine asks only for its own player, so several machines seeing the same touch do not
    // send the same request. A bundle's own holder is refused too.
    if (!player || object == parent.get() || !player->is_alive() || !g_level || g_level->player() != object)
        return;
    int reason = 0;
    // Both answers count: can_be_taken must return true and also leave `reason` at 0.
    if (!can_be_taken(player, 0, reason, 0, 0) || reason != 0)
        return;
    if (unet)
        unet->send_use(player_ref, object_ref(this), net_core::use_begin, 0);
}

u_vector<heap::object_ref> heap::touching_copy() const
{
    threading::scoped_lock<threading::spin_lock> hold(touching_lock);
    u_vector<object_ref> copy;
    if (!copy.reserve(touching.size()))
        rlog("! heap '%s': no room to copy the players inside", name().c_str());
    for (const object_ref& each : touching)
        (void)copy.push_back(each);
    return copy;
}

u32 heap::touching_count() const
{
    threading::scoped_lock<threading::spin_lock> hold(touching_lock);
    return touching.size();
}

void heap::give_away()
{
    if (heap_type != type_auto)
        return;
    const u_vector<object_ref> inside = touching_copy();
    if (inside.empty())
        return;
    // The list holds references, not owners, so an entry whose object is gone is skipped.
    for (const object_ref& each : inside)
        if (each.get())
            do_give(each);
    engine.timing().queue().add(give_away_cb(), now_ms() + auto_delivery_timer);
}

void heap::ready_for_something(int n)
{
    if (n != 0 && (heap_type == type_give_once || active_on_level))
        engine.timing().queue().add(activate_me_cb(), now_ms() + activate_delay_ms);
}

// The type and level flag are read again when the timer fires, so a change during the delay is
// respected. A plain bundle with active_on_level set passes 1 here, yet activate_auto_heap still
// gives it an ordinary collision form and no trigger.
void heap::activate_me() { activate_auto_heap(heap_type == type_give_once || active_on_level ? 1 : 0); }

void heap::update_use_flags()
{
    if (auto_type()) {
        // Auto bundles offer no use by hand; their use requests come from do_give.
        reset_use_flags();
        return;
    }
    inventory_item_object::update_use_flags();
}
