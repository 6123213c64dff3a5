/*
 * Writes the player's camera target to an archive and reads it back, field for field in the same
 * order. The stored flags decide on both sides whether the callback and the inertia values are
 * present, so a new field has to go into both functions at the same place. load fills a temporary
 * and assigns it at the end, so a record it turns down leaves the target as clear() set it.
 */
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

u32 target_clock() { return engine.timing().engine_time(); }

bool living_target(const uobject* object) { return object && object->is_alive(); }

} // namespace

void cplayer::camera_target::load(u_archive& in)
{
    clear();
    const u16 id = in.r_u16(0, "target");
    // For a missing or dead target save writes this id alone, so there is nothing more to read.
    if (id == uobject::no_id)
        return;
    camera_target read;
    read.flags = in.r_bool8(0, "flags");
    if (read.flags & with_callback)
        serializable_callback::deserialize(in, "on_locking_finished", &read.on_locking_finished);
    read.attp_id = in.r_u16(0, "attp_id");
    read.angles.load(in, target_clock());
    if (read.flags & with_inertia) {
        read.inertion = in.r_fp32(0, "inertion");
        read.noinput_angle = in.r_fp32(0, "noinput_angle");
        read.noinput_delay = in.r_u32(0, "noinput_delay");
    }
    read.target = a_find_entity(id);
    // Tested only after the whole record is read, so the archive stands behind it even when the
    // entity is gone or dead.
    const uobject* living = read.target.get();
    if (!living_target(living))
        return;
    // The view reads the point's transform from the target's skeleton by
    // this id: one the skeleton lacks would index past its points.
    if (read.attp_id != uobject::no_bone && read.attp_id >= attp_count(living)) {
        rlog("!G player: camera target %u has no attach point %u; the target is kept without one", u32(id),
             u32(read.attp_id));
        read.attp_id = uobject::no_bone;
    }
    *this = read;
}

void cplayer::camera_target::save(u_archive& out) const
{
    const uobject* living = target.get();
    if (!living_target(living)) {
        out.w_u16(0, "target", "u16", uobject::no_id);
        return;
    }
    out.w_u16(0, "target", "u16", living->id);
    out.w_bool8_bits(0, "flags", "bool8", flags);
    if (flags & with_callback)
        serializable_callback::serialize(out, "on_locking_finished", &on_locking_finished);
    out.w_u16(0, "attp_id", "u16", attp_id);
    angles.save(out, target_clock());
    if (flags & with_inertia) {
        out.w_fp32(0, "inertion", "fp32", inertion);
        out.w_fp32(0, "noinput_angle", "fp32", noinput_angle);
        out.w_u32(0, "noinput_delay", "u32", noinput_delay);
    }
}
