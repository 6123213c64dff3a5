// The physics shell's saved record: written with the owner's save, read
// while the shell is rebuilt and applied once it is built.

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "physics/forms/cnx_shape.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/nx_shell_breakable.h"
#include "physics/shells/shell_math.h"
#include "physics/world/nx_world.h"

namespace {

// The versions of the owner's record that changed the shell's.
constexpr u16 first_awake_version = 10;
constexpr u16 first_43T_version = 28;
// The bound is inclusive: up to version 29 the saved flag is replaced while loading, from 30 on it
// is kept.
constexpr u16 last_untrusted_blocking_version = 29;

// The root bone's model transform: the skeleton's when the owner has one
// the physics code drives, else the element's own copy.
matrix_43T root_xform(const cphysics_shell& shell, const cnxph_element& element)
{
    if (cskeleton* skeleton = skeleton_of(shell.owner_get()); skeleton && element.root_bid() < skeleton->bone_count())
        return skeleton->bones()[element.root_bid()].model;
    return urender::to_43T(element.bone_matrix);
}

void set_root_xform(const cphysics_shell& shell, cnxph_element& element, const matrix_43T& xform)
{
    if (cskeleton* skeleton = skeleton_of(shell.owner_get()); skeleton && element.root_bid() < skeleton->bone_count())
        skeleton->bones()[element.root_bid()].model = xform;
    element.bone_matrix = urender::from_43T(xform);
}

bool saved_awake(const cnxph_element& element)
{
    if (element.read_flag(cphysics_base::phf_kinematic))
        return false;
    // Without a world, or when update_mcs() gives zero, the body is not asked; the flag that the
    // breakable shell's load_dynamic_ex raises on a woken element answers instead.
    cnxph_world* world = physics_world();
    return world && world->update_mcs() ? element.is_nx_awake()
                                        : element.read_flag(cphysics_base::phf_wake_after_load) != 0;
}

void write_element(u_archive& out, const cphysics_shell& shell, const cnxph_element& element)
{
    // The field names and their order match read_element. A field added here needs a version test
    // there, as nx_awake has, since older records lack it.
    out.w_u16(0, "root_bid", "u16", element.root_bid());
    out.w_fp32(0, "accumulated_impulse", "fp32", element.get_break_impulse());
    out.w_pose_43T(0, "xform", "pose, matrix_43T", root_xform(shell, element));
    out.w_vec3f(0, "velocity", "vec3f", element.lin_vel());
    out.w_bool(0, "nx_awake", "bool", saved_awake(element));
    const std::vector<u16> bones = element.shape_bones();
    if (auto shapes = out.w_array(0, "shapes", "rec_%04d", u32(bones.size())))
        for (u16 bone : bones)
            (*shapes->next())->w_u16(0, "bid", "u16", bone);
}

// The four rows of the older form (axes, then the position) as the
// three-row form.
matrix_43T xform_of(u_archive& in, u16 version)
{
    if (version >= first_43T_version)
        return in.r_pose_43T(0, "xform");
    return urender::to_43T(in.r_pose(0, "xform"));
}

bool read_element(u_archive& in, u16 version, bool default_awake,
                  cphysics_shell::deffered_loading_data::element_desc& out)
{
    out.root_bid = in.r_u16(0, "root_bid");
    out.accumulated_impulse = in.r_fp32(0, "accumulated_impulse");
    out.xform = xform_of(in, version);
    out.velocity = in.r_vec3f(0, "velocity");
    out.nx_awake = version < first_awake_version ? default_awake : in.r_bool(0, "nx_awake");
    auto shapes = in.r_array(0, "shapes", "rec_%04d");
    // The archive refuses (failed) an array count its data cannot hold.
    if (!shapes)
        return !in.failed();
    for (auto* shape = shapes->next(); *shape; shape = shapes->next())
        out.bones.push_back((*shape)->r_u16(0, "bid"));
    cphysics_shell::process_bones_list(out.bones, out.root_bid);
    return !in.failed();
}

} // namespace

