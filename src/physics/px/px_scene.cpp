// Scenes: a Bullet dynamics world with the scene's filtering, reports,
// active transforms, lock and queries.
//
// Filtering. Pairs are decided per pair of actors at the broadphase (kept
// when any pair of their shapes is kept), then per pair of shapes when
// Bullet pairs the compounds' children. Each kept actor pair keeps a record
// per shape pair with the shader's flags; the records live as long as the
// broadphase pair (or until an actor leaves or changes its shapes). Every
// new contact point carries its record, so the solver skips the manifolds
// of pairs that are not to be solved, and the reports find their shapes.
//
// Reports. After each step the touching records (a point within
// touch_distance) are compared with the previous step's: new ones are
// found, missing ones lost. Reports wait for fetch_results.

#include <xmmintrin.h>

#include <algorithm>
#include <cassert>

#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "core/memory/segregated_storage.h"
#include "physics/px/px_local.h"

namespace px {

namespace {

// A point this close counts as a touch.
constexpr float touch_distance = 0.005f;

// How far a swept shape may go into what its sweep meets: within Bullet's
// margin round a box (0.04 m), whose contacts hold reliably; a shape taken
// deeper, towards its middle, may be pushed through a large triangle.
constexpr float swept_contact_depth = 0.01f;

// A scene's touching pairs made in advance (pooled_construction).
constexpr int pooled_pairs = 256;

struct pair_record {
    shape* shapes[2];
    u16 flags = 0;
    bool kept = false;
    bool touching_now = false;
    bool touching_before = false;
};

// The records are the scene's (scene_impl::record_pool).
struct actor_pair {
    rigid_actor* actors[2];
    std::vector<pair_record*> records;
};

u64 pair_key(const rigid_actor& a, const rigid_actor& b)
{
    u32 x = actor_access::id(a), y = actor_access::id(b);
    return x < y ? u64(x) << 32 | y : u64(y) << 32 | x;
}

u32 attributes_of(const shape& s)
{
    const rigid_dynamic* body = s.actor()->is_rigid_dynamic();
    u32 a = body ? filter_attribute::rigid_dynamic : filter_attribute::rigid_static;
    if (body && (body->body_flags() & body_flag::kinematic))
        a |= filter_attribute::kinematic;
    if (s.flags() & shape_flag::trigger)
        a |= filter_attribute::trigger;
    return a;
}

bool simulated(const rigid_actor& a)
{
    const rigid_dynamic* body = a.is_rigid_dynamic();
    return body && !(body->body_flags() & body_flag::kinematic);
}

bool kinematic(const rigid_actor& a)
{
    const rigid_dynamic* body = a.is_rigid_dynamic();
    return body && (body->body_flags() & body_flag::kinematic);
}

bool holds_trigger(const rigid_actor& a)
{
    for (u32 i = 0; i < a.shape_count(); ++i) {
        shape* s = nullptr;
        if (a.shapes(&s, 1, i) == 1 && s && (s->flags() & shape_flag::trigger))
            return true;
    }
    return false;
}

// The game shape behind a (possibly nested) Bullet wrapper.
shape* shape_of(const btCollisionObjectWrapper* wrap)
{
    for (; wrap; wrap = wrap->m_parent)
        if (shape* s = shape_access::of(wrap->getCollisionShape()))
            return s;
    return nullptr;
}

// Reader depth of this thread per scene: read locks nest.
struct reader_slot {
    const scene* owner = nullptr;
    u32 depth = 0;
};
thread_local reader_slot t_readers[8];

// A thread reads at most a few scenes at once (the main, second and raycast
// scenes); more is a programming error.
reader_slot& reader_of(const scene* s)
{
    reader_slot* free_slot = nullptr;
    for (reader_slot& slot : t_readers) {
        if (slot.owner == s && slot.depth)
            return slot;
        if (!slot.depth && !free_slot)
            free_slot = &slot;
    }
    assert(free_slot && "a thread holds read locks of more than eight scenes");
    free_slot->owner = s;
    return *free_slot;
}

} // namespace

struct scene_impl {
    class broadphase_filter : public btOverlapFilterCallback {
    public:
        explicit broadphase_filter(scene_impl& impl) : m_impl(impl) {}
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
        {
            return m_impl.actors_may_touch(p0, p1);
        }

    private:
        scene_impl& m_impl;
    };

    class pair_watch : public btOverlappingPairCallback {
    public:
        explicit pair_watch(scene_impl& impl) : m_impl(impl) {}
        btBroadphasePair* addOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*) override { return nullptr; }
        void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override
        {
            rigid_actor* a = actor_access::of(static_cast<btCollisionObject*>(p0->m_clientObject));
            rigid_actor* b = actor_access::of(static_cast<btCollisionObject*>(p1->m_clientObject));
            if (a && b)
                m_impl.drop_pair(pair_key(*a, *b), 0);
            return nullptr;
        }
        void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

    private:
        scene_impl& m_impl;
    };

    // Leaves out of the solver the manifolds of pairs not to be solved.
    class solver : public btSequentialImpulseConstraintSolver {
    protected:
        void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override
        {
            m_solved.resize(0);
            for (int i = 0; i < count; ++i) {
                const pair_record* r = record_of(*manifolds[i]);
                if (!r || (r->flags & pair_flag::solve_contact))
                    m_solved.push_back(manifolds[i]);
            }
            btSequentialImpulseConstraintSolver::convertContacts(m_solved.size() ? &m_solved[0] : nullptr,
                                                                 m_solved.size(), info);
        }

    private:
        btAlignedObjectArray<btPersistentManifold*> m_solved;
    };

    // A body with swept contacts (a thrown grenade) is stopped at its first
    // contact within a step by this layer's own sweep, not Bullet's: Bullet
    // sweeps only a body of one convex shape (a compound passed through a
    // wall or a floor in one long step) and only a sphere round its centre
    // of mass, which may lie far from its shapes, and its sweep and the
    // predictive contacts it makes from it stop the body at every static
    // object with contact response, a trigger too. Before Bullet moves the
    // bodies, each shape of each such body that moves far enough in the
    // step is cast from where it is to where the step takes it (a sphere
    // in its middle, as Bullet casts one in a body's centre of mass)
    // against the static shapes it solves contacts with, and for the move
    // the body's velocities are scaled to stop it at the first one a shape
    // meets (Bullet's rule) and Bullet's own sweep is off; after the move
    // both are given back, so the next step's contact takes the body's
    // whole speed.
    class swept_world : public btDiscreteDynamicsWorld {
    public:
        swept_world(scene_impl& impl, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                    btConstraintSolver* solver, btCollisionConfiguration* configuration)
            : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_impl(impl)
        {
        }

