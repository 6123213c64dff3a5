// Cloth shells: the shell of a soft entity, its per-frame hand-over to the
// render model, its lists and the cache that hands finished shells to the
// next owner (physics/cloth/cloth_shell.h).

#include "physics/cloth/cloth_shell.h"

#include <cmath>
#include <utility>

#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/threading/mutex.h"
#include "physics/cloth/isoft_entity.h"
#include "physics/forms/nx_raycast_shape.h"
#include "physics/world/nx_desc.h"
#include "physics/world/physics_owner.h"
#include "physics/world/ray_query.h"
#include "uRender/models/model.h"

namespace {

using list_lock = threading::scoped_lock<threading::spin_lock>;

// The lists of the cloth system, each under its spin lock.
threading::spin_lock s_shells_locker;
// Guards both cache lists, so that taking a shell out of the cache and queueing its move happen as
// one step.
threading::spin_lock s_cache_locker;
threading::spin_lock s_prefetch_locker;
u_vector16<cloth_shell*> s_cloth_shells;
u_vector16<cloth_shell*> s_cloth_shells_cache;
// Shells whose move into or out of the cache is still to be carried out. A shell can be queued
// twice, for instance when it is given back before its restore has run; the second pass finds the
// request bits cleared and does nothing.
u_vector16<cloth_shell*> s_cloth_shells_cache_op;
u_vector16<gtl::weak_ptr<uobject>> s_clothmodels2prefetch;

constexpr float factor_tolerance = 0.01f;
constexpr u32 init_smodel_tries = 10;
constexpr float min_ray_length = 1e-7f;

// Removes `shell` from `list` (the last entry takes its place); false when
// it is not listed.
bool erase_from(u_vector16<cloth_shell*>& list, cloth_shell* shell)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i] == shell) {
            // The order of the list is not kept. When the match is itself the last entry it is
            // copied onto itself and then popped.
            list[i] = list.back();
            list.pop_back();
            return true;
        }
    return false;
}

// When the list has no room the shell is left out and only the log tells; the caller gets no
// answer.
void append_to(u_vector16<cloth_shell*>& list, cloth_shell* shell, const char* what)
{
    if (!list.push_back(shell))
        rlog("! cloth shells: the %s list is full", what);
}

hit_info no_hit()
{
    hit_info h;
    h.point = v3f_invalid;
    h.bone = 0xFFFF;
    return h;
}

urender::soft_data* soft_of(urender::model* model) { return model ? model->s_control() : nullptr; }

bool settings_match(u32 a, const float (&fa)[2], u32 b, const float (&fb)[2])
{
    // The sharing bit must be in both words: 0x200001 and 0x200002 match whatever their factors
    // are. Otherwise the words must be equal and each factor close: 0.5 matches 0.505 but not
    // 0.52.
    if ((a & isoft_entity::shares_any_shell) && (b & isoft_entity::shares_any_shell))
        return true;
    return a == b && std::fabs(fa[0] - fb[0]) < factor_tolerance && std::fabs(fa[1] - fb[1]) < factor_tolerance;
}

} // namespace

// ---- construction and creation ----

cloth_shell::cloth_shell(uphysics::iphysics_owner* holder) : m_last_hit(no_hit())
{
    m_render_model = holder ? holder->owner_model() : nullptr;
    ph_write_lock hold(*this);
    m_state.store(0, std::memory_order_release);
    copy_owner_settings(holder);
    // The name is copied because the move into the cache drops the render model, and
    // cloth_shell_from_cache still has to compare names afterwards.
    m_model_name = m_render_model ? m_render_model->name() : str_shared();
}

cloth_shell::cloth_shell(const gtl::intrusive_ptr<urender::model>& model) : m_last_hit(no_hit())
{
    m_render_model = model;
}

// Takes a snapshot of the owner's settings, since the cache compares them when that owner is gone.
// A null holder, or one that is no soft entity, counts as all zeros.
void cloth_shell::copy_owner_settings(uphysics::iphysics_owner* holder)
{
    const isoft_entity* soft = holder ? holder->dcast_isoft_entity() : nullptr;
    m_settings = soft ? soft->soft_settings : 0;
    m_factors[0] = soft ? soft->soft_factors[0] : 0;
    m_factors[1] = soft ? soft->soft_factors[1] : 0;
}