void cphysics_shell::save_dynamic(u_archive& out)
{
    auto section = out.do_w_section(0, "physics_shell", "section");
    if (!section)
        return;
    ph_read_lock hold(*this);
    section->w_bool(0, "breaking_blocked", "bool", read_flag(phf_breaking_blocked) != 0);
    if (auto records = section->w_array(0, "elements", "rec_%04d", elements.size()))
        for (const cnxph_element* element : elements)
            write_element(**records->next(), *this, *element);
}

void cphysics_shell::load_dynamic(u_archive& in, u16 version, deffered_loading_data*& out)
{
    ph_write_lock hold(*this);
    const uphysics::iphysics_owner* holder = owner_get();
    // Used only for records older than the nx_awake field: asleep when the owner reports
    // slow_sleeping(), awake otherwise, also without an owner.
    const bool default_awake = !(holder && holder->slow_sleeping());
    auto* data = new deffered_loading_data;
    data->version = version;
    data->breaking_blocked = in.r_bool(0, "breaking_blocked");
    // For these records a breakable shell keeps the flag it has now and another shell counts as
    // blocked, whatever the record said.
    if (version <= last_untrusted_blocking_version)
        data->breaking_blocked = is_breakable() ? read_flag(phf_breaking_blocked) != 0 : true;
    bool whole = !in.failed();
    if (auto records = in.r_array(0, "elements", "rec_%04d"))
        for (auto* record = records->next(); *record && whole; record = records->next())
            whole = read_element(**record, version, default_awake, data->elements.emplace_back());
    // A record read in part is dropped whole: the caller then gets null, not some of the elements.
    // The record it held before is deleted either way.
    if (!whole || in.failed()) {
        delete data;
        data = nullptr;
    }
    delete out;
    out = data;
}

// The base applies nothing: it frees the record and nulls the caller's pointer, which is also how
// the breakable shell ends its own restore.
void cphysics_shell::load_dynamic_ex(deffered_loading_data*& data)
{
    ph_write_lock hold(*this);
    delete data;
    data = nullptr;
}

// Puts the list in the form root first, then the other bones ascending without repeats: 9, 3, 7, 3
// with root 7 becomes 3, 3, 7, 9, then 3, 7, 9, then 7, 3, 9.
void cphysics_shell::process_bones_list(std::vector<u16>& bones, u16 root)
{
    u32 gap = 1;
    const u32 count = u32(bones.size());
    // The gaps of a Shell sort grow as 1, 4, 13: 30 bones start at 13, then 13 / 3 gives 4 and 4 /
    // 3 gives 1. The last pass, at gap 1, is a plain insertion sort and leaves the list ordered.
    while (gap < count / 3)
        gap = gap * 3 + 1;
    for (; gap > 0; gap /= 3)
        for (u32 i = gap; i < count; ++i) {
            const u16 moving = bones[i];
            u32 j = i;
            for (; j >= gap && bones[j - gap] > moving; j -= gap)
                bones[j] = bones[j - gap];
            bones[j] = moving;
        }
    bones.erase(std::unique(bones.begin(), bones.end()), bones.end());
    // A root missing from the list is not added; the list then stays ascending.
    const auto at = std::find(bones.begin(), bones.end(), root);
    if (at != bones.end())
        std::rotate(bones.begin(), at, at + 1);
}

// ---- the breakable shell's restore ----

namespace {

const cphysics_shell::deffered_loading_data::element_desc* saved_of(
    const cphysics_shell::deffered_loading_data& data, u16 root)
{
    for (const auto& each : data.elements)
        if (each.root_bid == root)
            return &each;
    return nullptr;
}

// A saved bone list naming a bone the skeleton lacks is not split by.
bool bones_known(const cphysics_shell& shell, const std::vector<u16>& bones)
{
    const uphysics::iphysics_owner* owner = shell.owner_get();
    const uskeleton::skeleton* control = owner ? owner->owner_skeleton() : nullptr;
    const uskeleton::skeleton_value* def = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!def)
        return true;
    for (u16 bone : bones)
        if (bone >= def->bones.size())
            return false;
    return true;
}

