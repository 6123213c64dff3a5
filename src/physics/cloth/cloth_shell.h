#pragma once
// The cloth room (physics/cloth/): soft-model files, the cloth-model
// registry and the cloth shells of soft entities, stepped by the world and
// drawn by the renderer from the vertices they deliver.
//
// cloth_shell: the physics shell of a soft entity (curtains, flags, hanging
// fabric). It makes no physics objects: it holds its cloth model's
// vertices (physics/cloth/cloth_model.h) placed at the owner's transform and
// hands them every frame to the owner's soft-body render model
// (urender::soft_data); hits, wake and sleep requests and pose changes are
// recorded and cleared at the next frame, not simulated.
//
// Who calls it: cphysics_shell::create_mt_safe with type st_cloth makes one
// (or takes a matching one from the cache); cphysics_shell::destroy with
// to_cloth_cache gives it back to the cache; the physics world's frame
// step runs update_cloth_shells and its scene cleanup
// cleanup_cloth_shells_cache; the ray front asks it through its form.
//
// The cache: soft entities come and go with streaming, so a destroyed
// cloth shell is kept (without its owner, render model and vertices) and
// handed to the next owner whose render model has the same name and whose
// settings match (both settings words carry isoft_entity's sharing bit, or
// the words are equal and both factors differ by less than 0.01). Moves
// into and out of the cache are requested on game threads and carried out
// by the next update_cloth_shells; meanwhile phf_cloth_cache_pending keeps
// the shell out of rays and of a second match.
//
// Threads and locks: four spin locks guard the lists (registered shells,
// the cache with its pending operations, the prefetch list); a shell's own
// fields are guarded by its reader-writer lock. Order: the cache lock
// before the models' lock, the shells' lock before a shell's lock; no
// list lock is taken while a shell lock is held.

#include <atomic>

#include "physics/cloth/cloth_model.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "uRender/models/soft_model.h"

class cloth_shell final : public cphysics_shell {
public:
    // The cloth state bits.
    enum cloth_state : u32 {
        cs_feeds_model = 0x1,
        cs_built = 0x2,
        cs_building = 0x4,
        cs_cached = 0x8,
        cs_sleep_requested = 0x10,
        cs_wake_requested = 0x20,
        cs_pose_forced = 0x40,
        cs_auto_attach = 0x80,
        cs_auto_detach = 0x100,
        cs_hit_received = 0x200,
        cs_restore_pending = 0x400,
        cs_to_cache_pending = 0x800,
        // Cleared by every update.
        cs_requests = 0x3F0,
    };

    explicit cloth_shell(uphysics::iphysics_owner* owner);
    explicit cloth_shell(const gtl::intrusive_ptr<urender::model>& model);

    // The cloth form of creation (create_mt_safe_ex with st_cloth): from
    // the cache for a live owner with a match, else a new shell built now.
    static cloth_shell* create(const shell_create_params& params, urender::model* model, cloth_model* cloth);
    // With to_cache: only requests the move into the cache; else with
    // restore: only requests the move out; else builds. A given cloth model
    // becomes the shell's.
    void create_cloth(const shell_create_params& params, int to_cache, int restore, cloth_model* cloth);
    void create_mt_unsafe(const shell_create_params& params, u_archive* in, u16 version) override;
    // The vertices of the render model's cloth model at the owner's
    // transform (identity without owner); registers the shell. Answers 1.
    int build_from_file(const str_shared& name, int kinematic, int build_option, u32 group_number) override;
    void build_from_visual_model(int, int, u32) override {}
    void after_build(int);
    // Leaves the registered list and drops the vertices and the render model.
    void destruct() override;
    cloth_shell* dcast_cloth_shell() override { return this; }