    protected:
        void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }

        void integrateTransforms(btScalar dt) override
        {
            m_held.resize(0);
            for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
                clamp_step(*m_nonStaticRigidBodies[i], dt);
            btDiscreteDynamicsWorld::integrateTransforms(dt);
            for (int i = 0; i < m_held.size(); ++i) {
                const held_sweep& h = m_held[i];
                h.body->setCcdMotionThreshold(h.threshold);
                if (h.clamped) {
                    h.body->setLinearVelocity(h.linear);
                    h.body->setAngularVelocity(h.angular);
                }
            }
        }

    private:
        struct held_sweep {
            btRigidBody* body;
            btScalar threshold;
            bool clamped;
            btVector3 linear, angular;
        };

        // The closest static shape met along a sweep of the shape `moving`
        // of `body` that moves into it (by more than the allowed
        // penetration) and that `moving` solves contacts with.
        class static_stop : public btCollisionWorld::ClosestConvexResultCallback {
        public:
            static_stop(const scene_impl& impl, const btRigidBody& body, shape& moving, const btVector3& from,
                        const btVector3& to, btScalar allowed)
                : ClosestConvexResultCallback(from, to), m_impl(impl), m_body(body), m_moving(moving),
                  m_allowed(allowed)
            {
                m_collisionFilterGroup = body.getBroadphaseHandle()->m_collisionFilterGroup;
                m_collisionFilterMask = body.getBroadphaseHandle()->m_collisionFilterMask;
            }
            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                const btCollisionObject* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (other == &m_body || !other->isStaticObject() || !other->hasContactResponse() ||
                    !ClosestConvexResultCallback::needsCollision(proxy))
                    return false;
                const rigid_actor* b = actor_access::of(other);
                return !b || m_impl.solves_contacts(m_moving, *b);
            }
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& hit, bool normal_in_world) override
            {
                const btVector3 normal = normal_in_world
                                             ? hit.m_hitNormalLocal
                                             : hit.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                   hit.m_hitNormalLocal;
                if (normal.dot(m_convexToWorld - m_convexFromWorld) >= -m_allowed)
                    return 1;
                return ClosestConvexResultCallback::addSingleResult(hit, true);
            }

        private:
            const scene_impl& m_impl;
            const btRigidBody& m_body;
            shape& m_moving;
            btScalar m_allowed;
        };

        void clamp_step(btRigidBody& body, btScalar dt)
        {
            const btScalar threshold = body.getCcdSquareMotionThreshold();
            const rigid_actor* actor = actor_access::of(&body);
            if (threshold == 0 || !actor || !body.isActive() || body.isStaticOrKinematicObject())
                return;
            held_sweep& h = m_held.expand();
            h = {&body, body.getCcdMotionThreshold(), false, body.getLinearVelocity(), body.getAngularVelocity()};
            body.setCcdMotionThreshold(0);
            btTransform predicted;
            body.predictIntegratedTransform(dt, predicted);
            const transform to_body = actor_access::cmass(*actor).inverse();
            btScalar first = 1;
            for (u32 i = 0; i < actor->shape_count(); ++i) {
                shape& moving = *actor_access::shape_list(*actor)[i];
                const btTransform local = to_bt(to_body * moving.local_pose());
                first = std::min(first, first_stop(body, moving, local, predicted, threshold));
            }
            if (!(first < 1))
                return;
            h.clamped = true;
            body.setLinearVelocity(h.linear * first);
            body.setAngularVelocity(h.angular * first);
        }

        // The share of the step after which the middle of the shape
        // `moving` of `body`, at `local` in the body's frame, first comes
        // within half the shape's least width, less swept_contact_depth (a
        // quarter of it at least), of a static shape: 1 when it meets none
        // or moves less than the body's threshold. A shape met face on is
        // then just inside what it met, so the next step finds their
        // contact, which pushes it back out; its middle never comes near.
        btScalar first_stop(const btRigidBody& body, shape& moving, const btTransform& local,
                            const btTransform& predicted, btScalar threshold)
        {
            const btCollisionShape* part = shape_access::bt(moving);
            if (!part)
                return 1;
            btVector3 low, high;
            part->getAabb(btTransform::getIdentity(), low, high);
            const btVector3 middle_at = local * ((low + high) * 0.5f);
            const btVector3 from = body.getWorldTransform() * middle_at, to = predicted * middle_at;
            if ((to - from).length2() <= threshold)
                return 1;
            const btVector3 width = high - low;
            const btScalar least = std::min({width.x(), width.y(), width.z()});
            const btSphereShape middle(std::max(0.5f * least - swept_contact_depth, 0.25f * least));
            static_stop stop(m_impl, body, moving, from, to, getDispatchInfo().m_allowedCcdPenetration);
            convexSweepTest(&middle, btTransform(btMatrix3x3::getIdentity(), from),
                            btTransform(btMatrix3x3::getIdentity(), to), stop);
            return stop.hasHit() ? stop.m_closestHitFraction : 1;
        }

        scene_impl& m_impl;
        btAlignedObjectArray<held_sweep> m_held;
    };

    // Whether the pair of `a` and some shape of `b` is kept and solved.
    bool solves_contacts(shape& a, const rigid_actor& b) const
    {
        for (u32 j = 0; j < b.shape_count(); ++j) {
            const pair_record r = decide(a, *actor_access::shape_list(b)[j]);
            if (r.kept && (r.flags & pair_flag::solve_contact))
                return true;
        }
        return false;
    }

    static pair_record* record_of(const btPersistentManifold& m)
    {
        return m.getNumContacts() ? static_cast<pair_record*>(m.getContactPoint(0).m_userPersistentData) : nullptr;
    }

    scene_impl(scene& owner)
        : owner(owner), filter(*this), watch(*this),
          world(*this, &dispatcher, &broadphase, &constraint_solver, &configuration)
    {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&watch);
        world.setGravity(to_bt(owner.m_desc.gravity));
        install_hooks();
    }

    ~scene_impl()
    {
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
    }

    // Bullet's per-child pair and contact hooks are global; they act only on
    // objects of this layer.
    static void install_hooks()
    {
        gCompoundCompoundChildShapePairCallback = child_pair_kept;
        gCompoundChildShapePairCallback = child_pair_kept;
        gContactAddedCallback = contact_added;
    }

    static bool child_pair_kept(const btCollisionShape* a, const btCollisionShape* b)
    {
        shape* sa = shape_access::of(a);
        shape* sb = shape_access::of(b);
        if (!sa || !sb || !sa->actor()->get_scene())
            return true;
        pair_record* r = sa->actor()->get_scene()->m_impl->record(*sa, *sb);
        return r && r->kept;
    }

    // Bullet calls this for every point its narrow phase finds, also for a
    // point that replaces one it kept: the replacement keeps the kept
    // point's record, which is already this pair's. A manifold holds the
    // points of one pair of shapes, a record lives as long as the
    // broadphase pair whose removal frees the manifold, and a new point
    // comes without one: only new points are looked up.
    static bool contact_added(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int,
                              const btCollisionObjectWrapper* w1, int, int)
    {
        if (point.m_userPersistentData)
            return false;
        shape* sa = shape_of(w0);
        shape* sb = shape_of(w1);
        if (sa && sb && sa->actor()->get_scene())
            point.m_userPersistentData = sa->actor()->get_scene()->m_impl->record(*sa, *sb);
        return false;
    }

    // ---- filtering ----

    pair_record decide(shape& a, shape& b) const
    {
        pair_record r{{&a, &b}};
        constexpr u8 takes_part = shape_flag::simulation | shape_flag::trigger;
        if (!(a.flags() & takes_part) || !(b.flags() & takes_part))
            return r;
        if ((a.flags() & b.flags() & shape_flag::trigger))
            return r;
        u32 attr_a = attributes_of(a), attr_b = attributes_of(b);
        const scene_desc& desc = owner.m_desc;
        if (!desc.shader) {
            bool trigger = (attr_a | attr_b) & filter_attribute::trigger;
            r.flags = trigger ? pair_flag::notify_touch_found | pair_flag::notify_touch_lost
                              : pair_flag::solve_contact | pair_flag::detect_discrete_contact;
            r.kept = true;
            return r;
        }
        u16 flags = 0;
        u16 answer = desc.shader(attr_a, a.simulation_filter_data(), attr_b, b.simulation_filter_data(), flags,
                                 desc.shader_constants, desc.shader_constants_size);
        r.kept = answer == filter_flag::keep;
        // A trigger only detects, whatever the shader asks.
        if ((attr_a | attr_b) & filter_attribute::trigger)
            flags &= u16(~pair_flag::solve_contact);
        r.flags = flags;
        return r;
    }

    bool actors_may_pair(const rigid_actor& a, const rigid_actor& b) const
    {
        if (simulated(a) || simulated(b))
            return true;
        if (kinematic(a) && kinematic(b))
            return (owner.m_desc.flags & scene_flag::kinematic_pairs) != 0;
        // A trigger detects a kinematic body whether or not either moves: a
        // character's capsule walking into a static zone enters it.
        return (kinematic(a) || kinematic(b)) && (holds_trigger(a) || holds_trigger(b));
    }

    bool actors_may_touch(btBroadphaseProxy* p0, btBroadphaseProxy* p1)
    {
        rigid_actor* a = actor_access::of(static_cast<btCollisionObject*>(p0->m_clientObject));
        rigid_actor* b = actor_access::of(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b)
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
        if (!actors_may_pair(*a, *b))
            return false;
        u64 key = pair_key(*a, *b);
        if (find_pair(key))
            return true;
        // Suppressed actor pairs are not remembered (they would never be
        // dropped): the shader decides them again when they meet again.
        // The records of shape pairs are made when Bullet pairs the shapes.
        if (!any_kept(*a, *b))
            return false;
        actor_pair& kept = pairs.emplace(key, actor_pair{{a, b}, {}}).first->second;
        pair_cache[cache_slot(key)] = {key, &kept};
        keys_of[actor_access::scene_index(*a)].push_back(key);
        keys_of[actor_access::scene_index(*b)].push_back(key);
        return true;
    }

    // The kept pair of two actors, through a direct-mapped cache in front
    // of the map (pairs are asked for every step).
    static u32 cache_slot(u64 key) { return u32((key * 0x9E3779B97F4A7C15ull) >> 52); }

    actor_pair* find_pair(u64 key)
    {
        cached_pair& slot = pair_cache[cache_slot(key)];
        if (slot.pair && slot.key == key)
            return slot.pair;
        auto found = pairs.find(key);
        if (found == pairs.end())
            return nullptr;
        slot = {key, &found->second};
        return slot.pair;
    }

    static shape* shape_at(const rigid_actor& a, u32 index)
    {
        shape* s = nullptr;
        a.shapes(&s, 1, index);
        return s;
    }

    bool any_kept(const rigid_actor& a, const rigid_actor& b) const
    {
        for (u32 i = 0; i < a.shape_count(); ++i)
            for (u32 j = 0; j < b.shape_count(); ++j)
                if (decide(*shape_at(a, i), *shape_at(b, j)).kept)
                    return true;
        return false;
    }

    // The record of two shapes of paired actors; made when missing.
    pair_record* record(shape& a, shape& b)
    {
        actor_pair* found = find_pair(pair_key(*a.actor(), *b.actor()));
        if (!found)
            return nullptr;
        for (pair_record* r : found->records)
            if ((r->shapes[0] == &a && r->shapes[1] == &b) || (r->shapes[0] == &b && r->shapes[1] == &a))
                return r;
        // Without memory for it the shapes' points go without a record, as
        // those of shapes whose actors are not paired.
        pair_record* made = record_pool.create(decide(a, b));
        if (made)
            found->records.push_back(made);
        return made;
    }

    // Forgets a pair of actors; its touching shape pairs are lost. `removed`
    // marks the shapes of the actor that leaves (null: none leaves).
    void drop_pair(u64 key, const rigid_actor* removed)
    {
        auto found = pairs.find(key);
        if (found == pairs.end())
            return;
        for (pair_record* r : found->second.records) {
            if (r->touching_before)
                report_lost(*r, removed);
            forget_touching(r);
            record_pool.destroy(r);
        }
        cached_pair& slot = pair_cache[cache_slot(key)];
        if (slot.key == key)
            slot = {};
        for (rigid_actor* a : found->second.actors) {
            std::vector<u64>& keys = keys_of[actor_access::scene_index(*a)];
            keys.erase(std::find(keys.begin(), keys.end(), key));
        }
        pairs.erase(found);
    }

    void forget_touching(const pair_record* r)
    {
        auto at = std::find(touching.begin(), touching.end(), r);
        if (at != touching.end())
            touching.erase(at);
    }

    void drop_pairs_of(rigid_actor& actor, bool removed)
    {
        std::vector<u64>& keys = keys_of[actor_access::scene_index(actor)];
        while (!keys.empty())
            drop_pair(keys.back(), removed ? &actor : nullptr);
    }

    // ---- bodies ----

    static bool in_world(const rigid_actor& a) { return actor_access::body(a)->getBroadphaseHandle() != nullptr; }

    void attach(rigid_actor& a)
    {
        btRigidBody* body = actor_access::body(a);
        if (in_world(a) || !actor_access::compound(a)->getNumChildShapes())
            return;
        world.addRigidBody(body);
        if (a.actor_flags() & actor_flag::disable_gravity)
            body->setGravity({0, 0, 0});
    }

    void detach(rigid_actor& a, bool removed)
    {
        if (in_world(a))
            world.removeRigidBody(actor_access::body(a));
        drop_pairs_of(a, removed);
    }

    // ---- reports ----

    struct contact_report {
        contact_pair_header header;
        contact_pair pair;
        u32 first_point;
    };

    void report_lost(const pair_record& r, const rigid_actor* removed)
    {
        u16 gone = u16((r.shapes[0]->actor() == removed ? 1 : 0) | (r.shapes[1]->actor() == removed ? 2 : 0));
        report(r, contact_event::touch_lost, nullptr, gone);
    }

    bool is_trigger_pair(const pair_record& r) const
    {
        return (r.shapes[0]->flags() | r.shapes[1]->flags()) & shape_flag::trigger;
    }

    void report(const pair_record& r, u16 event, const btPersistentManifold* manifold, u16 gone)
    {
        u16 wanted = event == contact_event::touch_found ? pair_flag::notify_touch_found : pair_flag::notify_touch_lost;
        if (!(r.flags & wanted))
            return;
        if (is_trigger_pair(r)) {
            u32 t = r.shapes[0]->flags() & shape_flag::trigger ? 0 : 1;
            trigger_pair tp{r.shapes[t], r.shapes[t]->actor(), r.shapes[1 - t], r.shapes[1 - t]->actor(), event,
                            u8((gone >> t & 1) | (gone >> (1 - t) & 1) << 1)};
            triggers.push_back(tp);
            return;
        }
        contact_report c{{{r.shapes[0]->actor(), r.shapes[1]->actor()}, gone},
                         {{r.shapes[0], r.shapes[1]}, event, gone, nullptr, 0},
                         u32(points.size())};
        if (manifold && (r.flags & pair_flag::notify_contact_points))
            c.pair.point_count = add_points(r, *manifold);
        contacts.push_back(c);
    }

    u32 add_points(const pair_record& r, const btPersistentManifold& m)
    {
        bool swapped = actor_access::body(*r.shapes[0]->actor()) != m.getBody0();
        u32 added = 0;
        for (int i = 0; i < m.getNumContacts(); ++i) {
            const btManifoldPoint& p = m.getContactPoint(i);
            if (p.getDistance() > touch_distance)
                continue;
            contact_point cp;
            cp.position = from_bt(p.getPositionWorldOnB());
            cp.normal = from_bt(swapped ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
            cp.separation = p.getDistance();
            u32 face0 = u32(swapped ? p.m_index1 : p.m_index0), face1 = u32(swapped ? p.m_index0 : p.m_index1);
            cp.face_index0 = r.shapes[0]->type() == geometry_type::triangle_mesh ? face0 : 0xFFFFFFFF;
            cp.face_index1 = r.shapes[1]->type() == geometry_type::triangle_mesh ? face1 : 0xFFFFFFFF;
            points.push_back(cp);
            ++added;
        }
        return added;
    }

    void find_touches()
    {
        touched.clear();
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            pair_record* r = record_of(*m);
            if (!r)
                continue;
            for (int p = 0; p < m->getNumContacts(); ++p)
                if (m->getContactPoint(p).getDistance() <= touch_distance) {
                    if (!r->touching_now && !r->touching_before)
                        report(*r, contact_event::touch_found, m, 0);
                    if (!r->touching_now)
                        touched.push_back(r);
                    r->touching_now = true;
                    break;
                }
        }
        for (pair_record* r : touching)
            if (!r->touching_now)
                report(*r, contact_event::touch_lost, nullptr, 0);
        for (pair_record* r : touching)
            r->touching_before = false;
        for (pair_record* r : touched)
            r->touching_before = true, r->touching_now = false;
        touching.swap(touched);
    }

    // Also caps each body's angular speed after the step: find_touches,
    // which runs first, reads no velocities, and one pass over the bodies
    // instead of two leaves more of Bullet's data in the cache.
    void find_moves()
    {
        for (rigid_actor* a : actors) {
            rigid_dynamic* body = a->is_rigid_dynamic();
            if (!body)
                continue;
            cap_angular_velocity(*body);
            bool sleeping = body->is_sleeping();
            bool& was = actor_access::was_sleeping(*a);
            if (sleeping != was)
                (sleeping ? slept : woken).push_back(a);
            else if (sleeping)
                continue;
            was = sleeping;
            transform pose = a->global_pose();
            transform& reported = actor_access::reported_pose(*a);
            if (!(pose == reported)) {
                reported = pose;
                pending_active.push_back({a, a->user_data, pose});
            }
        }
    }

    // Pending reports must not point at a shape or actor that is going.
    void scrub(const rigid_actor& gone)
    {
        for (contact_report& c : contacts)
            for (u32 i = 0; i < 2; ++i)
                if (c.header.actors[i] == &gone) {
                    c.header.actors[i] = nullptr, c.pair.shapes[i] = nullptr;
                    c.header.flags |= u16(1 << i), c.pair.flags |= u16(1 << i);
                }
        for (trigger_pair& t : triggers) {
            if (t.trigger_actor == &gone)
                t.trigger_actor = nullptr, t.trigger_shape = nullptr, t.flags |= 1;
            if (t.other_actor == &gone)
                t.other_actor = nullptr, t.other_shape = nullptr, t.flags |= 2;
        }
        for (auto* list : {&woken, &slept})
            list->erase(std::remove(list->begin(), list->end(), &gone), list->end());
        // The published list too: an actor released after a fetch must not
        // be handed to whoever reads the active transforms next.
        for (auto* list : {&pending_active, &active})
            list->erase(std::remove_if(list->begin(), list->end(),
                                       [&](const active_transform& t) { return t.actor == &gone; }),
                        list->end());
    }

    void deliver()
    {
        simulation_callback* cb = owner.m_desc.callback;
        if (cb) {
            for (contact_report& c : contacts) {
                c.pair.points = c.pair.point_count ? &points[c.first_point] : nullptr;
                cb->on_contact(c.header, &c.pair, 1);
            }
            if (!triggers.empty())
                cb->on_trigger(triggers.data(), u32(triggers.size()));
            if (!woken.empty())
                cb->on_wake(woken.data(), u32(woken.size()));
            if (!slept.empty())
                cb->on_sleep(slept.data(), u32(slept.size()));
        }
        contacts.clear(), points.clear(), triggers.clear(), woken.clear(), slept.clear();
        active.swap(pending_active);
        pending_active.clear();
    }

    // ---- stepping ----

    void hold_forces()
    {
        for (rigid_actor* a : actors) {
            rigid_dynamic* body = a->is_rigid_dynamic();
            if (!body)
                continue;
            btRigidBody* bt = actor_access::body(*a);
            actor_access::held_force(*body) = from_bt(bt->getTotalForce());
            actor_access::held_torque(*body) = from_bt(bt->getTotalTorque());
            bt->clearForces();
        }
        holding = true;
    }

    // The held forces are read only while holding: a step outside a frame
    // of steps applies none, as if every held force were zero.
    void drop_held_forces() { holding = false; }

    void before_step()
    {
        for (rigid_actor* a : actors) {
            rigid_dynamic* body = a->is_rigid_dynamic();
            if (!body)
                continue;
            btRigidBody* bt = actor_access::body(*a);
            const vec3 none{0, 0, 0};
            bt->applyCentralForce(to_bt(holding ? actor_access::held_force(*body) : none));
            bt->applyTorque(to_bt(holding ? actor_access::held_torque(*body) : none));
            actor_access::keep_step_velocity(*body, from_bt(bt->getLinearVelocity()), from_bt(bt->getAngularVelocity()));
            transform target;
            if (actor_access::take_target(*body, target))
                actor_access::body(*a)->setWorldTransform(to_bt(target * body->cmass_local_pose()));
        }
    }

    static void cap_angular_velocity(rigid_dynamic& body)
    {
        btRigidBody* bt = actor_access::body(body);
        btScalar w = bt->getAngularVelocity().length();
        if (w > body.max_angular_velocity())
            bt->setAngularVelocity(bt->getAngularVelocity() * (body.max_angular_velocity() / w));
    }

    void after_step()
    {
        find_touches();
        find_moves();
    }

    scene& owner;
    btDefaultCollisionConfiguration configuration{pooled_construction(pooled_pairs)};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    solver constraint_solver;
    broadphase_filter filter;
    pair_watch watch;
    swept_world world;

    // Every record of the scene's pairs, in the order they were made: the
    // solver's filter and the touch search read the record of each
    // manifold every step, and records side by side share cache lines
    // where records made one by one would each take a line of their own.
    segregated_storage<pair_record, 256> record_pool;
    std::unordered_map<u64, actor_pair> pairs;
    // The keys of each actor's pairs, by the actor's place in `actors`.
    // Places past the last actor keep the (empty) lists of actors that
    // left, with their room, for the actors that come next.
    std::vector<std::vector<u64>> keys_of;
    struct cached_pair {
        u64 key = 0;
        actor_pair* pair = nullptr;
    };
    cached_pair pair_cache[4096];
    std::vector<rigid_actor*> actors;
    // Between hold_forces and drop_held_forces: each step applies the
    // forces held.
    bool holding = false;
    std::vector<particle_system*> particles;
    std::vector<pair_record*> touching, touched;

    std::vector<contact_report> contacts;
    std::vector<contact_point> points;
    std::vector<trigger_pair> triggers;
    std::vector<rigid_actor*> woken, slept;
    std::vector<active_transform> active, pending_active;

    std::shared_mutex lock;
    std::atomic<std::thread::id> writer{};
    u32 write_depth = 0;
    u32 reads_in_write = 0;
    // Bullet's broadphase queries share scratch stacks: one query at a time.
    std::mutex query_lock;
};