cloth_shell* cloth_shell::create(const shell_create_params& params, urender::model* model, cloth_model* cloth)
{
    // A cached match is returned at once and the other arguments go unused. Its vertices are not
    // there yet: they are placed when the queued move runs in update_cache_ops.
    if (params.owner)
        if (cloth_shell* cached = cloth_shell_from_cache(params.owner))
            return cached;
    cloth_shell* shell = params.owner ? new cloth_shell(params.owner)
                                      : new cloth_shell(gtl::intrusive_ptr<urender::model>(model));
    shell->set_state(cs_building);
    // The owner must be set before create_cloth, because build_from_file asks owner_get for the
    // transform that places the vertices.
    shell->owner_set(params.owner);
    shell_create_params build = params;
    build.kinematic = 0;
    build.own_group = 0;
    build.type = st_cloth;
    shell->create_cloth(build, 0, 0, cloth);
    return shell;
}

void cloth_shell::create_cloth(const shell_create_params& params, int to_cache, int restore, cloth_model* cloth)
{
    if (cloth)
        m_cloth_model = cloth;
    // The two request branches only set a bit, and they win over building. to_cache_mt_safe and
    // from_cache_mt_safe call in here with the write lock held and an empty params, so these
    // branches must neither take the lock nor read params.
    if (to_cache) {
        set_state(cs_to_cache_pending);
        return;
    }
    if (restore) {
        set_state(cs_restore_pending);
        return;
    }
    // A cloth shell draws no inclusion group and has no fallback body.
    build_from_file(params.physics_name, params.kinematic, params.build_option, 0);
    // Takes the write lock itself, so it has to follow build_from_file, which has let the lock go
    // by the time it returns.
    set_collision_group(params.collision_group);
}

void cloth_shell::create_mt_unsafe(const shell_create_params& params, u_archive*, u16)
{
    create_cloth(params, 0, 0, nullptr);
}

// None of the arguments is used; the shape comes from the render model alone. With a render model,
// the model looked up by name replaces one given to create_cloth; without one, the given model
// stays.
int cloth_shell::build_from_file(const str_shared&, int, int, u32)
{
    {
        ph_write_lock hold(*this);
        uphysics::iphysics_owner* holder = owner_get();
        m_cloth_model = m_render_model ? get_cloth_model(m_render_model->name()) : m_cloth_model;
        _init_vb(holder ? holder->owner_xform() : m4f_identity);
        set_state(cs_feeds_model | cs_built);
    }
    // Registered only after the block above has released the shell's lock, because
    // update_cloth_shells takes the list lock first and a shell's lock second. The opposite order
    // here could deadlock with the frame step.
    reg_cloth_shell(this);
    clear_state(cs_building);
    return 1;
}

void cloth_shell::after_build(int)
{
    reg_cloth_shell(this);
    clear_state(cs_building);
}

void cloth_shell::_init_vb(const _matrix& m)
{
    const u32 count = m_cloth_model ? m_cloth_model->header.vertices.size() : 0;
    // The vertices are copied because xform_vb changes them in place and the cloth model is not
    // the shell's own. An empty model or a failed copy leaves m_vb empty, which ray_query treats
    // as nothing to hit.
    if (!count || !m_vb.assign(m_cloth_model->header.vertices.begin(), m_cloth_model->header.vertices.end())) {
        m_vb.release();
        return;
    }
    xform_vb(m_vb.begin(), m_vb.size(), m);
}

void xform_vb(vformat::v_soft_vertex* vertices, u32 count, const _matrix& m)
{
    for (u32 i = 0; i < count; ++i) {
        vformat::v_soft_vertex& v = vertices[i];
        // The old coordinates are read out first, since each result needs all three and v is
        // overwritten as it goes. With i, j, k as unit axes and c = (1, 2, 3, 1), the point (1, 0,
        // 0) gives w = 1 and becomes (2, 2, 3).
        const float x = v.x, y = v.y, z = v.z;
        const float w = x * m.i.w + y * m.j.w + z * m.k.w + m.c.w;
        // A zero w would divide by zero, so such a point is left undivided.
        const float inv = w != 0 ? 1.0f / w : 1.0f;
        v.x = (x * m.i.x + y * m.j.x + z * m.k.x + m.c.x) * inv;
        v.y = (x * m.i.y + y * m.j.y + z * m.k.y + m.c.y) * inv;
        v.z = (x * m.i.z + y * m.j.z + z * m.k.z + m.c.z) * inv;
        const _vec3<float> n = v.normal;
        v.normal = {n.x * m.i.x + n.y * m.j.x + n.z * m.k.x, n.x * m.i.y + n.y * m.j.y + n.z * m.k.y,
                    n.x * m.i.z + n.y * m.j.z + n.z * m.k.z};
    }
}

