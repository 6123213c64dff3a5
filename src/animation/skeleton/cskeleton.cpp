/*
 * Computes the model-space pose of a skeleton instance, keeps a published copy for readers on
 * other threads and turns the pose into skinning matrices. An update enters through mt_update or
 * serial_update, where pre_update decides whether there is work. The pose then comes from the
 * active control or from the bind pose, and publish_pose copies it out. The working bones change
 * under the skeleton lock, the published copy under a short lock of its own. Locators are computed
 * on request and stamped with the update time, which tells the next update which ones to keep
 * current. construct must come first, as it sets the definition pointers and the bone data block.
 */
#include "animation/skeleton/cskeleton.h"

#include <cmath>
#include <cstring>

#include "animation/face/fx_control.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/states/as_state.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/player/animated_control.h"
#include "animation/player/direct_player.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/skeleton_owner.h"
#include "core/memory/u_memory.h"
#include "vEdiroz/engine/cengine.h"

// Gives the counter of bone jobs still outstanding. While it is null, post_update_mt queues no job
// and drop_jobs returns at once.
uskeleton::job_shares_fn uskeleton::g_job_shares = nullptr;

namespace {

// Must stay a power of two: round_up builds its mask from it.
constexpr u32 bone_data_alignment = 16;
constexpr const char* bone_data_tag = "uskeleton::bone_data";
// Faces move for speakers within this distance of the camera (squared).
constexpr float fx_near_distance_sq = 15.0f * 15.0f;
// A render matrix whose translation is this close to zero was collapsed
// (a hidden bone) or never drawn: smoothing jumps to the new skin.
constexpr float collapsed_translation = 1e-7f;

// The lock word of instances without a living owner: an object of its own,
// so that both kinds of instance take their lock the same way.
gtl::intrusive_base global_skeleton_lock;

std::atomic<s32>* job_shares()
{
    return uskeleton::g_job_shares ? uskeleton::g_job_shares() : nullptr;
}

u32 engine_time()
{
    return engine.timing().engine_time();
}

// Adding 15 and clearing the low four bits gives the next multiple of 16: 20 becomes 35, then 32,
// while 0 and 32 stay as they are.
u32 round_up(u32 size)
{
    return (size + bone_data_alignment - 1) & ~(bone_data_alignment - 1);
}

// All three parts must be near zero. A visible bone whose skin really has no translation passes as
// well, and simply takes its new skin without smoothing.
bool collapsed(const matrix_43T& m)
{
    return std::fabs(m.m[0][3]) < collapsed_translation && std::fabs(m.m[1][3]) < collapsed_translation &&
           std::fabs(m.m[2][3]) < collapsed_translation;
}

// Blends element by element, from `from` at s = 0 to `to` at s = 1. Axes are not made unit length
// again: halfway between (1, 0, 0) and (0, 1, 0) lies (0.5, 0.5, 0), about 0.71 long.
matrix_43T smoothed(const matrix_43T& from, const matrix_43T& to, float s)
{
    matrix_43T out;
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            out.m[c][r] = from.m[c][r] + (to.m[c][r] - from.m[c][r]) * s;
    return out;
}

constexpr matrix_43T zero_43T = {};

// Expands along the first row. A uniform scale k shows up as k cubed, which is why locator_global
// takes a cube root of it.
float determinant3(const _matrix& m)
{
    return m.i.x * (m.j.y * m.k.z - m.j.z * m.k.y) - m.i.y * (m.j.x * m.k.z - m.j.z * m.k.x) +
           m.i.z * (m.j.x * m.k.y - m.j.y * m.k.x);
}

} // namespace

// The skeleton lock for a scope: the owner's lock word while the owner
// lives, else the one global word; re-entrant either way, and released only
// by the scope that took it. The try form gives up when another thread
// holds the word.
class cskeleton::lock {
public:
    // With try_only the lock may not have been taken, so the caller must ask held() before
    // touching anything it guards.
    explicit lock(const cskeleton& skeleton, bool try_only = false) : m_hold(word_of(skeleton), try_only) {}

    bool held() const { return m_hold.held(); }

private:
    // Instances without a living owner share one word and so wait for one another, even when they
    // have nothing else in common.
    static gtl::intrusive_base& word_of(const cskeleton& skeleton)
    {
        uskeleton::iskeleton_owner* up = uskeleton::owner_of(skeleton.owner);
        return up ? static_cast<gtl::intrusive_base&>(*up) : global_skeleton_lock;
    }

    gtl::intrusive_base::owner_lock m_hold;
};

cskeleton::~cskeleton()
{
    // A bone job still queued would run on a dead instance: it goes too.
    iclear(1);
    // Bones, published matrices, locators, bind keys, parents and order all lie in this one block,
    // so none of them has a release of its own.
    memory().main_realloc(m_bone_data, 0, bone_data_alignment, bone_data_tag);
}

