#pragma once
// The references room of the block library: how a block reaches what it
// acts on. A block's target output (this header) is linked to reference
// blocks that name world objects (entity_refs.h, over the script core's
// vs_entity.h) or covers of the level's cover manager (cover_refs.h);
// entity links in block settings (the script core's entity_link_field.h)
// and the search for labelled objects (find_label.h) serve them. Actions and triggers of every
// family read their targets through these queries, on the graph's thread.
//
// vs::target_ref: an output pin that leads to targets, and the queries by
// which a block counts, fetches and visits the objects, covers and cover
// evaluators behind such a pin.
//
//   vs::target_ref target;                        // the block's "target" output
//   target.handle_target(MakeDelegate<&block::act_on>(this), 0);
//
// Every input linked to the pin belongs to a block that supplies something:
// an entity (vs_entity.h), a cover reference, a cover evaluator, or a
// routing block (a counter, switch or selector whose get_output names its
// current output), which passes the question on:
//
//   - a routing block counts as one target, whatever lies behind it; an
//     entity adds its own count; other blocks add nothing;
//   - fetching the target with that index follows the routing block (asked
//     as a passing signal would, mode 0) to the first input of its current
//     output, on through further routing blocks, and yields the first
//     target of the entity it reaches (nothing when the route ends
//     elsewhere); a route longer than `route_limit` steps is a loop ("!G")
//     and finds nothing;
//   - a target that is a proxy stands for its members: handle_one_entity
//     visits each living member, proxies inside proxies flattened. A proxy
//     met again inside its own expansion is refused with one "!G" line
//     instead of being expanded for ever.
//
// Every action's target walk (vs::action, objects/vs/vs_action.h) is
// walk without the caches, installed before main.
//
// The cached flag (non-zero) makes every entity on the way answer from its
// cache: the targets as they were last resolved.
//
// Game thread (the thread that runs the graph).

#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "objects/vs/vs_block.h"

class uobject;

namespace ucover {
class cover;
}

namespace vs {

class target_ref : public pin_output {
public:
    using handler = fastdelegate::FastDelegate<void(const gtl::weak_ptr<uobject>&)>;

    // Routing blocks followed in a row before the walk is taken for a loop.
    static constexpr u32 route_limit = 64;

    static int get_targets_count(const pin_output& out, int cached);
    // Empty for an index at or beyond the count. `mode` goes to the routing
    // blocks on the way.
    static gtl::weak_ptr<uobject> get_target(const pin_output& out, u32 index, int cached, int mode);
    // The handler gets each living target behind this pin, proxies expanded.
    void handle_target(handler handle, int cached) const { walk(*this, handle, cached); }
    static void walk(const pin_output& out, handler handle, int cached);
    // The handler gets the target, or each object a proxy target stands for;
    // nothing for an empty or dead target.
    static void handle_one_entity(const gtl::weak_ptr<uobject>& target, handler handle);

    // The linked cover reference blocks, in link order.
    static int get_covers_count(const pin_output& out);
    static gtl::weak_ptr<ucover::cover> get_target_cover(const pin_output& out, u32 index);
    // The evaluator behind the link with that index (counting every link);
    // null when that block is none or the index is beyond the links.
    static cover_evaluator* get_target_evaluator(const pin_output& out, u32 index);
};

// The entity id a block saves for a remembered object: 0xFFFF for none or
// a dead one.
u16 entity_id_of(const gtl::weak_ptr<uobject>& object);
// The object a saved entity id names again; empty for 0xFFFF.
gtl::weak_ptr<uobject> entity_of_id(u16 id);

} // namespace vs