// A cloth shell destroyed outside the cache is unlisted first, so the
// frame step never reaches it again.
void cloth_shell::destruct()
{
    // Must come before the write lock: it takes the list lock, and the frame step holds that lock
    // while it waits for a shell's lock.
    unreg_cloth_shell(this);
    ph_write_lock hold(*this);
    // A shell linked to this one must not keep a record of it.
    destroy_links();
    m_vb.release();
    m_render_model = nullptr;
    owner = gtl::weak_ptr<uobject>();
    assign_flags(phf_destroyed);
}

// ---- requests ----

void cloth_shell::set_collision_group(u16 group)
{
    ph_write_lock hold(*this);
    _setup_collision_group(group);
}

void cloth_shell::wake_up()
{
    ph_write_lock hold(*this);
    set_state(cs_wake_requested);
}

void cloth_shell::put_to_sleep()
{
    ph_write_lock hold(*this);
    set_state(cs_sleep_requested);
}

void cloth_shell::force_global_pose(const _matrix&)
{
    ph_write_lock hold(*this);
    set_state(cs_pose_forced);
}

// Leaves the matrix as it was given; the call only waits for the write lock.
void cloth_shell::interpolate_transform(_matrix&, float) { ph_write_lock hold(*this); }

bool cloth_shell::hit(const hit_info& h)
{
    ph_write_lock hold(*this);
    // Only the newest hit is kept. The next update clears the state bit but not this record.
    m_last_hit = h;
    set_state(cs_hit_received);
    return false;
}

void cloth_shell::link_to_obj(u16, uphysics::iphysics_owner*, u16, float) { ph_write_lock hold(*this); }

void cloth_shell::unlink_from_obj(u16, uphysics::iphysics_owner*, u16) { ph_write_lock hold(*this); }

// Reports the owner as awake unless a sleep request is still recorded. Since update clears that
// request, the answer depends on whether a frame step came in between.
void cloth_shell::on_sleeping_changed(const gtl::weak_ptr<cnxph_element>&)
{
    if (uphysics::iphysics_owner* holder = owner_get())
        holder->on_ph_sleeping_changed(!(state() & cs_sleep_requested));
}

bool cloth_shell::fetch_changes()
{
    ph_read_lock hold(*this);
    return !(state() & cs_built);
}

// ---- queries ----

void cloth_shell::box_query(const uspatial::box_defs&, const ray_receiver&) { ph_read_lock hold(*this); }

bool cloth_shell::ray_query(icform* form, const uspatial::ray_defs& ray, const ray_receiver& receiver)
{
    // Checked before taking the lock, so a shell with a pending move or a ray shorter than
    // min_ray_length is refused cheaply.
    if (read_flag(phf_cloth_cache_pending) || ray.range < min_ray_length)
        return false;
    ph_read_lock hold(*this);
    urender::soft_data* soft = soft_of(m_render_model.get());
    if (!soft || !m_cloth_model || m_vb.empty())
        return false;
    const u_vector<u16>& indices = m_cloth_model->header.indices;
    u32 first = 0;
    px::vec3 centroid;
    const px::vec3 origin{ray.origin.x, ray.origin.y, ray.origin.z};
    const px::vec3 direction{ray.dir.x, ray.dir.y, ray.dir.z};
    if (!raycast_tri_array(m_vb.begin(), indices.begin(), indices.size(), origin, direction, ray.range, first,
                           centroid))
        return false;
    const px::vec3 to = centroid - origin;
    const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    // The range is tested against the distance to the centroid, not to the crossing point. Written
    // as a negation, the test also refuses a NaN distance.
    if (!(d < ray.range) || first >= m_vb.size())
        return false;
    // Without a receiver the caller only wants to know whether something was hit, so no result is
    // filled in.
    if (!receiver)
        return true;
    uspatial::rq_result result;
    setup_r(m_vb[first], form, d, soft->engine_material(), result, u16(first));
    const _vec3<float>& n = result.normal;
    // Turns the normal against the ray. For a direction of (0, 0, 1) and a normal of (0, 0, 1) the
    // dot product is 1, so the receiver sees (0, 0, -1).
    if (n.x * ray.dir.x + n.y * ray.dir.y + n.z * ray.dir.z > 0)
        result.normal = {-n.x, -n.y, -n.z};
    // Runs while the shell's read lock is still held.
    receiver(result);
    return true;
}

// ---- the frame ----

