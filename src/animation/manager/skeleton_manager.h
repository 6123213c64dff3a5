#pragma once
// The manager room (animation/manager): the skeleton manager behind
// g_skeleton, its interface (this header) and the library's implementation
// (skeleton_manager_impl.h): the registries of definitions, model and
// sequence descriptions, facial actors and hit presets, the making of
// skeleton instances for the renderer's models, the loading of scripts and
// the prefetch and on-demand loading of motions. Everything shared between
// skeletons is made here and nowhere else.
//
// The skeleton manager: the one place where the shared animation data is
// made, cached by name and dropped: skeleton definitions, model
// descriptions, sequence descriptions, facial-animation actors and
// hit-factor presets, each registry holding one counted reference per
// entry. It makes and destroys the skeleton instances of the renderer's
// skeletal models (skeleton.h), keeps the pool of the motion player's blend
// records, and loads motions that are not resident when they are needed.
// Sequence descriptions live until the next disconnect; facial actors until
// the disconnect after a change of speech language.
//
// Reached through g_skeleton, which is never null: the skeleton library's
// manager (skeleton_manager_impl.h) from program start, published again by
// uskeleton_libinit. The interface's own bodies do nothing; tests derive
// their doubles from it.
//
// Threads: the manager has no lock of its own. Creating, destroying and
// purging happen on one thread at a time (the loading thread during a map
// load, the game thread during play). load_unexpected_motion may run on
// task-pool workers at the same time as anything else: it serialises the
// loads of motion slots itself, and a slot is published only whole.
//
// Registry flags (control_params::flags, the renderer's load flags), flags & 5:
//   0     a private object; no registry is looked at or changed;
//   1     a registered object of the name is returned as it is, a new one
//         is registered;
//   4, 5  the file is read again and replaces the registered object.

#include "animation/skeleton/skeleton_value.h"
#include "core/fs/reader.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace as {
class state;
}
namespace uskeleton {
class skeleton;
}
namespace uskeleton {
struct configuration;
class model_value;

// What a model load tells the skeleton manager of the instance it asks
// for: the registry flags (above) and the hit-factor preset and voice that
// the object's choice of preset names in place of the model's own (empty:
// the model's).
struct control_params {
    u32 flags = 1;
    str_shared hit_preset;
    str_shared voice;
};
} // namespace uskeleton

class skeleton_manager {
public:
    virtual ~skeleton_manager() = default;

    // Renderer creation and destruction (the last leak report).
    virtual void _initialize(uskeleton::configuration* configuration) { (void)configuration; }
    virtual void _destroy() {}

    // The skeleton instance of the model `name` (read through `reader`, or
    // from "content\meshes\<name>.model" when null), with its hit preset
    // and voice; null, with "Can't create model: %s", when the model cannot
    // be had. The instance is the caller's until destroy_control.
    virtual uskeleton::skeleton* create_control(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>& reader,
                                      const uskeleton::control_params* params)
    {
        (void)name, (void)reader, (void)params;
        return nullptr;
    }
    // Deletes the instance and nulls the caller's pointer; the model is
    // released only after the instance is gone.
    virtual void destroy_control(uskeleton::skeleton*& skeleton) { (void)skeleton; }

    // all: empties every registry. Otherwise drops what only the manager
    // holds and logs one "... leaked: %s : %d" line for everything else,
    // models first.
    virtual void clean(bool all) { (void)all; }

    // ---- motion prefetch: requests collected while a level loads ----
    // The motion of the model's skeleton (0xFFFF is ignored).
    virtual void mpf_request(const gtl::intrusive_ptr<uskeleton::model_value>& model, uskeleton::motion_id motion)
    {
        (void)model, (void)motion;
    }
    // The motion of the skeleton (0xFFFF is ignored).
    virtual void mpf_request(const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton, uskeleton::motion_id motion)
    {
        (void)skeleton, (void)motion;
    }
    // The motion or collection of the skeleton of that name; an empty name
    // or one beginning with '$' asks every skeleton.
    virtual void mpf_request(const str_shared& skeleton, const str_shared& motion) { (void)skeleton, (void)motion; }
    // The motion or collection name on every skeleton that has it (an empty
    // name is ignored).
    virtual void mpf_request(const str_shared& motion) { (void)motion; }
    // Prefetching of the requested motions on (true) or off, and the wait
    // for the requests in flight; after a benchmark or test load.
    virtual void mpf_prefetch(bool on) { (void)on; }
    virtual void mpf_prefetch_sync() {}

    // A level's set-up, in this order (entities_server::map_setup): a new
    // prefetch list and no animation-graph models; after the objects are
    // loaded, the motions they asked for, the unused ones dropped, the
    // prefetch started and awaited, then on_map. The tear-down ends with
    // on_disconnect.
    virtual void mpf_begin() {}
    virtual void mpf_clear_as_models() {}
    // Drops the prefetch list (a saved game's objects were loaded).
    virtual void mpf_clear() {}
    virtual void mpf_request_int() {}
    virtual void clean_unused() {}
    virtual void mpf_prefetch_begin(bool wait) { (void)wait; }
    virtual void on_map() {}
    virtual void on_disconnect() {}

    // Makes (or finds) the facial-animation definition of the actor for the
    // skeleton and keeps it registered; the caller holds nothing of it.
    virtual void create_fx_def(const str_shared& actor, uskeleton::skeleton_value& skeleton)
    {
        (void)actor, (void)skeleton;
    }

    // Destroys every loaded motion of the set and removes all its slots;
    // null is ignored.
    virtual void clear_motions_data(uskeleton::motions_value* motions) { (void)motions; }

    // Loads motion `id` of the skeleton's motion set into its slot now and
    // answers it; null when the file is missing or its crc or bone count do
    // not match the set's. Any thread; concurrent loads of one slot keep
    // one motion, and nobody sees one half made.
    virtual uskeleton::motion* load_unexpected_motion(uskeleton::motions_value* motions, uskeleton::motion_id id,
                                                      const uskeleton::skeleton_value* skeleton, int flags)
    {
        (void)motions, (void)id, (void)skeleton, (void)flags;
        return nullptr;
    }

    // ---- animation scripts ----
    // The root state of the skeleton's animation script (the chunk
    // "content\scripts\<skeleton name>.bin" of config.bin, section
    // "skeleton"), loaded against the skeleton (and model, may be null).
    // Unless `fresh`, the one kept under the name is returned, and a new one
    // is kept; a fresh one is the caller's to delete. Null, with a "!" line
    // for a damaged one, when there is no such script.
    virtual as::state* create_script_def(const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton,
                                         const gtl::intrusive_ptr<uskeleton::model_value>& model, bool fresh)
    {
        (void)skeleton, (void)model, (void)fresh;
        return nullptr;
    }
    // Unloads and deletes every kept script.
    virtual void clear_script_container() {}
    // The script of the instance's model's skeleton, for its scripted
    // control: create_script_def of that skeleton and model (private_copy:
    // fresh). Null without a model.
    virtual as::state* load_state(const uskeleton::skeleton* skeleton, int private_copy)
    {
        (void)skeleton, (void)private_copy;
        return nullptr;
    }
};

extern skeleton_manager* g_skeleton;

// The motion of `id` in the skeleton's motion set, loaded through g_skeleton
// when it is not resident; null for an id the set lacks or a motion that
// cannot be loaded. Any thread.
uskeleton::motion* resident_motion(uskeleton::skeleton_value& skeleton, uskeleton::motion_id id);

// The skeleton library's registration: publishes its manager in
// g_skeleton. The engine calls it once while it is created.
void uskeleton_libinit();
