// The skeleton manager's animation scripts: the block registry's life and
// the root states kept by script name (skeleton_manager.h).

#include <cstdio>

#include "animation/face/fx_memory.h"
#include "animation/graph/as_register.h"
#include "animation/graph/states/as_state.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/skeleton/skeleton.h"
#include "core/containers/u_map.h"
#include "core/fs/package_registry.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Relies on m_scripts staying sorted by name. When the name is absent, the returned index is where
// it would have to be inserted, so create_script_def can use it as it stands.
u32 script_bound(const u_vector<skeleton_manager_impl::script_entry>& scripts, const str_shared& name, bool& found)
{
    const u32 at = lower_bound_index(scripts.data(), scripts.size(),
                                     [&](const skeleton_manager_impl::script_entry& e) { return e.name < name; });
    found = at != scripts.size() && scripts[at].name == name;
    return at;
}

// The root state read from the script's chunk, or null.
as::state* load_script(const str_shared& name, const as::ls_context& context)
{
    char path[1024];
    const int length = std::snprintf(path, sizeof path, "content\\scripts\\%s.bin", name.c_str());
    // snprintf returns the length the whole path would have had, so a name too long for the buffer
    // gives null here instead of opening a truncated path.
    if (length < 0 || u32(length) >= sizeof path || !vfs::registry_exists())
        return nullptr;
    return as::load_script_chunk(engine.load_config(path), context, name.c_str());
}

} // namespace

// The block registry lives from the manager's start to its stop: scripts
// are only loaded in between.
void skeleton_manager_impl::_initialize(uskeleton::configuration*)
{
    as_register();
    facefx_init();
}

void skeleton_manager_impl::_destroy()
{
    clean(false);
    facefx_destroy();
    // The roots go before as_unregister, so the block registry still stands while their
    // destructors run.
    clear_script_container();
    as_unregister();
}

// With fresh set, the root is read anew and left out of m_scripts, so clear_script_container will
// not delete it. Otherwise the root belongs to the container and is shared by later calls for the
// same name, so callers must not delete it.
as::state* skeleton_manager_impl::create_script_def(const ptr<uskeleton::skeleton_value>& skeleton,
                                                    const ptr<uskeleton::model_value>& model, bool fresh)
{
    if (!skeleton || skeleton->name.size() == 0)
        return nullptr;
    const str_shared& name = skeleton->name;
    bool found = false;
    const u32 at = script_bound(m_scripts, name, found);
    if (!fresh && found) {
        add_handle(m_scripts[at].as_models, name);
        return m_scripts[at].root;
    }
    as::state* root = load_script(name, as::ls_context{skeleton, model});
    if (!root || fresh)
        return root;
    script_entry entry{name, root, {}};
    add_handle(entry.as_models, name);
    // A failed insert leaves the new root without an owner, so it is deleted and not returned.
    if (!grown(m_scripts.insert(at, std::move(entry)), "animation scripts")) {
        delete root;
        return nullptr;
    }
    return root;
}

as::state* skeleton_manager_impl::load_state(const uskeleton::skeleton* skeleton, int private_copy)
{
    if (!skeleton || !skeleton->model)
        return nullptr;
    return create_script_def(skeleton->model->skeleton, skeleton->model, private_copy != 0);
}

void skeleton_manager_impl::clear_script_container()
{
    for (script_entry& entry : m_scripts) {
        as::state* root = entry.root;
        // Cleared first so that the entry does not point at a root whose destructor is running.
        entry.root = nullptr;
        delete root;
    }
    m_scripts.release();
}
