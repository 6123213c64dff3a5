// The entity registry's deferred requests: queueing and the four passes.

#include <utility>

#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "objects/base/parent_context.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/world/physics_world.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Requests about game objects are stored as records in one list per kind and acted on later, when
// a pass takes the lists. Hits, triggers and controller contacts share one physics lock and one
// pending flag, and each of the other lists has its own lock. Deaths raise no flag, so their
// passes look at the list itself, and they run under the serial claim. Reparents, unparents,
// detaches, attaches and physics links belong to the serial pass, and the attach pass follows it
// for the attaches. Records name objects by reference or by id and guid, which are resolved only
// when the pass runs, so a request whose object has gone by then is dropped.
guid guid_or_zero(const guid* identity)
{
    return identity ? *identity : guid::zero;
}

// Attaching with no point name means attaching at the parent's origin: the
// given offset does not apply.
matrix_43T attach_offset(const str_shared& point, const matrix_43T& offset)
{
    // A zero-length name is the test for "no point"; with a name the caller's offset is passed
    // through unchanged.
    if (point.size() != 0)
        return offset;
    return matrix_43T{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

// The id of a bone or locator of the object's skeleton; 0xFFFF without one.
u16 attach_point_id(const uobject& object, const str_shared& name)
{
    uskeleton::skeleton* skeleton = object.model ? object.model->control() : nullptr;
    // Each link of the chain may be null, and any gap gives the same answer as an object without a
    // model.
    if (!skeleton || !skeleton->model || !skeleton->model->skeleton)
        return 0xFFFF;
    return skeleton->model->skeleton->attp_id(name);
}

} // namespace

// ---- queueing -------------------------------------------------------------------

bool entities_core::register_hit(const object_ref& target, const ::hit_info& hit)
{
    // When the list does not accept the record, the flag stays as it was and the caller gets
    // false.
    if (!m_hits.add(m_physics_lock, hit_info{target, hit}, "hit"))
        return false;
    // Raised only after the record is in the list. The other way round, a pass could clear the
    // flag, find no record and leave the later one waiting behind a flag of 0.
    m_physics_pending.store(1, std::memory_order_release);
    return true;
}

bool entities_core::register_trigger(const object_ref& target, const hit_trigger& trigger)
{
    if (!m_triggers.add(m_physics_lock, hit_trigger_info{target, trigger}, "trigger"))
        return false;
    m_physics_pending.store(1, std::memory_order_release);
    return true;
}

bool entities_core::register_controller_hit(const object_ref& moving, const object_ref& other)
{
    if (!m_contacts.add(m_physics_lock, controller_hit_info{moving, other}, "controller hit"))
        return false;
    m_physics_pending.store(1, std::memory_order_release);
    return true;
}

// No pending flag is raised here: the physics and death passes ask m_deaths.empty() instead.
bool entities_core::register_death(const object_ref& target, const ::hit_info& hit)
{
    return m_deaths.add(m_death_lock, hit_info{target, hit}, "death");
}

bool entities_core::register_reparent(u16 child_id, const guid* child_guid, u16 parent_id, const guid* parent_guid,
                                      int flag)
{
    // The guids are copied into the record, so the caller's pointers need not outlive the call. A
    // null pointer is stored as guid::zero, and any nonzero flag as 1.
    reparent_info record{guid_or_zero(child_guid), guid_or_zero(parent_guid), child_id, parent_id, u8(flag ? 1 : 0)};
    if (!m_reparents.add(m_reparent_lock, std::move(record), "reparent"))
        return false;
    m_serial_pending.store(1, std::memory_order_release);
    return true;
}

bool entities_core::register_unparent(u16 id, const guid* identity, const _matrix& transform)
{
    if (!m_unparents.add(m_unparent_lock, unparent_info{transform, guid_or_zero(identity), id}, "unparent"))
        return false;
    m_serial_pending.store(1, std::memory_order_release);
    return true;
}

bool entities_core::register_attach(u16 child_id, const guid* child_guid, u16 parent_id, const guid* parent_guid,
                                    const str_shared& point, const matrix_43T& offset, int s0, int s1, int s2)
{
    // Three switches packed into bits 0, 1 and 2, which perform_attaches unpacks in the same
    // order. With s0 = 1, s1 = 0 and s2 = 7 the byte is 1 | 0 | 4 = 5, and the parent later
    // receives 1, 0, 1.
    const u8 flags = u8((s0 ? 1 : 0) | (s1 ? 2 : 0) | (s2 ? 4 : 0));
    attach_info record{offset, point, guid_or_zero(child_guid), guid_or_zero(parent_guid), child_id, parent_id, flags};
    if (!m_attaches.add(m_attach_lock, std::move(record), "attach"))
        return false;
    m_serial_pending.store(1, std::memory_order_release);
    return true;
}

// This form keeps the child as a reference and carries no switches; its list is emptied by the
// attach pass, not by the serial one.
bool entities_core::register_attach(const object_ref& child, u16 parent_id, const guid* parent_guid,
                                    const str_shared& point, const matrix_43T& offset)
{
    attach_info2 record{offset, point, child, guid_or_zero(parent_guid), parent_id};
    if (!m_attaches_by_ref.add(m_attach_ref_lock, std::move(record), "attach by reference"))
        return false;
    m_serial_pending.store(1, std::memory_order_release);
    return true;
}

bool entities_core::register_physics_link(const object_ref& object, const str_shared& object_point,
                                          const str_shared& target_point, float distance, const guid* target_guid,
                                          u16 target_id)
{
    // The target reference is left empty, which is how perform_physics_links knows to look the
    // target up by id and guid.
    physic_link_info record{object, {}, object_point, target_point, distance, guid_or_zero(target_guid), target_id};
    if (!m_physics_links.add(m_physics_link_lock, std::move(record), "physics link"))
        return false;
    m_serial_pending.store(1, std::memory_order_release);
    return true;
}

bool entities_core::register_physics_link(const object_ref& object, const str_shared& object_point,
                                          const str_shared& target_point, float distance, const object_ref& target)
{
    physic_link_info record{object, target, object_point, target_point, distance, guid::zero, 0};
    if (!m_physics_links.add(m_physics_link_lock, std::move(record), "physics link"))
        return false;
    m_serial_pending.store(1, std::memory_order_release);
    return true;
}

bool entities_core::register_detach_destroy(const object_ref& object, u32 countdown)
{
    if (!m_detaches.add(m_detach_lock, detach_info{object, countdown}, "detach"))
        return false;
    // The object is marked only once the request is queued, and only if it will be destroyed: a
    // countdown of 0 asks for a detach alone.
    if (uobject* living = object.get(); living && countdown != 0)
        living->object_flags |= object_flag::destroy_requested;
    m_serial_pending.store(1, std::memory_order_release);
    return true;
}

// ---- the physics pass -------------------------------------------------------------

void entities_core::perform_deff_actions_physics(int now)
{
    // Deaths are tested separately because they can be waiting while no hit, trigger or contact
    // is.
    if (!m_physics_pending.load(std::memory_order_acquire) && m_deaths.empty())
        return;
    {
        // Held while the handlers run: a handler on this thread may queue
        // more (the lock is re-entrant), other threads wait for the pass.
        threading::owner_spin_lock::holder hold(m_physics_lock);
        // Cleared before delivery, so that a handler which queues more sets it again and the next
        // pass is not skipped.
        m_physics_pending.store(0, std::memory_order_relaxed);
        deliver_hits();
        deliver_triggers();
        deliver_contacts();
    }
    // Looked at after delivery and outside the physics lock: the handlers above may just have
    // queued deaths, and the death pass may have to wait for the serial claim, which should not
    // happen with that lock held.
    if (m_deaths.empty())
        return;
    // A nonzero argument runs the deaths on this thread before returning; zero leaves them to a
    // pool job.
    if (now)
        perform_deff_actions_ser();
    else
        queue_death_job();
}

void entities_core::deliver_hits()
{
    u_vector<hit_info> hits = m_hits.take(m_physics_lock);
    for (hit_info& record : hits) {
        object_ptr target(record.target.get());
        if (!target)
            continue;
        // The initiator is replaced by whatever object it names as responsible through
        // hit_initiator(), so the target's handler sees that one. An initiator that no longer
        // resolves is left as it is.
        if (uobject* initiator = record.hit.initiator.get())
            record.hit.initiator = initiator->hit_initiator();
        target->hit(record.hit);
    }
    m_hits.give_back(m_physics_lock, std::move(hits));
}

void entities_core::deliver_triggers()
{
    u_vector<hit_trigger_info> triggers = m_triggers.take(m_physics_lock);
    for (const hit_trigger_info& record : triggers)
        if (object_ptr target{record.target.get()})
            target->on_trigger(record.trigger);
    m_triggers.give_back(m_physics_lock, std::move(triggers));
}

void entities_core::deliver_contacts()
{
    u_vector<controller_hit_info> contacts = m_contacts.take(m_physics_lock);
    for (const controller_hit_info& record : contacts) {
        // Both sides are told, each about the other, and each is checked on its own: if one has
        // gone, the other still gets its call.
        if (object_ptr first{record.first.get()})
            first->on_movement_blocked(record.second);
        if (object_ptr second{record.second.get()})
            second->on_movement_hit(record.first);
    }
    m_contacts.give_back(m_physics_lock, std::move(contacts));
}

void entities_core::queue_death_job()
{
    // Counted before the job enters the pool, so the count already covers it if a worker starts it
    // at once.
    m_death_jobs.fetch_add(1, std::memory_order_relaxed);
    engine.pool().add(fastdelegate::MakeDelegate<&entities_core::run_death_job>(this));
}

// A pool job, perhaps run by a job that holds a share of the serial claim
// while it waits for its own jobs (an explosion's stages, whose hits queue
// the deaths): waiting here for the claim would wait on that share for
// ever, and the holder with it. While shares or the claim are held the job
// goes back to the pool and runs once they have ended.
void entities_core::run_death_job()
{
    if (ser_jobs.load(std::memory_order_acquire) != 0) {
        // The count is not touched here: the job is still outstanding, and only the run that
        // performs the pass takes it off.
        engine.pool().add(fastdelegate::MakeDelegate<&entities_core::run_death_job>(this));
        return;
    }
    perform_deff_actions_ser();
    // The release order lets a thread that reads the lowered count with acquire also see what the
    // deaths changed.
    m_death_jobs.fetch_sub(1, std::memory_order_release);
}

// ---- the death pass ---------------------------------------------------------------

void entities_core::perform_deff_actions_ser()
{
    // Checked twice: here to avoid waiting for nothing, and again after the wait, during which
    // another thread may have dealt with the deaths.
    if (m_deaths.empty())
        return;
    wait_for_ser();
    if (m_deaths.empty())
        return;
    ser_lock("perform_deff_actions_ser");
    u_vector<hit_info> deaths = m_deaths.take(m_death_lock);
    // A target queued twice dies once: its die leaves it not alive.
    for (const hit_info& record : deaths)
        if (object_ptr target{record.target.get()}; target && target->is_alive())
            target->die(record.hit);
    m_deaths.give_back(m_death_lock, std::move(deaths));
    ser_unlock("perform_deff_actions_ser");
}

// ---- the serial and attach passes -------------------------------------------------

void entities_core::perform_deff_actions_serial()
{
    // Flag first, lists second: a request that arrives after the exchange raises the flag again,
    // so it is either taken below or found by the next pass. At worst that next pass finds empty
    // lists.
    if (!m_serial_pending.exchange(0, std::memory_order_acq_rel))
        return;
    // All five lists are taken before any record is acted on, so a request queued by the work
    // below, such as a detach counting down, is not handled within this pass.
    u_vector<reparent_info> reparents = m_reparents.take(m_reparent_lock);
    u_vector<unparent_info> unparents = m_unparents.take(m_unparent_lock);
    u_vector<detach_info> detaches = m_detaches.take(m_detach_lock);
    u_vector<attach_info> attaches = m_attaches.take(m_attach_lock);
    u_vector<physic_link_info> links = m_physics_links.take(m_physics_link_lock);

    // The order decides the result when one object has several requests. If it was queued for both
    // a reparent and an unparent, the unparent is applied last, whichever was queued first.
    perform_reparents(reparents);
    perform_unparents(unparents);
    perform_detaches(detaches);
    perform_attaches(attaches);
    perform_physics_links(links);

    m_reparents.give_back(m_reparent_lock, std::move(reparents));
    m_unparents.give_back(m_unparent_lock, std::move(unparents));
    m_detaches.give_back(m_detach_lock, std::move(detaches));
    m_attaches.give_back(m_attach_lock, std::move(attaches));
    m_physics_links.give_back(m_physics_link_lock, std::move(links));
}

// Does not test the pending flag, which the serial pass has usually just cleared. It therefore
// also picks up id attaches queued while that pass ran, along with the by-reference ones.
void entities_core::perform_deff_actions_attach()
{
    u_vector<attach_info> attaches = m_attaches.take(m_attach_lock);
    u_vector<attach_info2> by_reference = m_attaches_by_ref.take(m_attach_ref_lock);
    perform_attaches(attaches);
    perform_attaches(by_reference);
    m_attaches.give_back(m_attach_lock, std::move(attaches));
    m_attaches_by_ref.give_back(m_attach_ref_lock, std::move(by_reference));
}

void entities_core::e_perform_deff_actions()
{
    // With 1 the deaths are performed here and now, so whatever hits and deaths queue for the
    // serial and attach passes is carried out in this same call.
    perform_deff_actions_physics(1);
    perform_deff_actions_serial();
    perform_deff_actions_attach();
}

// The same without physics: hits, triggers, contacts and deaths stay queued.
void entities_core::perform_deff_actions()
{
    perform_deff_actions_serial();
    perform_deff_actions_attach();
}

void entities_core::perform_reparents(const u_vector<reparent_info>& records)
{
    for (const reparent_info& record : records) {
        object_ptr child(e_find(record.child_id, &record.child_guid).get());
        if (!child)
            continue;
        const parent_context context{u8(record.flag ? 4 : 0)};
        child->set_parent(e_find(record.parent_id, &record.parent_guid), context);
    }
}

void entities_core::perform_unparents(const u_vector<unparent_info>& records)
{
    for (const unparent_info& record : records) {
        object_ptr object(e_find(record.id, &record.identity).get());
        if (!object)
            continue;
        object->set_parent(object_ref(), parent_context{});
        // Applied after the parent is cleared, so the queued transform is set on an object that no
        // longer has one.
        object->force_transform(record.transform, 0);
    }
}

// Each serial pass takes one step of the countdown. Queued with 3, the object is detached with 3
// and queued again with 2, then detached with 2 and queued with 1, then detached with 1 and
// destroyed. With 0 it is detached once and nothing more follows.
void entities_core::perform_detaches(const u_vector<detach_info>& records)
{
    for (const detach_info& record : records) {
        object_ptr object(record.object.get());
        if (!object)
            continue;
        const u8 countdown = u8(record.countdown);
        // An object without a parent skips the detach but still counts down.
        if (object_ptr parent{object->parent.get()})
            parent->detach(record.object, countdown);
        if (countdown == 1)
            e_destroy(record.object, 0);
        else if (countdown > 1)
            register_detach_destroy(record.object, countdown - 1u);
    }
}

void entities_core::perform_attaches(const u_vector<attach_info>& records)
{
    for (const attach_info& record : records) {
        // The reference itself is kept, not just the pointer, because attach takes the child by
        // reference.
        const object_ref child = e_find(record.child_id, &record.child_guid);
        if (!child.get())
            continue;
        object_ptr parent(e_find(record.parent_id, &record.parent_guid).get());
        if (!parent)
            continue;
        parent->attach(child, record.point, attach_offset(record.point, record.offset), record.flags & 1,
                       (record.flags >> 1) & 1, (record.flags >> 2) & 1);
    }
}

void entities_core::perform_attaches(const u_vector<attach_info2>& records)
{
    for (const attach_info2& record : records) {
        if (!record.child.get())
            continue;
        object_ptr parent(e_find(record.parent_id, &record.parent_guid).get());
        if (!parent)
            continue;
        parent->attach(record.child, record.point, attach_offset(record.point, record.offset), 0, 0, 0);
    }
}

void entities_core::perform_physics_links(const u_vector<physic_link_info>& records)
{
    for (const physic_link_info& record : records) {
        object_ptr object(record.object.get());
        if (!object)
            continue;
        // A target reference that resolves wins; otherwise the stored id and guid are used.
        const bool by_reference = record.target.get() != nullptr;
        object_ptr target(by_reference ? record.target.get() : e_find(record.target_id, &record.target_guid).get());
        if (!target) {
            rlog("~Cannot link object [%s]", object->name().c_str());
            continue;
        }
        // The shell is needed only on the linked object; the target is passed on as an object.
        cphysics_shell* shell = object->slow_physics_shell();
        if (!shell) {
            rlog("#!Cannot link object without physics shell [%s]", object->name().c_str());
            continue;
        }
        // Each point name is looked up in its own object's skeleton, and an object without one
        // passes 0xFFFF.
        g_physics_world->physics_shell_link_to_obj(shell, attach_point_id(*object, record.object_point), target.get(),
                                                   attach_point_id(*target, record.target_point), record.distance);
    }
}