    // ---- requests, recorded and cleared by the next update ----
    void set_collision_group(u16 group) override;
    void set_collision_mask(u16) override {}
    void wake_up() override;
    void put_to_sleep() override;
    void force_global_pose(const _matrix& m) override;
    void interpolate_transform(_matrix& m, float seconds) override;
    bool hit(const hit_info& h) override;
    // A cloth has no rigid elements, so it neither makes nor ends a joint
    // to another object: both requests only wait for the shell's write
    // lock, so that they are ordered after the cloth's frame step as every
    // cloth request is, and touch no other shell's links.
    void link_to_obj(u16 bone, uphysics::iphysics_owner* target, u16 target_bone, float distance) override;
    void unlink_from_obj(u16 bone, uphysics::iphysics_owner* target, u16 target_bone) override;
    void auto_attach() { m_state.fetch_or(cs_auto_attach, std::memory_order_acq_rel); }
    void auto_detach() { m_state.fetch_or(cs_auto_detach, std::memory_order_acq_rel); }
    void on_sleeping_changed(const gtl::weak_ptr<cnxph_element>& element) override;
    void save_dynamic(u_archive&) override {}
    // True until the shell is built.
    bool fetch_changes();

    bool has_model() const override { return bool(m_render_model); }
    urender::model* model() const override { return m_render_model.get(); }

    // ---- queries ----
    // The first triangle crossed; none while a cache move is pending.
    bool ray_query(icform* form, const uspatial::ray_defs& ray, const ray_receiver& receiver) override;
    void box_query(const uspatial::box_defs& box, const ray_receiver& receiver) override;

    // ---- the frame and the cache (physics side) ----
    // Hands the vertices to the render model and clears the requests;
    // a cached or pending shell only when forced. The caller holds the
    // write lock.
    void update(int force);
    void update_cache_ops();
    void to_cache_mt_safe();
    void from_cache_mt_safe(uphysics::iphysics_owner* owner);

    // ---- inspection ----
    u32 state() const { return m_state.load(std::memory_order_acquire); }
    const hit_info& last_hit() const { return m_last_hit; }
    const u_vector16<vformat::v_soft_vertex>& vertices() const { return m_vb; }
    cloth_model* cloth() const { return m_cloth_model; }
    const str_shared& model_name() const { return m_model_name; }
    u32 settings() const { return m_settings; }
    const float (&factors() const)[2] { return m_factors; }

private:
    friend void cleanup_cloth_shells_cache();
    void copy_owner_settings(uphysics::iphysics_owner* owner);
    void from_cache_mt_unsafe();
    void to_cache_mt_unsafe();
    void _init_vb(const _matrix& m);
    void set_state(u32 bits) { m_state.fetch_or(bits, std::memory_order_acq_rel); }
    void clear_state(u32 bits) { m_state.fetch_and(~bits, std::memory_order_acq_rel); }

    u_vector16<vformat::v_soft_vertex> m_vb;
    std::atomic<u32> m_state{0};
    hit_info m_last_hit;
    gtl::intrusive_ptr<urender::model> m_render_model;
    cloth_model* m_cloth_model = nullptr;
    u32 m_settings = 0;
    float m_factors[2] = {0, 0};
    str_shared m_model_name;
};

// Each position becomes p x M divided by its homogeneous coordinate, each
// normal n x M's 3 x 3 part (not normalised); the fourth word and the
// texture coordinates stay.
void xform_vb(vformat::v_soft_vertex* vertices, u32 count, const _matrix& m);

// The frame step's cloth work, under the world mutex: loads the prefetched
// cloth models, carries out the cache moves and updates every registered
// shell.
void update_cloth_shells();
void update_cloth_cache_ops();
void reg_cloth_shell(cloth_shell* shell);
// A shell that is not registered is ignored.
void unreg_cloth_shell(cloth_shell* shell);
// A cached shell matching the owner (see the essay), its move out of the
// cache requested; null without a match.
cloth_shell* cloth_shell_from_cache(uphysics::iphysics_owner* owner);
void cloth_shell_to_cache(cloth_shell* shell);
// The scene's cleanup: pending moves carried out, cached shells destroyed,
// then the cloth models. Registered shells keep living and lose their
// cloth model.
void cleanup_cloth_shells_cache();
void prefetch_clothmodel2cache(uphysics::iphysics_owner* owner);
// Asks the model's soft data for buffers of a index and b vertex counts
// until it has them, at most 10 times; answers whether it has them.
bool init_smodel(urender::model* model, u32 a, u32 b);

// Counts for tests and the statistics.
u32 cloth_shell_count();
u32 cloth_cache_count();