// ---- scene ----

scene::scene(physics& owner, const scene_desc& desc) : m_physics(owner), m_desc(desc), m_impl(new scene_impl(*this))
{
    ++owner.m_scene_count;
}

scene::~scene()
{
    --m_physics.m_scene_count;
    scene_impl& impl = *m_impl;
    while (!impl.actors.empty())
        remove_actor(*impl.actors.back());
    while (!impl.particles.empty())
        remove_particle_system(*impl.particles.back());
    for (int i = impl.world.getNumConstraints() - 1; i >= 0; --i)
        impl.world.removeConstraint(impl.world.getConstraint(i));
    delete m_impl;
}

void scene::release()
{
    delete this;
}

void scene::lock_read()
{
    scene_impl& impl = *m_impl;
    if (impl.writer.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        ++impl.reads_in_write;
        return;
    }
    reader_slot& slot = reader_of(this);
    if (slot.depth++ == 0)
        impl.lock.lock_shared();
}

void scene::unlock_read()
{
    scene_impl& impl = *m_impl;
    if (impl.writer.load(std::memory_order_relaxed) == std::this_thread::get_id() && impl.reads_in_write) {
        --impl.reads_in_write;
        return;
    }
    reader_slot& slot = reader_of(this);
    if (slot.depth && --slot.depth == 0) {
        slot.owner = nullptr;
        impl.lock.unlock_shared();
    }
}

