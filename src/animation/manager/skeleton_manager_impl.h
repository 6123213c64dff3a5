#pragma once
// The skeleton library's manager behind g_skeleton (skeleton_manager.h):
// its registries, sorted by the interned handle of the name and searched by
// lower bound, and the non-virtual loaders the library's own readers call
// (model descriptions call create_skeleton_def for their skeleton). Used by
// the skeleton library and its tests only.

#include <mutex>

#include "animation/face/fx_value.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/player/animated_control.h"
#include "animation/player/skeleton_sequence_value.h"
#include "animation/skeleton/hit_preset.h"
#include "animation/skeleton/model_value.h"
#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/memory/segregated_storage.h"

namespace uskeleton {
// The renderer's settings handed to _initialize; the manager reads none.
struct configuration {};
} // namespace uskeleton

class skeleton_manager_impl final : public skeleton_manager {
public:
    template <class T>
    using ptr = gtl::intrusive_ptr<T>;

    struct skeleton_item {
        ptr<uskeleton::skeleton_value> skeleton;
        // The registered models on this skeleton, sorted by handle.
        u_vector<str_shared> model_names;
    };

    ~skeleton_manager_impl() override
    {
        clean(true);
        clear_script_container();
    }

    void _initialize(uskeleton::configuration* configuration) override;
    void _destroy() override;
    uskeleton::skeleton* create_control(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>& reader,
                              const uskeleton::control_params* params) override;
    void destroy_control(uskeleton::skeleton*& skeleton) override;
    void clean(bool all) override;
    void clean_unused() override;
    void on_map() override;
    void on_disconnect() override;
    void create_fx_def(const str_shared& actor, uskeleton::skeleton_value& skeleton) override;
    uskeleton::motion* load_unexpected_motion(uskeleton::motions_value* motions, uskeleton::motion_id id,
                                              const uskeleton::skeleton_value* skeleton, int flags) override;

    // ---- motion prefetch (skeleton_manager_prefetch.cpp) ----
    // A requested motion of a skeleton.
    struct prefetch_id {
        ptr<uskeleton::skeleton_value> skeleton;
        uskeleton::motion_id motion = uskeleton::no_id;
    };
    void mpf_request(const ptr<uskeleton::model_value>& model, uskeleton::motion_id motion) override;
    void mpf_request(const ptr<uskeleton::skeleton_value>& skeleton, uskeleton::motion_id motion) override;
    void mpf_request(const str_shared& skeleton_name, const str_shared& motion_name) override;
    void mpf_request(const str_shared& motion_name) override;
    // The motion, or each member of the collection, of that name on the
    // skeleton; nothing when it has neither.
    void mpf_request(const ptr<uskeleton::skeleton_value>& skeleton, const str_shared& name);
    void mpf_begin() override;
    void mpf_prefetch(bool unload) override;
    // The pass: the requested motions are streamed, and with `unload` every
    // other loaded motion of a registered skeleton is freed. Await it with
    // mpf_prefetch_sync before motions are played or skeletons purged.
    void mpf_prefetch_begin(bool unload) override;
    // Commits streamed motions (on this thread) until the streaming server
    // is empty.
    void mpf_prefetch_sync() override;
    void mpf_request_int() override;
    void mpf_clear_as_models() override;
    void mpf_clear() override;
    void clear_motions_data(uskeleton::motions_value* motions) override;
    void mpf_clear_as_model(const str_shared& skeleton_name);
    const u_vector32<str_shared>& prefetch_names() const { return m_prefetch_names; }
    const u_vector32<prefetch_id>& prefetch_ids() const { return m_prefetch_ids; }