// ---- making ------------------------------------------------------------------------

uskeleton::skeleton* cskeleton::clone() const
{
    // Copies only what describes the instance. Control, owner, face and pose are not shared:
    // construct gives the copy fresh ones, and needs the model set before it runs.
    cskeleton* copy = new cskeleton;
    copy->model = model;
    copy->hit_preset = hit_preset;
    copy->voice_name = voice_name;
    copy->material_set = material_set;
    copy->construct();
    return copy;
}

// Needs a model with a skeleton, as both are dereferenced unchecked. The control pointer is
// overwritten without a delete, so an instance that holds a control must go through iclear first.
void cskeleton::construct()
{
    m_post_smooth = no_smoothing;
    m_control = nullptr;
    owner.reset();
    mode = 0;
    const uskeleton::skeleton_value& definition = *model->skeleton;
    m_bone_defs = definition.bones.data();
    // Kept in a byte, as are the parent and order entries, so a definition may have at most 255
    // bones.
    m_bone_count = u8(definition.bones.size());
    m_locator_count = definition.locators.size();
    m_visible = {};
    for (u32 b = 0; b < m_bone_count; ++b)
        m_visible.set(b);
    m_visible_committed = m_visible;
    callback_bones = {};
    bone_callback = nullptr;
    m_locators_pending = {};
    m_locators_after_fx = {};
    // A block left by an earlier construct is reused at its old size, so running this again relies
    // on the same bone and locator counts.
    if (!m_bone_data)
        allocate_bone_data(m_locator_count);
    fill_bind_data();
    m_time = no_stamp;
    // Zero rather than no_stamp: pre_update then still computes the bind pose once for an instance
    // that starts out idle.
    m_prev_time = 0;
}

// Carves one block into bones, published matrices, locators, bind keys, parents and order, in that
// order. Each section but the two byte arrays at the end is rounded up so that the next starts
// aligned. The pointer arithmetic below must follow the same order as the sizes.
void cskeleton::allocate_bone_data(u32 locators)
{
    const u32 n = m_bone_count;
    const u32 bones_size = round_up(n * sizeof(uskeleton::bone_inst));
    const u32 published_size = round_up(n * sizeof(matrix_43T));
    const u32 locators_size = round_up(locators * sizeof(uskeleton::locator_inst));
    const u32 keys_size = round_up(n * sizeof(uskeleton::bone_key));
    const u32 total = round_up(bones_size + published_size + locators_size + keys_size + 2 * n);
    u8* block = static_cast<u8*>(memory().main_realloc(nullptr, total, bone_data_alignment, bone_data_tag));
    m_bone_data = block;
    m_bones = reinterpret_cast<uskeleton::bone_inst*>(block);
    block += bones_size;
    m_published = reinterpret_cast<matrix_43T*>(block);
    block += published_size;
    m_locators = locators ? reinterpret_cast<uskeleton::locator_inst*>(block) : nullptr;
    m_bind_keys = reinterpret_cast<uskeleton::bone_key*>(block + locators_size);
    m_bone_parents = block + locators_size + keys_size;
    m_bone_order = m_bone_parents + n;
}

// Bind keys, parents, the breadth-first order and identity poses.
void cskeleton::fill_bind_data()
{
    for (u32 b = 0; b < m_bone_count; ++b) {
        const uskeleton::bone_def& def = m_bone_defs[b];
        m_bones[b] = {m43f_identity, m43f_identity, m43f_identity};
        m_published[b] = m43f_identity;
        // The third member is the scale offset; zero means unscaled, since scale_axes_43T
        // multiplies by 1 + s.
        m_bind_keys[b] = {def.q, def.t, vec_zero};
        m_bone_parents[b] = u8(def.parent_id);
    }
    m_pose_published = false;
    u32 listed = 0;
    if (m_bone_count)
        m_bone_order[listed++] = u8(model->skeleton->root);
    // The order array is its own queue: `next` reads while `listed` appends. Root 0 with children
    // 1 and 2, and 3 below 1, gives 0, 1, 2, 3, so a parent comes before its children. The bound
    // on `listed` keeps a child listed twice from writing past the array.
    for (u32 next = 0; next < listed; ++next)
        for (u8 child : m_bone_defs[m_bone_order[next]].children)
            if (child < m_bone_count && listed < m_bone_count)
                m_bone_order[listed++] = child;
    for (u32 i = 0; i < m_locator_count; ++i)
        m_locators[i] = {m43f_identity, no_stamp};
}

// ---- players -----------------------------------------------------------------------

void cskeleton::create_animated(uskeleton::animated_callback* callback)
{
    direct_player* player = new direct_player(*this);
    player->owner = this;
    player->init_callback(callback);
    delete_control();
    m_control = player;
}