void scene::lock_write()
{
    scene_impl& impl = *m_impl;
    if (impl.writer.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        ++impl.write_depth;
        return;
    }
    impl.lock.lock();
    impl.writer.store(std::this_thread::get_id(), std::memory_order_relaxed);
    impl.write_depth = 1;
}

void scene::unlock_write()
{
    scene_impl& impl = *m_impl;
    if (--impl.write_depth)
        return;
    impl.writer.store(std::thread::id{}, std::memory_order_relaxed);
    impl.lock.unlock();
}

void scene::add_actor(rigid_actor& actor)
{
    if (actor.m_scene)
        return;
    scene_impl& impl = *m_impl;
    actor_access::set_scene(actor, this);
    actor_access::scene_index(actor) = u32(impl.actors.size());
    impl.actors.push_back(&actor);
    // Room for a few neighbours before the first growth.
    if (impl.keys_of.size() < impl.actors.size())
        impl.keys_of.emplace_back().reserve(4);
    impl.attach(actor);
    rigid_dynamic* body = actor.is_rigid_dynamic();
    actor_access::was_sleeping(actor) = body && body->is_sleeping();
    actor_access::reported_pose(actor) = actor.global_pose();
    if (body && (actor.actor_flags() & actor_flag::disable_gravity))
        actor_access::body(actor)->setGravity({0, 0, 0});
    for (joint* j = actor_access::joints(actor); j; j = joint_access::next(*j, actor))
        joint_access::add_to(*j, *this);
}

