#pragma once
// Blocks that supply world objects to other blocks.
//
// Actions and triggers find the objects they work on through their target
// outputs (vs_blocks/refs/target_ref.h): every block linked to such an output
// that supplies objects answers through vs::entity, its face for target
// queries. An entity keeps the targets as last resolved (its cache):
//
//   - a query with the cached flag set, or while the entity's relink mark
//     is set, answers from the cache: blocks detaching from their targets
//     (in their unlink and unload steps) pass it, so that they release
//     exactly what they attached to;
//   - any other query resolves afresh, and when the answer differs from the
//     cache (another count, or another first object), the entity refreshes
//     its cache: the blocks of its graph that use it are unlinked while the
//     mark is set (they read the old targets), the cache is rebuilt, and
//     they are linked again (update_cache).
//
// vs::ref is the block base of the reference blocks: one input, named
// "connection", that the target output of another block links to, never
// signalled. vs::entity_t joins a block base and vs::entity; the reference
// blocks derive from entity_t<ref>.
//
// The cache is the entity's save-game state: "_old_result_size" (u32),
// then the entity id of each cached target ("_old_result_%d", 0xFFFF for an
// empty or dead one).
//
// Threads: the thread that runs the graph, no lock; only the weak
// pointers' counts are atomic.

#include "core/containers/u_hvector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "objects/vs/vs_block.h"

class u_archive;
class uobject;

namespace vs {

class entity {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    // At most 65,535 targets.
    using target_cache = u_hvector<object_ref, 1>;

    entity() = default;
    entity(const entity&) = default;
    entity& operator=(const entity&) = delete;
    virtual ~entity() = default;

    // ---- what the entity supplies; the pin is the linked input the
    // question comes through, null for the entity's own refreshes ----
    virtual u32 get_target_entity_count(pin_input* pin) const
    {
        (void)pin;
        return 1;
    }
    // The default ignores the index: single-target entities.
    virtual object_ref get_target_entity(pin_input* pin, u32 index) const
    {
        (void)index;
        return get_target_entity(pin);
    }
    virtual object_ref get_target_entity(pin_input* pin) const = 0;
    // The block this face belongs to.
    virtual block* me() const = 0;
    // Sets the target by entity id where the block supports it.
    virtual void e_set_target(u16 id) { (void)id; }

    // ---- queries with the cache (cached: non-zero answers from it) ----
    u32 target_entity_count(pin_input* pin, int cached) const;
    // An index beyond the cache grows it to index + 1 entries.
    object_ref target_entity(pin_input* pin, u32 index, int cached) const;

    // ---- cache upkeep ----
    // Rebuilds the cache, relinking the blocks that use this one when the
    // graph is linked and the registry is not destroying every entity.
    void update_cache(pin_input* pin) const;
    // The count differs from the cache's, or the first target does; later
    // entries are not compared.
    bool need_update_cache() const;
    void do_update_cache() const;
    const target_cache& cache() const { return m_cache; }

    // While set, every query answers from the cache. Set by update_cache
    // and by the graph's relinking.
    bool relink_mark() const { return m_relink; }
    void relink_mark(bool value) const { m_relink = value; }

    // The graph of the block, or null.
    core* graph() const { return me()->parent(); }
    // The object that owns the graph; empty without one.
    object_ref self() const;

    // The cache in save games. A damaged record leaves the cache empty
    // ("!G").
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

private:
    bool resize_cache(u32 count) const;

    mutable target_cache m_cache;
    mutable bool m_relink = false;
};

// A reference block: one input, "connection", whose handler does nothing.
class ref : public block {
public:
    void enumerate_input_pins(input_enumerator each) override { each(connection, "connection"); }
    void on_connection() {}

    pin_input connection{this, on<&ref::on_connection>{}};
};

// A block of the kind Base that supplies entities.
template <class Base>
class entity_t : public Base, public entity {
public:
    entity* dcast_entity() override { return this; }
    block* me() const override { return const_cast<entity_t*>(this); }

    // Refreshes the cache when the number of targets has changed.
    void link() override
    {
        Base::link();
        if (relink_mark() || !graph())
            return;
        if (get_target_entity_count(nullptr) != cache().size())
            update_cache(nullptr);
    }

    void load_active(u_archive& in, u16 version) override
    {
        Base::load_active(in, version);
        entity::load_active(in, version);
    }
    void save_active(u_archive& out) const override
    {
        Base::save_active(out);
        entity::save_active(out);
    }
};

} // namespace vs