void cskeleton::create_scripted(const as::block_data* graph)
{
    // The runner is built and tried before the current control is touched: a graph that yields no
    // state block is discarded and the old control plays on.
    const gtl::intrusive_ptr<uskeleton::skeleton_value> definition = model ? model->skeleton : nullptr;
    graph_runner* runner = new graph_runner(nullptr, definition, model);
    runner->owner = this;
    runner->set_time(engine_time());
    (void)runner->construct(graph);
    if (!runner->state_block()) {
        delete runner;
        return;
    }
    delete_control();
    m_control = runner;
    // Starts only once m_control points at the runner, so whatever asks the skeleton for its
    // control during the start finds this one.
    runner->start();
}

uskeleton::fx* cskeleton::is_fx()
{
    return m_fx;
}

bool cskeleton::fx_enabled() const
{
    return model && model->skeleton && model->skeleton->facefx.size() != 0;
}

void cskeleton::create_fx()
{
    // Repeated calls are harmless: an existing face stays. The bones must already be allocated,
    // and m_fx is set only after construct succeeds, so a non-null m_fx is a constructed one.
    if (m_fx || !fx_enabled() || !m_bones)
        return;
    fx_control* made = new fx_control(*this);
    if (made->construct())
        m_fx = made;
    else
        delete made;
}

void cskeleton::delete_fx()
{
    // The member is cleared before the delete, so code reached from the destructor finds no face
    // instead of one half destroyed. delete_control does the same.
    fx_control* doomed = m_fx;
    m_fx = nullptr;
    delete doomed;
}

bool cskeleton::fx_playing()
{
    return m_fx && m_fx->playing();
}

void cskeleton::bone_apply_fx(const uskeleton::bone_def* bone, uskeleton::bone_key& key) const
{
    if (m_fx && m_fx->drives(bone->id))
        m_fx->apply(bone, key.q, key.t);
}

void cskeleton::drop_jobs()
{
    std::atomic<s32>* shares = job_shares();
    if (!shares)
        return;
    // Each job removed here stands for one share taken in post_update_mt, so two dropped jobs
    // lower the counter by two.
    const u32 dropped = engine.pool().blank(fastdelegate::MakeDelegate<&cskeleton::control_task_ser>(this));
    // A dropped job never hands its share back: hand it back here, or the
    // frame would wait for it forever.
    if (dropped)
        shares->fetch_sub(s32(dropped), std::memory_order_acq_rel);
}

void cskeleton::delete_control()
{
    uskeleton::control* doomed = m_control;
    m_control = nullptr;
    delete doomed;
}

void cskeleton::idestroy_control(int with_fx, int remove_jobs)
{
    // Jobs go before the control they would have used.
    if (remove_jobs)
        drop_jobs();
    delete_control();
    if (with_fx)
        delete_fx();
}

// Returns the instance to an unowned, fully visible state without control or face. The model and
// the bone block stay. The owner is let go after control and face, so their teardown can still
// reach it.
void cskeleton::iclear(int remove_jobs)
{
    if (remove_jobs)
        drop_jobs();
    delete_control();
    delete_fx();
    callback_bones = {};
    bone_callback = nullptr;
    m_locators_pending = {};
    m_locators_after_fx = {};
    m_visible = {};
    for (u32 b = 0; b < m_bone_count; ++b)
        m_visible.set(b);
    owner.reset();
    game_mtl_override = 0;
    m_post_smooth = no_smoothing;
}

void cskeleton::remove_callbacks(const serializable_callback& callback)
{
    if (animated_control* player = is_animated())
        player->remove_callbacks(callback);
    if (m_fx) {
        serializable_callback first = callback, second = callback;
        m_fx->remove_callbacks(first, second);
    }
}

void cskeleton::on_scheduler_reg()
{
    if (m_control)
        m_control->on_scheduler_reg();
}

void cskeleton::on_scheduler_unreg()
{
    if (m_control)
        m_control->on_scheduler_unreg();
}

// ---- visibility --------------------------------------------------------------------

void cskeleton::bone_visible(u16 bone, int visible, int recursive)
{
    if (bone >= m_bone_count)
        return;
    // Only the mask changes here; the render matrices follow at the next commit_renderstate.
    if (visible)
        m_visible.set(bone);
    else
        m_visible.reset(bone);
    if (recursive)
        for (u8 child : m_bone_defs[bone].children)
            bone_visible(child, visible, recursive);
}