void scene::remove_actor(rigid_actor& actor)
{
    if (actor.m_scene != this)
        return;
    scene_impl& impl = *m_impl;
    for (joint* j = actor_access::joints(actor); j; j = joint_access::next(*j, actor))
        joint_access::remove_from(*j, *this);
    impl.detach(actor, true);
    impl.scrub(actor);
    u32 index = actor_access::scene_index(actor);
    const u32 last = u32(impl.actors.size() - 1);
    impl.actors[index] = impl.actors[last];
    impl.keys_of[index].swap(impl.keys_of[last]);
    actor_access::scene_index(*impl.actors[index]) = index;
    impl.actors.pop_back();
    impl.keys_of[last].clear();
    actor_access::set_scene(actor, nullptr);
}

u32 scene::actor_count() const
{
    return u32(m_impl->actors.size());
}

u32 scene::actors(rigid_actor** out, u32 capacity, u32 start) const
{
    return copy_range(m_impl->actors.data(), u32(m_impl->actors.size()), out, capacity, start);
}

void scene::reset_filtering(rigid_actor& actor)
{
    scene_refilter(*this, actor);
}

void scene::add_particle_system(particle_system& particles)
{
    if (particles.get_scene())
        return;
    particle_access::set_scene(particles, this);
    m_impl->particles.push_back(&particles);
}