// Every bone the saved pieces list; empty when a saved piece lists none
// (a record without its shape lists tells nothing of the pieces gone).
std::vector<u16> saved_bones(const cphysics_shell::deffered_loading_data& data)
{
    std::vector<u16> bones;
    for (const auto& each : data.elements) {
        if (each.bones.empty())
            return {};
        bones.insert(bones.end(), each.bones.begin(), each.bones.end());
    }
    // Each list came root first, so the joined one is not ascending, and the binary_search in
    // remove_unsaved_bones needs it to be.
    std::sort(bones.begin(), bones.end());
    return bones;
}

} // namespace

void cnxph_shell_breakable::remove_unsaved_bones(const deffered_loading_data& data)
{
    const std::vector<u16> kept = saved_bones(data);
    if (kept.empty())
        return;
    // A copy of the pointers is walked, since _remove_element erases from elements while the loop
    // runs.
    const std::vector<cnxph_element*> built(elements.begin(), elements.end());
    for (cnxph_element* element : built) {
        std::vector<u16> gone;
        const std::vector<u16> bones = element->shape_bones();
        for (u16 bone : bones)
            if (!std::binary_search(kept.begin(), kept.end(), bone))
                gone.push_back(bone);
        if (gone.empty())
            continue;
        // An element with bones 5, 6 and 7, of which 5 and 6 are kept, has 7 split off and
        // removed; with none kept it goes whole. If the split gives null, the element stays as it
        // is.
        cnxph_element* piece = gone.size() == bones.size() ? element : _split_element(element, gone);
        if (piece)
            _remove_element(piece);
    }
}

void cnxph_shell_breakable::load_dynamic_ex(deffered_loading_data*& data)
{
    if (read_flag(phf_from_visual_model) || !data) {
        cphysics_shell::load_dynamic_ex(data);
        return;
    }
    bool split = false;
    bool woken = false;
    {
        ph_write_lock hold(*this);
        data->breaking_blocked ? raise_flag(phf_breaking_blocked) : reset_flag(phf_breaking_blocked);
        // Repeats the breaks that had happened by the save. With one built element of bones 0, 1
        // and 2 and saved roots 0 and 2, root 0 is already there and 2 is split out of the element
        // that holds it.
        for (const auto& saved : data->elements) {
            if (element_by_root_bone(saved.root_bid) || !bones_known(*this, saved.bones))
                continue;
            // The split call stands left of the ||, so it runs even when an earlier split has
            // succeeded.
            if (cnxph_element* holder = element_by_any_bone(saved.root_bid))
                split = _split_element(holder, saved.bones) != nullptr || split;
        }
        // Comes after the splits and before the restore loop, since it changes the list of
        // elements that loop walks.
        remove_unsaved_bones(*data);
        const bool own_group = read_flag(phf_own_inclusion_group) != 0;
        for (cnxph_element* element : elements) {
            const auto* saved = saved_of(*data, element->root_bid());
            if (!saved)
                continue;
            set_root_xform(*this, *element, saved->xform);
            element->_place2bone();
            // The saved impulse is added to what the element holds, so that is cleared first.
            element->reset_break_impulse();
            element->add_break_impulse(saved->accumulated_impulse);
            const _vec3<float>& v = saved->velocity;
            // The limit is on the squared speed: 0.001 along one axis gives 1e-6 and counts as
            // moving, 0.0001 gives 1e-8 and does not.
            const bool moving = element->read_flag(phf_bone_driven) && v.x * v.x + v.y * v.y + v.z * v.z > 1e-7f;
            if (moving)
                element->raise_flag(phf_saved_velocity);
            // In a shell with its own inclusion group a moving piece is woken even when saved
            // asleep. A piece saved awake but not moving takes neither branch and is left as it
            // is.
            if (moving && (own_group || saved->nx_awake)) {
                element->lin_vel(v);
                element->raise_flag(phf_wake_after_load);
                woken = true;
            } else if (!saved->nx_awake) {
                // Saved asleep, it lies where it lay until something wakes
                // it, rather than settling anew through its new body's
                // first moments awake.
                element->put_to_sleep();
            }
        }
    }
    // Runs once the scope above has released its lock, and only when a piece was split off and
    // none was woken with a velocity.
    if (split && !woken)
        if (uphysics::iphysics_owner* owner = owner_get())
            owner->on_ph_sleeping_changed(false);
    cphysics_shell::load_dynamic_ex(data);
}