// Bones, locators and auxiliary bones share one id range, in that order. With 10 bones and 4
// locators, id 12 is locator 2 and id 15 is auxiliary bone 1. The walk replaces the id by its
// parent's until it falls among the bones, and gives no_id when the chain ends without one.
u16 cskeleton::bone_of_attp(u16 id) const
{
    const uskeleton::skeleton_value* definition = model ? model->skeleton.get() : nullptr;
    if (!definition)
        return uskeleton::no_id;
    // Every step goes to a parent, and the chain is bounded so that a
    // damaged definition whose parents form a loop ends.
    const u32 limit = m_bone_count + definition->locators.size() + definition->aux_bones.size() + 1;
    for (u32 step = 0; step < limit && id != uskeleton::no_id; ++step) {
        if (id < m_bone_count)
            return id;
        const u32 l = u32(id) - m_bone_count;
        if (l < definition->locators.size())
            id = definition->locators[l].parent_id;
        else if (l - definition->locators.size() < definition->aux_bones.size())
            id = definition->aux_bones[l - definition->locators.size()].parent_id;
        else
            return uskeleton::no_id;
    }
    return uskeleton::no_id;
}

bool cskeleton::bone_drawn(u16 bone) const { return bone < max_bones && m_visible.test(bone); }

bool cskeleton::attp_visible(u16 id) const
{
    const u16 bone = bone_of_attp(id);
    // An attachment that hangs from no bone has nothing to hide it and counts as visible.
    return bone == uskeleton::no_id || m_visible.test(bone);
}

// Acts on the whole bone the attachment hangs from, so hiding one locator hides that bone and
// everything else attached to it.
bool cskeleton::attp_visible(u16 id, int visible, int recursive)
{
    const u16 bone = bone_of_attp(id);
    if (bone == uskeleton::no_id)
        return false;
    bone_visible(bone, visible, recursive);
    return true;
}

// ---- the update cycle --------------------------------------------------------------

bool cskeleton::pre_update(bool& need_control, bool serial)
{
    if (!serial && (mode & mode_update_mask) == mode_not_updated)
        return false;
    // Comes before the time test, so the tracks are updated even when the pose for this engine
    // time is already done.
    need_control = m_control && m_control->is_active() && m_control->update_tracks();
    const u32 now = engine_time();
    if (now == m_time)
        return false;
    const bool speaking = fx_playing();
    if (!serial && !need_control && !bone_callback && !speaking) {
        // Idle: computed once more (the bind pose), then skipped while idle;
        // time keeps the last busy update's.
        if (m_time == no_stamp)
            m_time = now;
        // Say the last busy update was at 100. Idle at 120 finds m_prev_time set, clears it and
        // computes once more; idle at 140 finds no_stamp and skips. m_time stays 100 throughout,
        // so when the skeleton is busy again at 160, m_prev_time becomes 100 and locators stamped
        // 100 are still picked up.
        const bool once_more = m_prev_time != no_stamp;
        m_prev_time = no_stamp;
        return once_more;
    }
    m_prev_time = m_time == no_stamp ? now : m_time;
    m_time = now;
    // The idle path returns above this line and keeps both masks, so an idle update can recompute
    // the same locators when bones still move.
    m_locators_pending = {};
    m_locators_after_fx = {};
    if (!m_control)
        return true;
    remark_locators(speaking);
    update_fx(speaking);
    return true;
}

// Locators asked for during the previous update stay current with this one;
// while a face moves, those marked to ignore it go to the second mask (a
// graph computes them from its pose without the facial keys).
void cskeleton::remark_locators(bool speaking)
{
    // Relies on m_prev_time having just been set. A locator requested at 100 carries stamp 100 and
    // is marked by the update at 120. do_calc_locators leaves the stamp alone, so without a new
    // request the update at 140 compares 100 with 120 and drops it.
    for (u32 i = 0; i < m_locator_count; ++i)
        if (m_locators[i].stamp == m_prev_time) {
            if (speaking && (locator_def_of(i).flags & uskeleton::locator_def::flag_animated))
                m_locators_after_fx.set(i);
            else
                m_locators_pending.set(i);
        }
}

void cskeleton::update_fx(bool speaking)
{
    if (!speaking) {
        m_control->fx_frame = 0;
        return;
    }
    bool near = false;
    if (const uskeleton::iskeleton_owner* up = uskeleton::owner_of(owner); up && up->should_apply_fx()) {
        const _vector c = up->center();
        const _vector& eye = engine.camera().position;
        const float dx = c.x - eye.x, dy = c.y - eye.y, dz = c.z - eye.z;
        // Compares squares to avoid a root. The limit itself is out: an offset of (9, 12, 0) gives
        // 81 + 144 = 225, which is not below 225.
        near = dx * dx + dy * dy + dz * dz < fx_near_distance_sq;
    }
    // m_fx needs no test, since `speaking` is true only when there is a face. Without a living
    // owner that wants it, `near` stays false.
    m_control->fx_frame = m_fx->update(near ? 1 : 0);
}