void scene::remove_particle_system(particle_system& particles)
{
    if (particles.get_scene() != this)
        return;
    std::erase(m_impl->particles, &particles);
    particle_access::set_scene(particles, nullptr);
}

u32 scene::particle_system_count() const
{
    return u32(m_impl->particles.size());
}

void scene::set_visualization_parameter(u32 parameter, float value)
{
    if (parameter < visualization_parameter::count)
        m_visualization[parameter] = value;
}

float scene::visualization_parameter(u32 parameter) const
{
    return parameter < visualization_parameter::count ? m_visualization[parameter] : 0;
}

vec3 scene::gravity() const
{
    return from_bt(m_impl->world.getGravity());
}

void scene::set_gravity(const vec3& g)
{
    m_impl->world.setGravity(to_bt(g));
    for (rigid_actor* a : m_impl->actors)
        if (a->actor_flags() & actor_flag::disable_gravity)
            actor_access::body(*a)->setGravity({0, 0, 0});
}

void scene::hold_forces() { m_impl->hold_forces(); }

void scene::drop_held_forces() { m_impl->drop_held_forces(); }

void scene::simulate(float dt)
{
    ++m_timestamp;
    if (!(dt > 0))
        return;
    m_impl->before_step();
    m_impl->world.stepSimulation(dt, 0, dt);
    m_impl->after_step();
    for (particle_system* particles : m_impl->particles)
        particle_access::step(*particles, dt);
}

bool scene::check_results(bool) const
{
    return true;
}

bool scene::fetch_results(bool)
{
    m_impl->deliver();
    return true;
}

const active_transform* scene::active_transforms(u32& count) const
{
    count = u32(m_impl->active.size());
    return m_impl->active.data();
}

// ---- queries ----

namespace {

bool passes(const filter_data& filter, const filter_data& data)
{
    if (filter == filter_data{})
        return true;
    return (filter.word0 & data.word0) || (filter.word1 & data.word1) || (filter.word2 & data.word2) ||
           (filter.word3 & data.word3);
}

bool kind_wanted(const rigid_actor& a, u16 query_flags)
{
    return a.type() == actor_type::rigid_static ? (query_flags & query_flag::statics) != 0
                                                : (query_flags & query_flag::dynamics) != 0;
}

// One query of scene::overlap: its geometry and pose, and Bullet's shape
// of it, made when a pair first needs Bullet's narrow phase. The shape
// types the primitive tests answer against the query's are found once, as
// bits by type.
struct overlap_query {
    overlap_query(const geometry_holder& geometry, const transform& pose)
        : geometry(geometry), pose(pose), bt_pose(to_bt(pose))
    {
        for (u32 type = 0; type <= u32(geometry_type::triangle_mesh); ++type)
            if (primitive_pair(geometry.type(), geometry_type(type)))
                primitive_partners |= 1u << type;
        if (geometry.type() == geometry_type::sphere)
            sphere_radius = geometry.sphere().radius;
    }

    const geometry_holder& geometry;
    const transform& pose;
    btTransform bt_pose;
    std::unique_ptr<btCollisionShape> bt_shape;
    u32 primitive_partners = 0;
    // The query's radius when it is a sphere (its tests of boxes go
    // straight to sphere_meets_box).
    float sphere_radius = -1;

    // The primitive tests take the shape's pose from its body's transform;
    // Bullet's narrow phase takes the actor's pose.
    bool meets(const rigid_actor& actor, const shape& s)
    {
        const u32 type = u32(s.type());
        if (type >= 32 || !(primitive_partners >> type & 1)) {
            if (!bt_shape)
                bt_shape.reset(make_bt_shape(geometry));
            return bt_shape && overlap_bt(*bt_shape, pose, *shape_access::bt(s), actor.global_pose() * s.local_pose());
        }
        const btTransform& body = actor_access::body(actor)->getWorldTransform();
        // Most shapes sit on their body's centre of mass: no product.
        if (identity_pose(s.local_pose()) && actor_access::cmass_is_identity(actor))
            return meets_primitive(s, body);
        const transform local = actor_access::cmass(actor).inverse() * s.local_pose();
        return meets_primitive(s, identity_pose(local) ? body : body * to_bt(local));
    }
    bool meets_primitive(const shape& s, const btTransform& at) const
    {
        const geometry_holder& other = shape_access::geometry(s);
        if (sphere_radius >= 0 && other.type() == geometry_type::box)
            return sphere_meets_box(bt_pose.getOrigin(), sphere_radius, other.box().half_extents, at);
        return overlap_primitives(geometry, bt_pose, other, at);
    }
};

// The shapes of the actors met by the broadphase that pass the query's
// filters before the test.
struct candidates {
    const filter_data& filter;
    u16 query_flags;
    query_filter_callback* callback;