void cloth_shell::update(int force)
{
    const u32 now = state();
    // Returning here also leaves the recorded requests in place; they wait for an update that is
    // not skipped.
    if ((read_flag(phf_cloth_cache_pending) || (now & cs_cached)) && !force)
        return;
    urender::soft_data* soft = soft_of(m_render_model.get());
    if ((now & cs_feeds_model) && soft && m_cloth_model) {
        const u_vector<u16>& indices = m_cloth_model->header.indices;
        (void)soft->update_data(m_vb.begin(), m_vb.size(), indices.begin(), indices.size(), m_cloth_model->box);
    }
    clear_state(cs_requests);
}

// The list moves happen after the shell's lock is let go (the shells'
// lock comes first in the lock order).
void cloth_shell::update_cache_ops()
{
    bool registered = false, unregistered = false;
    {
        ph_write_lock hold(*this);
        // The restore is handled before the move into the cache. If both are pending, the shell is
        // filled, emptied again and ends up cached, and the unregistering wins below.
        if (state() & cs_restore_pending) {
            from_cache_mt_unsafe();
            clear_state(cs_restore_pending);
            registered = true;
        }
        if (state() & cs_to_cache_pending) {
            m_vb.release();
            reset_flag(phf_cloth_cache_pending);
            clear_state(cs_to_cache_pending);
            set_state(cs_cached);
            unregistered = true;
        }
    }
    if (unregistered)
        unreg_cloth_shell(this);
    else if (registered)
        reg_cloth_shell(this);
}

// Runs under the write lock taken by update_cache_ops. The shell kept its cloth model while
// cached, so only the vertices have to be placed again, at the new owner's transform.
void cloth_shell::from_cache_mt_unsafe()
{
    clear_state(cs_building);
    uphysics::iphysics_owner* holder = owner_get();
    _init_vb(holder ? holder->owner_xform() : m4f_identity);
    set_state(cs_feeds_model | cs_built);
    clear_state(cs_building | cs_cached);
    reset_flag(phf_cloth_cache_pending);
}

void cloth_shell::to_cache_mt_unsafe()
{
    m_vb.release();
    set_state(cs_cached);
    reset_flag(phf_cloth_cache_pending);
}

void cloth_shell::to_cache_mt_safe()
{
    ph_write_lock hold(*this);
    owner = gtl::weak_ptr<uobject>();
    m_render_model = nullptr;
    create_cloth({}, 1, 0, nullptr);
}

void cloth_shell::from_cache_mt_safe(uphysics::iphysics_owner* holder)
{
    ph_write_lock hold(*this);
    owner = uphysics::owner_ref(holder);
    m_render_model = holder ? holder->owner_model() : nullptr;
    create_cloth({}, 0, 1, nullptr);
}

// ---- the lists ----

void reg_cloth_shell(cloth_shell* shell)
{
    list_lock hold(s_shells_locker);
    // build_from_file, after_build and a restore can each register the same shell. A double entry
    // would outlive unreg_cloth_shell, which removes one entry, and leave a pointer to a destroyed
    // shell.
    for (cloth_shell* listed : s_cloth_shells)
        if (listed == shell)
            return;
    append_to(s_cloth_shells, shell, "cloth shells");
}

void unreg_cloth_shell(cloth_shell* shell)
{
    list_lock hold(s_shells_locker);
    erase_from(s_cloth_shells, shell);
}

void update_cloth_cache_ops()
{
    u_vector16<cloth_shell*> pending;
    {
        list_lock hold(s_cache_locker);
        // The list is moved out so that the cache lock is free while the shells take their own
        // locks and the list of registered shells changes.
        pending = std::move(s_cloth_shells_cache_op);
    }
    for (cloth_shell* shell : pending)
        shell->update_cache_ops();
}

void update_cloth_shells()
{
    u_vector16<gtl::weak_ptr<uobject>> prefetch;
    {
        list_lock hold(s_prefetch_locker);
        prefetch = std::move(s_clothmodels2prefetch);
    }
    // Owners that have gone or have no render model are skipped. The result is dropped because the
    // call is made for its loading alone.
    for (const gtl::weak_ptr<uobject>& entry : prefetch)
        if (uphysics::iphysics_owner* holder = uphysics::physics_owner_of(entry); holder && holder->owner_model())
            (void)get_cloth_model(holder->owner_model()->name());
    // Runs before the walk so that a shell restored now is registered and reaches its render model
    // in this same frame. It must also precede the list lock below, which reg_cloth_shell and
    // unreg_cloth_shell take themselves.
    update_cloth_cache_ops();
    list_lock hold(s_shells_locker);
    for (cloth_shell* shell : s_cloth_shells) {
        ph_write_lock shell_hold(*shell);
        shell->update(0);
    }
}

