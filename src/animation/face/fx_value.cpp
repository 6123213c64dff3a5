/*
 * Loads a facial actor and ties its bones to one skeleton. The path overload opens the file and
 * passes its bytes to the other, which replaces the actor under fx_lock and then, with the lock
 * released, rebuilds the bone tables from the actor's reference pose.
 */
#include "animation/face/fx_value.h"

#include "animation/face/face.h"
#include "animation/face/fx_memory.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/math/quat_math.h"

fx_value::~fx_value()
{
    threading::scoped_lock<threading::spin_lock> hold(fx_lock);
    // A value that never loaded passes null here, as the first load does, so destroy has to accept
    // null.
    face::destroy(m_actor);
}

void fx_value::fx2eng(const face::vec3& p, const face::quat& q, _vector& out_p, _quat& out_q)
{
    out_p = {p.x, p.z, p.y, 0};
    // Swapping y and z mirrors the space, which reverses the sense of a turn; negating the vector
    // part restores it.
    out_q = {-q.x, -q.z, -q.y, q.w};
}

bool fx_value::load(const char* path, const uskeleton::skeleton_value& skeleton)
{
    const gtl::intrusive_ptr<vfs::ireader> in = vfs::ropen(path);
    if (!in)
        return false;
    return load(in->data(), u32(in->size()), path, skeleton);
}

bool fx_value::load(const void* data, u32 size, const char* path, const uskeleton::skeleton_value& skeleton)
{
    if (!facefx_start())
        return false;
    const char* why = nullptr;
    {
        threading::scoped_lock<threading::spin_lock> hold(fx_lock);
        face::destroy(m_actor);
        m_actor = face::create_actor();
        if (m_actor && !m_actor->load(data, size, &why)) {
            // The pointer is cleared after the destroy so that the destructor does not destroy the
            // actor again, and so that the test below reports the failure.
            face::destroy(m_actor);
            m_actor = nullptr;
        }
    }
    if (!m_actor) {
        rlog("! FX: the actor file '%s' is damaged: %s", path, why ? why : "no memory for the actor");
        return false;
    }
    map_bones(skeleton);
    return true;
}

namespace {

// An actor's bone name as the skeleton spells it: spaces become '_',
// A to Z lower case.
str_shared skeleton_spelling(const char* name)
{
    char spelled[256];
    u32 n = 0;
    // Names are cut at 255 characters to leave room for the terminator.
    for (; name[n] && n + 1 < sizeof spelled; ++n) {
        const char c = name[n];
        spelled[n] = c == ' ' ? '_' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    spelled[n] = 0;
    return str_shared(spelled);
}

} // namespace

void fx_value::map_bones(const uskeleton::skeleton_value& skeleton)
{
    const u32 count = m_actor->bone_count();
    driven = {};
    if (!bone_map.resize(count) || !reference.resize(skeleton.bones.size())) {
        bone_map.release();
        return;
    }
    for (reference_pose& r : reference)
        r = reference_pose();
    for (u32 i = 0; i < count; ++i) {
        const face::master_bone& bone = m_actor->bone(i);
        const uskeleton::nb_pair* found = uskeleton::find_nb(skeleton.bone_index, skeleton_spelling(bone.name));
        // Only the low 15 bits of the id are the bone's index, so a found bone cannot be mistaken
        // for no_id.
        u16 b = found ? u16(found->id & 0x7FFF) : uskeleton::no_id;
        // Bone masks hold 128 bones: a bone past them is not driven.
        if (b >= reference.size() || b >= 128)
            b = uskeleton::no_id;
        m_actor->set_bone_client_index(i, b);
        bone_map[i] = b;
        if (b == uskeleton::no_id)
            continue;
        driven.set(b);
        _vector p;
        _quat q;
        fx2eng(bone.reference.position, bone.reference.rotation, p, q);
        // Rotation and position are inverted separately; the position is not turned by the inverse
        // rotation. A layer position (1, 2, 3) is (1, 3, 2) in the engine and is stored as (-1,
        // -3, -2).
        reference[b].rotation = quat_conj(q);
        reference[b].position = {-p.x, -p.y, -p.z, 0};
    }
}