void cskeleton::mt_update()
{
    if (!m_bones)
        return;
    lock hold(*this);
    mode &= u8(~(mode_async_bones | mode_in_place));
    bool need_control = false;
    if (!pre_update(need_control, false)) {
        // Idle: dynamic bones still settle toward the pose.
        // The owner may have moved (a root mover's serial pass came first).
        const bool settled = procedural::apply_dynamic_bones(*this);
        if (settled)
            calc_locators(m_locators_pending);
        // When nothing settled, only the owner's transform is published: the owner can move while
        // its bones stand still.
        publish_pose(settled);
        if (fx_playing())
            m_fx->process_sound_pos();
        return;
    }
    if ((mode & mode_update_mask) == mode_scheduled)
        mode |= mode_async_bones;
    const uskeleton::iskeleton_owner* up = uskeleton::owner_of(owner);
    // In place wins over async: the bones are computed on this thread, under the lock it already
    // holds, with no job and no on_bones_ready_mt call.
    if (up && up->updates_in_parallel())
        mode = u8((mode | mode_in_place) & ~mode_async_bones);
    if (mode & mode_async_bones)
        post_update_mt(need_control);
    else
        compute(need_control, false);
}

void cskeleton::post_update_mt(bool need_control)
{
    if (!need_control) {
        calc_bones_self(true);
        return;
    }
    // Called with the skeleton lock held, so the control prepares here what the job finishes later
    // under a lock of its own.
    if (m_control->is_active())
        m_control->precalculate_bones(m_locators_pending, m_locators_after_fx);
    std::atomic<s32>* shares = job_shares();
    if (!shares)
        return;
    // The share is taken before the job is queued. The other way round, a quick job could hand
    // back a share not yet counted, and the counter would pass through a wrong value.
    shares->fetch_add(1, std::memory_order_acq_rel);
    // Gathered with the other bones of the update job's group, when one is open.
    engine.pool().add_gathered(fastdelegate::MakeDelegate<&cskeleton::control_task_ser>(this));
}

void cskeleton::control_task_ser()
{
    // The share goes back only after the pose is published and the owner told, so a counter at
    // zero means no counted job has that work left.
    calc_bones_control(true);
    if (std::atomic<s32>* shares = job_shares())
        shares->fetch_sub(1, std::memory_order_acq_rel);
}

void cskeleton::serial_update(const char*)
{
    if (!m_bones)
        return;
    lock hold(*this);
    mode &= u8(~(mode_async_bones | mode_in_place));
    bool need_control = false;
    // The serial form passes over both the not-updated mode and the idle test, so it computes
    // skeletons that mt_update would skip. A second call at the same engine time computes nothing,
    // which lets locator_global call it freely.
    if (pre_update(need_control, true))
        compute(need_control, false);
}

void cskeleton::compute(bool need_control, bool notify)
{
    if (need_control)
        calc_bones_control(notify);
    else
        calc_bones_self(notify);
}

void cskeleton::calc_bones_and_locs()
{
    if (m_bone_count) {
        // The order matters: driven and dynamic bones adjust the matrices that calc_bones leaves,
        // and locators multiply by the final ones.
        calc_bones(&m_bone_defs[model->skeleton->root]);
        procedural::apply_driven_bones(*this);
        procedural::apply_dynamic_bones(*this);
    }
    calc_locators(m_locators_pending);
}

void cskeleton::calc_bones_self(bool notify)
{
    calc_bones_and_locs();
    if (fx_playing())
        m_fx->process_sound_pos();
    publish_pose(true);
    notify_owner(notify);
}

void cskeleton::calc_bones_control(bool notify)
{
    // Needed when this runs as a job on another thread; from compute the lock is already held and
    // is simply entered again.
    lock hold(*this);
    // Asked again because the control may have gone since the job was queued. The bones then keep
    // their last matrices and only the locators are refreshed.
    if (m_control && m_control->is_active())
        m_control->calculate_bones(m_locators_pending, m_locators_after_fx);
    else
        calc_locators(m_locators_pending);
    if (fx_playing())
        m_fx->process_sound_pos();
    publish_pose(true);
    notify_owner(notify);
}

void cskeleton::publish_pose(bool bones)
{
    const uskeleton::iskeleton_owner* up = uskeleton::owner_of(owner);
    threading::scoped_lock guard(m_published_lock);
    // Transform and bones change under the same lock, so a reader cannot catch one half written.
    // Without an owner the bones are still copied, but m_pose_published is not set here.
    if (up) {
        m_published_xform = up->owner_xform();
        m_pose_published = true;
    }
    if (!bones)
        return;
    for (u32 b = 0; b < m_bone_count; ++b)
        m_published[b] = m_bones[b].model;
}