    bool wanted(shape& s, rigid_actor& a) const
    {
        if (!(s.flags() & shape_flag::scene_query) || !passes(filter, s.query_filter_data()))
            return false;
        if (callback && (query_flags & query_flag::prefilter))
            return callback->pre_filter(filter, s, a, query_flags) != hit_type::none;
        return true;
    }
    bool kept(const ray_hit& hit) const
    {
        if (callback && (query_flags & query_flag::postfilter))
            return callback->post_filter(filter, hit) != hit_type::none;
        return true;
    }
};

// The actors the broadphase meets: the first 64 on the stack, more on the
// heap, so that a query of a sparse region allocates nothing (a force
// field's sphere of 3 m over bodies a metre apart meets about 50).
struct actor_collector : btBroadphaseRayCallback {
    bool process(const btBroadphaseProxy* proxy) override
    {
        add(*proxy);
        return true;
    }
    void add(const btBroadphaseProxy& proxy)
    {
        rigid_actor* a = actor_access::of(static_cast<btCollisionObject*>(proxy.m_clientObject));
        if (!a)
            return;
        __builtin_prefetch(a);
        if (count < inline_capacity)
            near[count] = a;
        else
            more.push_back(a);
        ++count;
    }
    rigid_actor* at(u32 i) const { return i < inline_capacity ? near[i] : more[i - inline_capacity]; }
    // Fetches each met actor's first shape before the tests read them one
    // by one: the actors were fetched as they were met, so the misses on
    // their shape lists, then on the shapes, overlap instead of following
    // each other. Every line of the shape: the test reads its flags (on its
    // last line) first, then its filter, geometry and pose; and the body's
    // transform, which the primitive tests read.
    void prefetch_first_shapes() const
    {
        for (u32 m = 0; m < count; ++m)
            if (shape* const* list = actor_access::shape_list(*at(m)))
                __builtin_prefetch(list);
        for (u32 m = 0; m < count; ++m) {
            shape* first = nullptr;
            if (!at(m)->shapes(&first, 1) || !first)
                continue;
            prefetch_lines(first, sizeof(shape));
            if (const btRigidBody* body = actor_access::body(*at(m)))
                prefetch_lines(&body->getWorldTransform(), sizeof(btTransform));
        }
    }
    static void prefetch_lines(const void* at, size_t size)
    {
        const char* bytes = static_cast<const char*>(at);
        for (size_t line = 0; line < size; line += 64)
            __builtin_prefetch(bytes + line);
        __builtin_prefetch(bytes + size - 1);
    }

    static constexpr u32 inline_capacity = 64;
    rigid_actor* near[inline_capacity];
    std::vector<rigid_actor*> more;
    u32 count = 0;
};

// The nodes still to visit: the first 64 on the stack, deeper ones (a tree
// grown lopsided) on the heap.
class node_stack {
public:
    bool empty() const { return m_count == 0; }
    void push(const btDbvtNode* node)
    {
        if (m_count < inline_capacity)
            m_near[m_count] = node;
        else
            m_more.push_back(node);
        ++m_count;
    }
    const btDbvtNode* pop()
    {
        if (--m_count < inline_capacity)
            return m_near[m_count];
        const btDbvtNode* node = m_more.back();
        m_more.pop_back();
        return node;
    }

private:
    static constexpr u32 inline_capacity = 64;
    const btDbvtNode* m_near[inline_capacity];
    std::vector<const btDbvtNode*> m_more;
    u32 m_count = 0;
};

// The query's box in four lanes (the fourth is never read).
struct lane_box {
    explicit lane_box(const btDbvtVolume& box)
        : min(_mm_loadu_ps(&box.Mins().x())), max(_mm_loadu_ps(&box.Maxs().x()))
    {
    }
    __m128 min, max;
};

// Bullet's Intersect of a node's box with the query's, in the generic form
// this build of Bullet compiles (each side's least <= the other's most),
// as four lanes: the same answer, a NaN included (its compares are false),
// without a branch per side.
bool meets(const btDbvtNode& node, const lane_box& box)
{
    const __m128 least = _mm_loadu_ps(&node.volume.Mins().x());
    const __m128 most = _mm_loadu_ps(&node.volume.Maxs().x());
    const __m128 sides = _mm_and_ps(_mm_cmple_ps(least, box.max), _mm_cmpge_ps(most, box.min));
    return (_mm_movemask_ps(sides) & 7) == 7;
}

// The leaves of one tree whose boxes meet `bounds`, in the order of
// btDbvt::collideTV (depth first, a node's second child before its
// first). collideTV tests a node once it is taken off its stack, so each
// step waits on the load of one node; here a node's two children are
// tested together before either is stacked, and the children of a stacked
// inner node are fetched while the walk goes down its sibling: the same
// leaves, in the same order, with the node loads overlapping.
void collect_tree(const btDbvt& tree, const btDbvtVolume& bounds, actor_collector& met)
{
    const btDbvtNode* root = tree.m_root;
    const lane_box box(bounds);
    if (!root || !meets(*root, box))
        return;
    node_stack stack;
    stack.push(root);
    while (!stack.empty()) {
        const btDbvtNode* node = stack.pop();
        if (node->isleaf()) {
            met.add(*static_cast<const btBroadphaseProxy*>(node->data));
            continue;
        }
        const btDbvtNode* first = node->childs[0];
        const btDbvtNode* second = node->childs[1];
        const bool first_met = meets(*first, box);
        const bool second_met = meets(*second, box);
        if (first_met) {
            if (first->isinternal()) {
                __builtin_prefetch(first->childs[0]);
                __builtin_prefetch(first->childs[1]);
            }
            stack.push(first);
        }
        if (second_met)
            stack.push(second);
    }
}

// The broadphase's proxies whose boxes meet `box`, in the order of
// btDbvtBroadphase::aabbTest (each of its two trees walked as
// btDbvt::collideTV walks it), with the walk and the collector compiled
// here: no virtual call per leaf met, and none through the box callback.
void collect_box(const btDbvtBroadphase& broadphase, const bounds3& box, actor_collector& met)
{
    const btDbvtVolume bounds = btDbvtVolume::FromMM(to_bt(box.min), to_bt(box.max));
    for (const btDbvt& tree : broadphase.m_sets)
        collect_tree(tree, bounds, met);
}

// Hands `visit` (shape, actor) every shape of the actors of the kinds
// `query_flags` chooses whose broadphase boxes meet the geometry's world
// box, in the order met, until it answers false.
template <class Visit>
void visit_candidates(scene_impl& impl, const geometry_holder& geometry, const transform& pose, u16 query_flags,
                      Visit&& visit)
{
    const bounds3 box = geometry_world_bounds(geometry, pose, 1.0f);
    actor_collector met;
    {
        std::lock_guard<std::mutex> hold(impl.query_lock);
        collect_box(impl.broadphase, box, met);
    }
    met.prefetch_first_shapes();
    for (u32 m = 0; m < met.count; ++m) {
        rigid_actor* a = met.at(m);
        if (!kind_wanted(*a, query_flags))
            continue;
        for (u32 i = 0; i < a->shape_count(); ++i)
            if (!visit(*actor_access::shape_list(*a)[i], *a))
                return;
    }
}

} // namespace

