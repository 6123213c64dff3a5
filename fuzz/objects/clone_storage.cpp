// Copies the host sends arrive as storage: entity records back to back, or
// whole entity lists one after another. The input is a control byte (bit 0:
// lists; bit 1: under a living parent), the number of ids sent, and the
// storage (its own options byte first). The ids repeat, include player ids
// and ids the registry holds, so that claims fail as well as succeed.
#include <cstdint>

#include "core/archive/u_archive.h"
#include "entity_fuzz.h"
#include "level/entity_list_writer.h"
#include "objects/spawning/clsid.h"
#include "fuzz_target.h"

namespace {

constexpr u16 parent_id = 300;

// The holder the copies go under, spawned from a record as a level's.
void spawn_parent(entities_server& registry)
{
    vfx::entity_fields holder;
    holder.spawn = {.class_id = CLSID_ENTITY, .id = parent_id};
    holder.object = {.name = "holder", .visual = "holder"};
    entity_fuzz::spawn_records(registry, vfx::entity_records({holder}), 1);
}

} // namespace

FUZZ_TARGET(clone_storage)(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    entity_fuzz::session session;
    entities_server& registry = session.registry;
    const bool lists = data[0] & 1;
    if (data[0] & 2)
        spawn_parent(registry);
    const u32 count = data[1];
    u16 ids[256];
    for (u32 i = 0; i < count; ++i)
        ids[i] = i % 7 == 3 ? u16(i) : u16(parent_id + (i * 37) % 300);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data + 2, s32(size - 2)));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    if (lists)
        registry.e_ui_clone_cmlx(*in, count, ids, parent_id);
    else
        registry.e_ui_clone_smpl(*in, count, ids, parent_id);
    return 0;
}
