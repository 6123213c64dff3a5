#pragma once
// uobject_proxy ("PROXY"): a world object with no model and no behaviour of
// its own that stands for a list of other objects, its members. Level
// designers list the members; scripts then address the proxy: a script
// request made on the proxy (vs_play_sound and the rest) is executed by the
// request's action on every living member and recorded in the forwarder
// (forwarding_object.h), and script targets and script destruction expand a
// proxy into its members.
//
// Members are entity links, bound by the proxy's one update (after which it
// leaves the scheduler). Members that die stay as dead links, skipped by
// every request, until a save drops them. A proxy has no state data.
//
// Threads: game thread.

#include "objects/base/u_link.h"
#include "objects/kinds/forwarding_object.h"

class uobject_proxy : public forwarding_object<uobject> {
public:
    void update_state(u32 time) override;
    void load_dynamic(u_archive& in, u16 version) override;
    // Drops the members that name no living object first (order kept).
    void save_dynamic(u_archive& out) override;
    u32 update_type() const override { return 0; }
    uobject_proxy* dcast_uobject_proxy() override { return this; }

    // Appends the object as the last member, taking it out of its earlier
    // place when it was a member already. An empty or dead object gives a
    // link without id; a full list skips it.
    void add_entity(const object_ref& object);
    // False when the object is no member.
    bool remove_entity(const object_ref& object);
    // The member that names the object, or null.
    u_link* find_entity(const object_ref& object);

    u_vector<u_link> members;

protected:
    void forward_targets(forwarding::target_list& out) override;
};