bool scene::raycast(const vec3& origin, const vec3& direction, float max_distance, ray_hit& hit, u16 hit_flags,
                    const filter_data& filter, u16 query_flags, query_filter_callback* callback)
{
    actor_collector met;
    vec3 to = origin + direction * max_distance;
    for (u32 i = 0; i < 3; ++i) {
        float d = direction[i];
        (&met.m_rayDirectionInverse[0])[i] = d == 0 ? 1e30f : 1 / d;
        met.m_signs[i] = (&met.m_rayDirectionInverse[0])[i] < 0;
    }
    met.m_lambda_max = max_distance;
    {
        std::lock_guard<std::mutex> hold(m_impl->query_lock);
        m_impl->world.getBroadphase()->rayTest(to_bt(origin), to_bt(to), met);
    }
    candidates filters{filter, query_flags, callback};
    bool found = false;
    float nearest = max_distance;
    for (u32 m = 0; m < met.count; ++m) {
        rigid_actor* a = met.at(m);
        if (!kind_wanted(*a, query_flags))
            continue;
        transform pose = a->global_pose();
        for (u32 i = 0; i < a->shape_count(); ++i) {
            shape* s = scene_impl::shape_at(*a, i);
            ray_hit h;
            if (!filters.wanted(*s, *a) ||
                !px::raycast(origin, direction, s->geometry(), pose * s->local_pose(), nearest, hit_flags, h))
                continue;
            h.hit_shape = s, h.actor = a;
            if (!filters.kept(h))
                continue;
            hit = h, nearest = h.distance, found = true;
            if (query_flags & query_flag::any_hit)
                return true;
        }
    }
    return found;
}

bool scene::overlap(const geometry_holder& geometry, const transform& pose, const filter_data& filter,
                    u16 query_flags, query_filter_callback* callback, shape** out, u32 capacity, u32* count)
{
    if (count)
        *count = 0;
    if (geometry.type() == geometry_type::invalid)
        return false;
    overlap_query query(geometry, pose);
    candidates filters{filter, query_flags, callback};
    bool found = false;
    visit_candidates(*m_impl, geometry, pose, query_flags, [&](shape& s, rigid_actor& a) {
        if (!filters.wanted(s, a) || !query.meets(a, s))
            return true;
        ray_hit h;
        h.hit_shape = &s, h.actor = &a;
        if (!filters.kept(h))
            return true;
        if (count && *count < capacity)
            out[(*count)++] = &s;
        found = true;
        return !(query_flags & query_flag::any_hit);
    });
    return found;
}

u32 scene::overlap_groups(const geometry_holder& geometry, const transform& pose, u32 groups, u16 query_flags,
                          overlap_touch* out, u32 capacity)
{
    if (geometry.type() == geometry_type::invalid)
        return 0;
    overlap_query query(geometry, pose);
    u32 count = 0;
    visit_candidates(*m_impl, geometry, pose, query_flags, [&](shape& s, rigid_actor& a) {
        const u32 group = s.simulation_filter_data().word0 & 31;
        if (!(s.flags() & shape_flag::scene_query) || !(groups >> group & 1) || !query.meets(a, s))
            return true;
        if (count < capacity)
            out[count] = {&s, &a};
        ++count;
        return true;
    });
    return count;
}

// ---- internals for actors and joints ----

void scene_static_shapes(scene& s, const bounds3& box, std::vector<shape*>& out)
{
    if (box.empty())
        return;
    actor_collector met;
    scene_impl& impl = scene_access::impl(s);
    {
        std::lock_guard<std::mutex> hold(impl.query_lock);
        collect_box(impl.broadphase, box, met);
    }
    for (u32 m = 0; m < met.count; ++m) {
        rigid_actor* a = met.at(m);
        if (a->type() != actor_type::rigid_static)
            continue;
        for (u32 i = 0; i < a->shape_count(); ++i)
            out.push_back(scene_impl::shape_at(*a, i));
    }
}

void scene_refilter(scene& s, rigid_actor& actor)
{
    scene_access::impl(s).detach(actor, false);
    scene_access::impl(s).attach(actor);
}

void scene_moved(scene& s, rigid_actor& actor)
{
    if (scene_impl::in_world(actor))
        scene_access::impl(s).world.updateSingleAabb(actor_access::body(actor));
}

void scene_forget_shape(scene& s, shape& gone)
{
    scene_access::impl(s).detach(*gone.actor(), false);
    for (scene_impl::contact_report& c : scene_access::impl(s).contacts)
        for (u32 i = 0; i < 2; ++i)
            if (c.pair.shapes[i] == &gone)
                c.pair.shapes[i] = nullptr, c.pair.flags |= u16(1 << i);
    for (trigger_pair& t : scene_access::impl(s).triggers) {
        if (t.trigger_shape == &gone)
            t.trigger_shape = nullptr, t.flags |= 1;
        if (t.other_shape == &gone)
            t.other_shape = nullptr, t.flags |= 2;
    }
}

void scene_add_constraint(scene& s, btTypedConstraint& c)
{
    scene_access::impl(s).world.addConstraint(&c, true);
}

void scene_remove_constraint(scene& s, btTypedConstraint& c)
{
    scene_access::impl(s).world.removeConstraint(&c);
}

} // namespace px