// The holder must not be null; it is used without a check.
cloth_shell* cloth_shell_from_cache(uphysics::iphysics_owner* holder)
{
    cloth_shell* found = nullptr;
    {
        list_lock hold(s_cache_locker);
        const isoft_entity* soft = holder->dcast_isoft_entity();
        const u32 settings = soft ? soft->soft_settings : 0;
        const float factors[2] = {soft ? soft->soft_factors[0] : 0, soft ? soft->soft_factors[1] : 0};
        const str_shared name = holder->owner_model() ? holder->owner_model()->name() : str_shared();
        for (u32 i = 0; i < s_cloth_shells_cache.size(); ++i) {
            cloth_shell* shell = s_cloth_shells_cache[i];
            if (shell->read_flag(cphysics_base::phf_cloth_cache_pending) || !(shell->model_name() == name) ||
                !settings_match(shell->settings(), shell->factors(), settings, factors))
                continue;
            // Raised while the cache lock is held and lowered by update_cache_ops, so that rays
            // and updates pass over the shell until its vertices are back.
            shell->raise_flag(cphysics_base::phf_cloth_cache_pending);
            s_cloth_shells_cache[i] = s_cloth_shells_cache.back();
            s_cloth_shells_cache.pop_back();
            append_to(s_cloth_shells_cache_op, shell, "cloth cache operations");
            found = shell;
            break;
        }
    }
    // Called after the cache lock is released, because it takes the shell's write lock.
    if (found)
        found->from_cache_mt_safe(holder);
    return found;
}

void cloth_shell_to_cache(cloth_shell* shell)
{
    // Raised before the shell is listed, so that no owner can match it while it still waits to be
    // emptied.
    shell->raise_flag(cphysics_base::phf_cloth_cache_pending);
    {
        list_lock hold(s_cache_locker);
        append_to(s_cloth_shells_cache, shell, "cloth cache");
        append_to(s_cloth_shells_cache_op, shell, "cloth cache operations");
    }
    shell->to_cache_mt_safe();
}

void cleanup_cloth_shells_cache()
{
    // Empties the queue of moves first. It holds plain pointers, and one to a shell destroyed
    // below would be followed at the next frame.
    update_cloth_cache_ops();
    {
        list_lock hold(s_cache_locker);
        for (cloth_shell* shell : s_cloth_shells_cache) {
            cphysics_shell* doomed = shell;
            // The 0 asks for destruction rather than a return to the cache, which would need the
            // cache lock this loop already holds.
            cphysics_shell::destroy(doomed, 0);
        }
        s_cloth_shells_cache.release();
    }
    // The models go next: shells still registered keep no pointer to them.
    {
        list_lock hold(s_shells_locker);
        for (cloth_shell* shell : s_cloth_shells) {
            ph_write_lock shell_hold(*shell);
            // Without a cloth model, update hands nothing over and ray_query answers false,
            // although the vertices stay in m_vb.
            shell->m_cloth_model = nullptr;
        }
    }
    cleanup_cloth_models();
}

void prefetch_clothmodel2cache(uphysics::iphysics_owner* holder)
{
    const gtl::weak_ptr<uobject> entry = uphysics::owner_ref(holder);
    list_lock hold(s_prefetch_locker);
    // An owner already waiting is not added again. The entries are weak, so the list does not keep
    // an owner alive until the next frame.
    for (const gtl::weak_ptr<uobject>& listed : s_clothmodels2prefetch)
        if (uphysics::physics_owner_of(listed) == holder)
            return;
    if (!s_clothmodels2prefetch.push_back(entry))
        rlog("! cloth shells: the prefetch list is full");
}

bool init_smodel(urender::model* model, u32 a, u32 b)
{
    urender::soft_data* soft = soft_of(model);
    if (!soft)
        return false;
    // Stops as soon as the buffers exist; the limit keeps a model that never gets them from
    // holding the caller forever.
    for (u32 tries = 0; tries < init_smodel_tries && !soft->initialized(); ++tries)
        soft->init_data(a, b, 1);
    return soft->initialized();
}

u32 cloth_shell_count()
{
    list_lock hold(s_shells_locker);
    return s_cloth_shells.size();
}

// Counts shells from the moment they are given back, including those whose vertices have not been
// released yet.
u32 cloth_cache_count()
{
    list_lock hold(s_cache_locker);
    return s_cloth_shells_cache.size();
}

// ---- the shell's side ----

int cphysics_shell::prefetch2cache(int which, uphysics::iphysics_owner* holder)
{
    // Other values of which, and a null holder, are ignored; the answer is 0 in every case.
    if (which == 0 && holder)
        prefetch_clothmodel2cache(holder);
    return 0;
}