// Reads the live matrix if the lock can be had at once, else the last published one, so a reader
// never waits for a whole update. The id is not checked: it must be below m_bone_count.
matrix_43T cskeleton::bone_model(u16 bone) const
{
    lock hold(*this, true);
    if (hold.held())
        return m_bones[bone].model;
    threading::scoped_lock guard(m_published_lock);
    return m_published[bone];
}

// Each pose comes with a transform that suits it: live bones with the caller's owner_xform,
// published bones with the transform published beside them. Pairing old bones with a newer
// transform could shift the result. Ids out of range give the identity and do not fail the call.
bool cskeleton::read_pose(const _matrix& owner_xform, _matrix& xform, const u16* bones, u32 count,
                          matrix_43T* out) const
{
    if (!m_bones)
        return false;
    const auto copy_bones = [&](const auto& model_of) {
        for (u32 i = 0; i < count; ++i)
            out[i] = bones[i] < m_bone_count ? model_of(bones[i]) : m43f_identity;
    };
    lock hold(*this, true);
    if (hold.held()) {
        xform = owner_xform;
        copy_bones([this](u16 b) { return m_bones[b].model; });
        return true;
    }
    threading::scoped_lock guard(m_published_lock);
    // No owner transform has been published yet, so there is nothing to pair the bones with; the
    // outputs are left untouched.
    if (!m_pose_published)
        return false;
    xform = m_published_xform;
    copy_bones([this](u16 b) { return m_published[b]; });
    return true;
}

void cskeleton::notify_owner(bool notify)
{
    if (!notify)
        return;
    if (uskeleton::iskeleton_owner* up = uskeleton::owner_of(owner))
        up->on_bones_ready_mt();
}

// Reaches direct children only; deeper bones keep their matrices. The model matrix of `bone` must
// already be final, since the children are built on it.
void cskeleton::place_children_at_rest(u16 bone)
{
    for (u8 child : m_bone_defs[bone].children)
        if (child < m_bone_count)
            bone_apply(&m_bone_defs[child], &m_bones[child], m_bone_defs[child].q, m_bone_defs[child].t);
}

// Each bone is applied before its children, because bone_apply reads the parent's finished matrix.
void cskeleton::calc_bones(const uskeleton::bone_def* bone)
{
    bone_apply(bone, &m_bones[bone->id], bone->q, bone->t);
    for (u8 child : bone->children)
        if (child < m_bone_count)
            calc_bones(&m_bone_defs[child]);
}

void cskeleton::bone_apply(const uskeleton::bone_def* bone, uskeleton::bone_inst* out, const _quat& q, const _vector& t)
{
    matrix_43T model_transform = uskeleton::local_43T(quat_normalised(q), t);
    // A bone without a valid parent has its local transform as its model transform. Otherwise a
    // child at (1, 0, 0) under an unrotated parent at (0, 2, 0) lands at (1, 2, 0).
    if (bone->parent_id < m_bone_count)
        model_transform = uskeleton::mul_43T(model_transform, m_bones[bone->parent_id].model);
    // The callback works on a 4x4 copy in model space and may change it. The result is stored
    // before the children are computed, so they inherit the change.
    if (bone_callback && callback_bones.test(bone->id)) {
        _matrix m = uskeleton::matrix_of_43T(model_transform);
        bone_callback->callback(m, bone, callback_bones.index_of_one(bone->id));
        model_transform = uskeleton::from_matrix(m);
    }
    out->model = model_transform;
}

// ---- locators ----------------------------------------------------------------------

const uskeleton::locator_def& cskeleton::locator_def_of(u32 index) const
{
    return model->skeleton->locators[index];
}

void cskeleton::calc_locators(const uskeleton::bone_mask& mask)
{
    if (mask.count() != 0)
        do_calc_locators(mask);
}

void cskeleton::do_calc_locators(const uskeleton::bone_mask& mask)
{
    for (u32 i = 0; i < m_locator_count; ++i)
        if (mask.test(i)) {
            const uskeleton::locator_def& def = locator_def_of(i);
            locator_global(def.parent_id, uskeleton::local_43T(quat_normalised(def.q), def.t), m_locators[i].transform, 0);
        }
}

void cskeleton::calculate_locator(const uskeleton::locator_def* def, int force)
{
    locator_global(def->parent_id, uskeleton::local_43T(quat_normalised(def->q), def->t),
                   m_locators[locator_index(def->id)].transform, force);
}

void cskeleton::defer_locator(u32 index)
{
    // Leaves the work to the update's locator pass. The stamp makes further requests in this
    // update count it as current, and until the pass runs they get the previous matrix.
    m_locators_pending.set(index);
    m_locators[index].stamp = m_time;
}

void cskeleton::calculate_locator(u16 id, int force, int try_lock)
{
    (void)update_locator(id, force, try_lock, nullptr);
}

