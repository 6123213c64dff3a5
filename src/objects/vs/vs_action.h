#pragma once
// vs::action: a script block that acts on world objects, the base action
// (vs_base_action.h) with a "target" output. Its activation walks the
// objects behind "target" and applies `execute` to each; its deactivation
// applies `execute_detach`. Outputs: "target", then "finish".
//
// The walk counts the targets afresh (the entity blocks re-resolve rather
// than answer from their caches), skips an index that yields nothing or a
// dead object, and hands a group holder's members (recursively) instead of
// the holder. The block library implements the walk over its target
// queries and installs it before main (install_target_walk); without it an
// action finds no targets.
//
// The object model asks an action to apply itself to one object (execute)
// or to withdraw what it did there (execute_detach) at any time: proxies
// and zones pass a request on to their members and take it back when an
// object leaves. An action with a "deactivate" input (has_deactivate)
// stays recorded on the proxies and zones it went through when withdrawn
// from one object, so that the object gets it again when it comes back.
//
// The object model never owns an action: it belongs to its script graph.
// Game thread (the thread that runs the graph).

#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "objects/vs/vs_base_action.h"

class uobject;

namespace vs {

using target_handler = fastdelegate::FastDelegate<void(const gtl::weak_ptr<uobject>&)>;
// Hands `each` every living target behind the pin, group holders expanded.
using target_walk = void (*)(const pin_output& target, target_handler each);

// The walk every action uses; set once, before main, by the block library.
void install_target_walk(target_walk walk);

class action : public base_action {
public:
    pin_output target;

    explicit action(bool deactivatable = false) { has_deactivate = deactivatable; }
    action(const action& other) = default;

    action* dcast_action() override { return this; }
    void enumerate_output_pins(output_enumerator each) override;

    // Clears finish_sig and applies execute to every target.
    void on_activate() override;
    // Applies execute_detach to every target; finish_sig stays.
    void on_deactivate() override;

    // Both do nothing here; the action kinds say what applying means.
    virtual void execute(const gtl::weak_ptr<uobject>& object) { (void)object; }
    virtual void execute_detach(const gtl::weak_ptr<uobject>& object) { (void)object; }

    // Applies `each` to every target (the walk above).
    void walk_targets(target_handler each) const;

    // A saveable callback of this block's on_end ("action:on_end"), for the
    // targets, timers and managers that tell the action its work is over.
    serializable_callback end_callback() const;
};

// The saved target of "action:on_end": the block's end slot, so that any
// concrete action answers with its own on_end.
void action_end_target(void* target);

// The action behind a parameter interface's block; null for none.
inline action* action_of(const block* item)
{
    return item ? const_cast<block*>(item)->dcast_action() : nullptr;
}

} // namespace vs
