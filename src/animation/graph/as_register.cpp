/*
 * Fills and empties the table from which blocks are made by class id. as_register reserves room
 * and then calls register_kind once per registration name, which derives the id from the name and
 * hands the table a maker for one block type. Several names may share a type, so an id saved under
 * any of them still yields a block. The table itself lives inside as_object_factory, which the
 * other functions go through.
 */
#include "animation/graph/as_register.h"

#include "animation/graph/as_kinds.h"
#include "animation/graph/motions/as_cover_motion.h"
#include "animation/graph/motions/as_static_motion.h"

namespace {

// The id depends on the name alone and T only on the caller, so changing a name's spelling gives a
// new id, and scripts that hold the old one no longer find the kind. A null editor_name is stored
// as an empty string.
template <class T>
void register_kind(const char* name, const char* editor_name)
{
    // The name is interned with string type 2 so that block_clsid_str finds
    // it from the id; typed names are never reclaimed.
    const str_shared typed(name, str_shared::str_type(2));
    (void)typed;
    const u32 id = u_identifier_typed<2>(name).value();
    (void)as_object_factory().register_constructor(std::make_unique<visual::object_manager<T, as::block_data>>(
        id, editor_name ? str_shared(editor_name) : str_shared()));
}

} // namespace

// Static members, so there is one object of each for the whole process and not one per block.
as::dynamic_motion as::param_motion::prev;
as::dynamic_motion as::param_motion::cur;
as::dynamic_motion as::gesture_motion::channel_player;

visual::object_factory<as::block_data>& as_object_factory()
{
    // Built on the first call, so the order in which source files initialise their globals does
    // not matter to callers.
    static visual::object_factory<as::block_data> factory;
    return factory;
}

void as_register()
{
    (void)as::fixed_param_names();
    // One slot for each register_kind call below; raise it when a kind is added.
    as_object_factory().reserve(32);
    register_kind<as::empty>("empty", "empty/delta");
    register_kind<as::empty_not_additive>("empty_not_delta", "empty/not_delta");
    register_kind<as::redirector>("state/redir", "state/redir");
    register_kind<as::lock_movement>("state/lock_movement", "state/lock movement");
    register_kind<as::chooser>("chooser/random", "chooser/random");
    register_kind<as::state>("state/state", "state/state");
    register_kind<as::detached_state>("state/detached state", "state/detached state");
    register_kind<as::locomotion_state>("state/locomotion state", "state/locomotion state");
    register_kind<as::transition>("state/transition", "state/transition");
    register_kind<as::param_transition>("state/param_transition", "state/param transition");
    register_kind<as::random_transition>("state/random_transition", "state/random transition");
    register_kind<as::dg_transition>("state/dg_transition", "state/dg transition");
    register_kind<as::static_motion>("source/motion", "source/motion");
    register_kind<as::signal_motion>("source/signal_motion", "source/signal motion");
    register_kind<as::subst_motion>("source/subst_motion", "source/subst motion");
    register_kind<as::param_motion>("source/param_motion", "source/param motion");
    register_kind<as::gesture_motion>("source/gesture_motion", "source/gesture motion");
    register_kind<as::cover_motion>("source/cover_motion", "source/cover motion");
    register_kind<as::blender_block>("process/blender", "process/blender");
    register_kind<as::double_blender_block>("process/add", "process/double");
    // An alias: the class of the line above under a second id, with no editor name. The aliases at
    // the end of the list work the same way.
    register_kind<as::double_blender_block>("process/gesture_blender", nullptr);
    register_kind<as::double_blender_block>("process/replace", nullptr);
    register_kind<as::IK_blender_block>("process/replace with IKs", "process/IKs");
    register_kind<as::bone_filter>("filter/bone_filter", "process/filter");
    register_kind<as::multi_blender>("process/multi_blender", "process/multi blender");
    register_kind<as::constrained_bone_motion>("procedural/driven", nullptr);
    register_kind<as::constrained_bone_motion>("procedural/dynamic", nullptr);
    register_kind<as::constrained_bone_motion>("procedural/constrained", "procedural/constrained");
    // Blocks saved under this id are made as plain static_motion blocks.
    register_kind<as::static_motion>("source/physics", nullptr);
    register_kind<as::transition>("state/transition_match_events", nullptr);
    register_kind<as::blender_block>("process/blender_phased", nullptr);
    register_kind<as::blender_block>("process/blender_match_events", nullptr);
}

void as_unregister()
{
    as_object_factory().destroy();
}