bool cskeleton::update_locator(u16 id, int force, int try_lock, matrix_43T* out)
{
    const u32 i = locator_index(id);
    if (id < m_bone_count || i >= m_locator_count)
        return false;
    // The stamps, the update time and the matrix are the update's, which
    // writes them under the skeleton lock: they are read under it too.
    uskeleton::locator_inst& inst = m_locators[i];
    lock hold(*this, try_lock != 0);
    if (!hold.held())
        return give_up_locator(inst, out);
    // Current when its stamp is the update's, unless both say never (an
    // instance not updated yet, as a load leaves it): that locator was
    // never computed.
    const bool current = inst.stamp == m_time && m_time != no_stamp;
    // With m_time 120, a locator stamped 100 on a scheduled skeleton is deferred and answers with
    // its old matrix. One stamped no_stamp has no old matrix to give, so it is computed at once,
    // as are forced requests.
    if (!current && !force && inst.stamp != no_stamp && (mode & mode_update_mask) == mode_scheduled) {
        defer_locator(i);
    } else if (!current) {
        if (m_control && m_control->is_active())
            m_control->calculate_locator(&locator_def_of(i), force);
        else
            calculate_locator(&locator_def_of(i), force);
        inst.stamp = m_time;
    }
    if (out)
        *out = inst.transform;
    return true;
}

// The try form met the lock held by another thread, which may be writing
// the locator now: it counts as current for this update, and its last
// matrix is the answer. The one unlocked path (cskeleton.h).
bool cskeleton::give_up_locator(uskeleton::locator_inst& inst, matrix_43T* out)
{
    // Read before the stamp is overwritten, or the test would see the new stamp. A locator never
    // computed leaves `out` alone.
    const bool computed_before = inst.stamp != no_stamp;
    inst.stamp = m_time;
    if (out && computed_before)
        *out = inst.transform;
    return computed_before;
}

void cskeleton::locator_global(u16 parent, const matrix_43T& local, matrix_43T& out, int force)
{
    if (parent == uskeleton::no_id) {
        out = local;
    } else if (parent < m_bone_count) {
        // Forcing brings the whole skeleton up to the current engine time before the parent's
        // matrix is read.
        if (force)
            serial_update("locator_global");
        out = uskeleton::mul_43T(local, m_bones[parent].model);
    } else if (locator_index(parent) < m_locator_count) {
        // A locator may hang from another, so the parent is brought up to date first. The
        // recursion ends at a bone or at no parent.
        calculate_locator(parent, force, 0);
        out = uskeleton::mul_43T(local, m_locators[locator_index(parent)].transform);
    } else {
        out = local;
    }
}

void cskeleton::locator_global(_quat& q, _vector& t, u16 parent, int option) const
{
    // Const for the caller, yet a forced request or a locator parent can update the skeleton on
    // the way.
    cskeleton& self = const_cast<cskeleton&>(*this);
    q = quat_normalised(q);
    matrix_43T result;
    self.locator_global(parent, uskeleton::local_43T(q, t), result, option);
    const _matrix m = uskeleton::matrix_of_43T(result);
    // For a uniform scale the cube root of the determinant is the scale: 8 gives 2, and a mirrored
    // -8 gives -2.
    const float det = determinant3(m);
    _quat::build_exp(q, m, 0.1, std::cbrt(double(det)));
    q = quat_normalised(q);
    t = uskeleton::translation_43T(result);
}

// The offset of an auxiliary bone, its quaternion taken as stored: a
// non-unit one scales and shears as the description says.
matrix_43T cskeleton::aux_offset(u32 aux) const
{
    const uskeleton::aux_bone_def& def = model->skeleton->aux_bones[aux];
    return uskeleton::local_43T(def.q, def.t);
}

// Walks an auxiliary bone's chain up to the bone or locator it hangs from,
// gathering the offsets from the child outward, then carries them by that
// end's transform (`end_of`, false when it has none). Parents may be listed
// in any order; a chain that loops (a damaged description) is walked at
// most the auxiliary count deep and gives the identity.
template <class End>
bool cskeleton::aux_transform(u16 id, matrix_43T& out, End&& end_of) const
{
    const uskeleton::skeleton_value* definition = model ? model->skeleton.get() : nullptr;
    const u32 aux_count = definition ? definition->aux_bones.size() : 0;
    // Unsigned on purpose: with 10 bones and 4 locators, locator id 12 gives 2 - 4, which wraps to
    // a huge value and fails the range test, while id 15 gives auxiliary bone 1.
    u32 a = locator_index(id) - m_locator_count;
    if (a >= aux_count)
        return false;
    matrix_43T chain = aux_offset(a);
    for (u32 depth = 1;; ++depth) {
        const u16 parent = definition->aux_bones[a].parent_id;
        if (parent == uskeleton::no_id) {
            out = chain;
            return true;
        }
        // For a bone parent aux_count serves as an out-of-range index, so the next test stops the
        // walk. A parent id of no known kind stops it too and is left to `end_of`.
        a = parent < m_bone_count ? aux_count : locator_index(parent) - m_locator_count;
        if (parent < m_bone_count || locator_index(parent) < m_locator_count || a >= aux_count) {
            matrix_43T end;
            if (!end_of(parent, end))
                return false;
            out = uskeleton::mul_43T(chain, end);
            return true;
        }
        // `depth` counts the offsets gathered so far. With 3 auxiliary bones, a third one whose
        // parent is again auxiliary means that some bone would be visited twice.
        if (depth == aux_count) {
            out = m43f_identity;
            return true;
        }
        chain = uskeleton::mul_43T(chain, aux_offset(a));
    }
}