    // Each returns a counted object, null when its file cannot be loaded;
    // `flags` are the registry flags (skeleton_manager.h).
    ptr<uskeleton::skeleton_value> create_skeleton_def(const str_shared& name,
                                                       const gtl::intrusive_ptr<vfs::ireader>& reader, u32 flags);
    ptr<uskeleton::model_value> create_model_def(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>& reader,
                                                 u32 flags);
    // The shared preset of the name, loaded against `skeleton` the first
    // time; null for an empty name or a preset without usable records.
    ptr<uskeleton::hit_preset> create_hit_preset(const str_shared& name, const ptr<uskeleton::skeleton_value>& skeleton);
    // The sequence description of a model name, registered under it when
    // `keep` (a registered one is returned first). Never null: a missing
    // file gives a description of default sequences.
    ptr<skeleton_sequence_value> create_sequence_def(const str_shared& name, const ptr<uskeleton::model_value>& model,
                                                     bool keep);
    // The facial-animation actor `name` of the skeleton from the folder of
    // the speech language, registered when `keep`; null, without a line,
    // when the file is missing, and null when the actor cannot be loaded.
    ptr<fx_value> create_fx_def(const str_shared& name, const ptr<uskeleton::skeleton_value>& skeleton, bool keep);

    // The motion player's blend records: from a pool of chunks of 256, any
    // thread. A new record is default-made; null when the heap refuses.
    uskeleton::blend* blend_create() { return m_blend_pool.create(); }
    void blend_destroy(uskeleton::blend* b) { m_blend_pool.destroy(b); }

    // ---- animation scripts (skeleton_manager_scripts.cpp) ----
    as::state* create_script_def(const ptr<uskeleton::skeleton_value>& skeleton,
                                 const ptr<uskeleton::model_value>& model, bool fresh) override;
    void clear_script_container() override;
    as::state* load_state(const uskeleton::skeleton* skeleton, int private_copy) override;
    struct script_entry {
        str_shared name;
        as::state* root = nullptr;
        // The skeleton names that asked for the script since the last
        // mpf_clear_as_models, sorted by handle.
        u_vector<str_shared> as_models;
    };
    // Sorted by handle.
    const u_vector<script_entry>& scripts() const { return m_scripts; }

    // The registries, for tests and the prefetch pass.
    const u_vector<pair<str_shared, skeleton_item>>& skeletons() const { return m_skeletons; }
    const u_vector<ptr<uskeleton::model_value>>& models() const { return m_models; }
    const u_vector<pair<str_shared, ptr<uskeleton::hit_preset>>>& hit_presets() const { return m_hit_presets; }
    const u_vector<pair<str_shared, ptr<skeleton_sequence_value>>>& sequences() const { return m_sequences; }
    const u_vector<ptr<fx_value>>& fx_actors() const { return m_fx_actors; }

private:
    void note_model_of_skeleton(const uskeleton::model_value& model);
    void register_skeleton(const str_shared& name, const ptr<uskeleton::skeleton_value>& skeleton);
    void register_model(const ptr<uskeleton::model_value>& model);
    void drop_unused_models(bool report);
    void drop_unused_skeletons(bool report);
    void drop_unused_sequences();
    void drop_unused_fx_actors();
    void drop_unused_hit_presets();
    skeleton_item* find_skeleton_item(const str_shared& name);
    ptr<uskeleton::model_value> registered_model(const str_shared& name) const;
    void mpf_request_named(const ptr<uskeleton::skeleton_value>& skeleton, const str_shared& name, u32 depth);
    void mpf_request_as();
    void mpf_request_subst(skeleton_item& entry);
    void mpf_prefetch_list();

    u_vector<pair<str_shared, skeleton_item>> m_skeletons;
    u_vector<ptr<uskeleton::model_value>> m_models;
    u_vector<pair<str_shared, ptr<skeleton_sequence_value>>> m_sequences;
    u_vector<ptr<fx_value>> m_fx_actors;
    u_vector<pair<str_shared, ptr<uskeleton::hit_preset>>> m_hit_presets;
    segregated_storage<uskeleton::blend, 256> m_blend_pool;
    // Serialises the loads of motion slots; readers of a slot do not take it.
    std::mutex m_motion_load;
    u_vector<script_entry> m_scripts;
    u_vector32<str_shared> m_prefetch_names;
    u_vector32<prefetch_id> m_prefetch_ids;
};

// Sorted sets of interned handles (the registries' name sets): inserting a
// name unless it is there, and looking one up.
void add_handle(u_vector<str_shared>& set, const str_shared& name);
bool has_handle(const u_vector<str_shared>& set, const str_shared& name);

// The one manager, made at program start.
skeleton_manager_impl& skeletons();
