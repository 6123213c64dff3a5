#pragma once
// Object links: what a world object can offer when a script joins two
// objects physically, and the rules for the pair (cgame::prepare_physic_link).
//
// An NPC body without a physics shell offers its movement control; an
// entity its shell and the named bone of its skeleton; a soft entity its
// shell. A shell with phys_flag_rigid is rigid; any other is treated as a
// soft entity's.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class cphysics_shell;
class mov_control;
class uobject;

// The physics flag of a rigid shell.
inline constexpr u32 phys_flag_rigid = 0x100000;

// Whether the object can take part in a link: sets the outputs its kind
// offers (bone index 0xFFFF: no bone) and leaves the others unchanged. A
// refusal logs its reason with the object's name. An entity's bone that
// its skeleton lacks is no refusal: the index is 0xFFFF.
bool prepare_object_link(const gtl::weak_ptr<uobject>& object, const str_shared& bone, u16& bone_index,
                         cphysics_shell*& shell, mov_control*& control);