// The blocking form: for a locator it waits for the skeleton lock. An id of no known kind gives
// the identity.
matrix_43T cskeleton::attp_transform(u16 id, int force) const
{
    if (id < m_bone_count)
        return bone_model(id);
    const u32 l = locator_index(id);
    if (l < m_locator_count) {
        matrix_43T locator = m43f_identity;
        (void)const_cast<cskeleton&>(*this).update_locator(id, force, 0, &locator);
        return locator;
    }
    matrix_43T out = m43f_identity;
    aux_transform(id, out, [&](u16 end, matrix_43T& m) {
        m = attp_transform(end, force);
        return true;
    });
    return out;
}

// Does not wait for the skeleton lock: bones fall back to the published pose, locators to their
// last matrix. False means there was no transform to give.
bool cskeleton::attp_transform_nodeadlock(u16 id, matrix_43T& out)
{
    if (id < m_bone_count) {
        out = bone_model(id);
        return true;
    }
    if (locator_index(id) < m_locator_count)
        return update_locator(id, 0, 1, &out);
    return aux_transform(id, out, [&](u16 end, matrix_43T& m) { return attp_transform_nodeadlock(end, m); });
}

// Takes a locator as it was last computed, even if that is older than the current update, and
// neither computes nor stamps it. False means it was never computed.
bool cskeleton::attp_transform_nocalc(u16 id, matrix_43T& out) const
{
    if (id < m_bone_count) {
        out = bone_model(id);
        return true;
    }
    const u32 l = locator_index(id);
    if (l < m_locator_count) {
        if (m_locators[l].stamp == no_stamp)
            return false;
        out = m_locators[l].transform;
        return true;
    }
    return aux_transform(id, out, [&](u16 end, matrix_43T& m) { return attp_transform_nocalc(end, m); });
}

// ---- render state ------------------------------------------------------------------

void cskeleton::commit_renderstate()
{
    const bool smoothing = m_post_smooth != no_smoothing;
    // The share of the gap closed by this commit. A rate of 10 with a delta of 0.02 gives 0.2; a
    // delta of 0.2 would give 2 and is held at 1, so a long frame lands on the skin instead of
    // overshooting.
    float s = float(m_post_smooth) * engine.timing().delta();
    s = s < 0 ? 0 : (s > 1 ? 1 : s);
    for (u32 b = 0; b < m_bone_count; ++b) {
        uskeleton::bone_inst& bone = m_bones[b];
        if (m_visible.test(b)) {
            const matrix_43T skin = uskeleton::mul_43T(m_bone_defs[b].m2b, bone.model);
            // Must run before render is replaced, as it saves the last commit's matrix. The
            // float_max mark means there is no such matrix, so the new skin is used and the bone
            // shows no motion.
            bone.previous = bone.previous.m[0][0] == math_constants::float_max ? skin : bone.render;
            bone.render = !smoothing || collapsed(bone.render) ? skin : smoothed(bone.render, skin, s);
        } else if (m_visible_committed.test(b)) {
            // Done once, at the first commit after the bone is hidden; later commits find its
            // committed bit clear. The zero translation also makes smoothing restart from the new
            // skin when the bone returns.
            bone.render = zero_43T;
            bone.previous = zero_43T;
        }
    }
    // Only after the loop, which compares the new mask with the last committed one.
    m_visible_committed = m_visible;
}

// ---- bind-pose views -----------------------------------------------------------------

_matrix cskeleton::dbg_bind_transform(u16 bone)
{
    return model && model->skeleton ? model->skeleton->bind_transform(bone) : m4f_identity;
}

void cskeleton::dbg_bind_transform(u_vector<_matrix>& out)
{
    // Without a model the list is emptied, so entries from an earlier call cannot pass for this
    // skeleton's.
    if (model && model->skeleton)
        model->skeleton->bind_transforms(out);
    else
        out.clear();
}

void cskeleton::dbg_locator_bind_transform(u_vector<_matrix>& out)
{
    if (model && model->skeleton)
        model->skeleton->locator_bind_transforms(out);
    else
        out.clear();
}
