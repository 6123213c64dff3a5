/*
 * Decides whether two world objects can be joined physically and orders the pair for the caller.
 * cgame::prepare_physic_link runs prepare_object_link on b, then on a, and chooses by which sides
 * came back with a shell or a movement control. On success the shell handed out is the one found
 * for the object that ends up in b, so a and b may trade places on the way. A refusal logs its
 * reason first, then the caller's format line with an object's name.
 */
#include "game/cgame/object_link.h"

#include <utility>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "game/cgame/cgame.h"
#include "objects/base/uobject.h"
#include "physics/shells/physics_shell.h"

namespace {

constexpr u16 no_bone = 0xFFFF;

// Walks from the entity's skeleton control through its model to the skeleton's bone index. A null
// at any stage, or a name not in the index, gives no_bone; the flag bit is masked off the id
// before it is narrowed to 16 bits.
u16 bone_of(const uobject& entity, const str_shared& bone)
{
    const uskeleton::skeleton* control = entity.skeleton();
    const uskeleton::skeleton_value* skeleton =
        control && control->model ? control->model->skeleton.get() : nullptr;
    const uskeleton::nb_pair* entry = skeleton ? uskeleton::find_nb(skeleton->bone_index, bone) : nullptr;
    return entry ? u16(entry->id & ~uskeleton::nb_flag) : no_bone;
}

const char* name_of(const gtl::weak_ptr<uobject>& object)
{
    const uobject* living = object.get();
    return living ? living->name().c_str() : "";
}

bool is_rigid(const cphysics_shell* shell)
{
    return shell->read_flag(phys_flag_rigid);
}

// One side of a link: what prepare_object_link found.
struct link_side {
    // The references alias the caller's own arguments, so swapping through them changes what the
    // caller sees.
    gtl::weak_ptr<uobject>& object;
    u16& bone_index;
    cphysics_shell* shell = nullptr;
    mov_control* control = nullptr;
};

// Leaves shell and control where they were: afterwards those two fields still describe the objects
// as first passed.
void exchange(link_side& a, link_side& b)
{
    std::swap(a.object, b.object);
    std::swap(a.bone_index, b.bone_index);
}

bool refuse(const char* reason, const link_side& a, const link_side& b, const char* format)
{
    rlog(reason, name_of(b.object), name_of(a.object));
    rlog(format, name_of(a.object));
    return false;
}

} // namespace

bool prepare_object_link(const gtl::weak_ptr<uobject>& object, const str_shared& bone, u16& bone_index,
                         cphysics_shell*& shell, mov_control*& control)
{
    uobject* living = object.get();
    if (!living) {
        bone_index = no_bone;
        rlog("!P unknown type of object passed to link: [%s]", "");
        return false;
    }
    const char* name = living->name().c_str();
    // An NPC body that has a shell does not stop here; it goes on to the checks below, where an
    // entity must name a bone.
    if (living->dcast_base_npc() && !living->slow_physics_shell()) {
        control = living->slow_mov_control();
        bone_index = no_bone;
        return true;
    }
    if (living->dcast_centity()) {
        if (bone.size() == 0) {
            rlog("!G Bone isn't passed, link cannot be applied! Entity: [%s]", name);
            return false;
        }
        shell = living->slow_physics_shell();
        if (!shell) {
            rlog("!G Entity [%s] has no physics, link cannot be applied!", name);
            return false;
        }
        bone_index = bone_of(*living, bone);
        return true;
    }
    if (living->dcast_soft_entity()) {
        shell = living->slow_physics_shell();
        if (!shell) {
            rlog("!G Soft Entity [%s] has no physics, link cannot be applied!", name);
            return false;
        }
        bone_index = no_bone;
        return true;
    }
    bone_index = no_bone;
    rlog("!P unknown type of object passed to link: [%s]", name);
    return false;
}

bool cgame::prepare_physic_link(cphysics_shell*& shell, const str_shared& bone_a, u16& bone_index_a,
                                gtl::weak_ptr<uobject>& a, const str_shared& bone_b, u16& bone_index_b,
                                gtl::weak_ptr<uobject>& b, const char* format)
{
    link_side first{a, bone_index_a};
    link_side second{b, bone_index_b};
    // A refusal here or for a leaves shell untouched, though the bone indices may already have
    // been written.
    if (!prepare_object_link(b, bone_b, bone_index_b, second.shell, second.control)) {
        rlog(format, name_of(b));
        return false;
    }
    if (!prepare_object_link(a, bone_a, bone_index_a, first.shell, first.control)) {
        rlog(format, name_of(a));
        return false;
    }
    shell = second.shell;
    if (first.shell && second.shell) {
        if (!is_rigid(first.shell) && !is_rigid(second.shell))
            return refuse("G: both objects in link cannot be soft enitity! [%s]-[%s]", first, second, format);
        // With a soft (index 0xFFFF) and b rigid at bone 5, a becomes the rigid object with 5, b
        // the soft one with 0xFFFF, and shell is the soft one's.
        if (is_rigid(second.shell) && !is_rigid(first.shell)) {
            shell = first.shell;
            exchange(first, second);
        }
        return true;
    }
    if (first.control && second.control)
        return refuse("G: both objects in link cannot be mov control! [%s]-[%s]", first, second, format);
    if (second.control) {
        shell = first.shell;
        exchange(first, second);
        bone_index_a = no_bone;
        return true;
    }
    if (first.control) {
        bone_index_a = no_bone;
        return true;
    }
    // Reached when neither side has a control and a shell is missing, as when slow_mov_control
    // returned null for an NPC.
    return refuse("G: unsuported combination of objects for link! [%s]-[%s]", first, second, format);
}
