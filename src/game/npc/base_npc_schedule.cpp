// How the entity scheduler updates a body.

#include "objects/base/base_npc.h"

u32 base_npc::update_type() const
{
    constexpr u32 every_frame = 0x200;
    constexpr u32 off_thread = 0x2000;
    constexpr u32 moved_by_itself = 0x4000;
    constexpr u32 moved_by_root_mover = 0x8000;
    // Either a parent or a root mover is enough, so exactly one movement bit is set: 0xA200 when
    // carried, otherwise 0x6200.
    const bool carried = parent.get() || root_mover;
    return every_frame | off_thread | (carried ? moved_by_root_mover : moved_by_itself);
}
