/*
 * Writes a behaviour script to an archive and reads it back, with the same field names in the same
 * order on both sides. load_active and save_active handle the id, name and part count, then open
 * one section per part for load_part and save_part. The count comes before the parts because it
 * bounds the reading loop.
 */
#include "ai/tasks/ai_script.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"

namespace {

const char* owner_name(const uobject* owner)
{
    return owner ? owner->name().c_str() : "";
}

void load_part(u_archive& in, ai_script_part& part)
{
    part.code = ai::parts(in.r_u32(0, "code"));
    part.on_enter = in.r_bool(0, "_on_enter");
    part.on_exit = in.r_bool(0, "_on_exit");
    for (uskeleton::variant_t<6u>& value : part.data)
        if (auto record = in.do_r_section(0, "value"))
            value.load(*record);
}

void save_part(u_archive& out, const ai_script_part& part)
{
    out.w_u32(0, "code", "u32", u32(part.code));
    out.w_bool(0, "_on_enter", "bool", part.on_enter);
    out.w_bool(0, "_on_exit", "bool", part.on_exit);
    for (const uskeleton::variant_t<6u>& value : part.data)
        if (auto record = out.do_w_section(0, "value", "section"))
            value.save(*record);
}

} // namespace

void ai_script::load_active(u_archive& in, const uobject* owner, u16 version)
{
    (void)version;
    id = ai::scripts(in.r_u32(0, "_scr_id"));
    name = in.r_str(0, "_scr_name");
    // Cleared before the count is checked, so an early return leaves no parts of a previous script
    // under the new id and name.
    parts.clear();
    const u32 count = in.r_u32(0, "_scr_parts");
    if (count > max_saved_parts) {
        rlog("! %s: a saved script '%s' of %u parts, at most %u: read without parts", owner_name(owner),
             name.c_str(), unsigned(count), unsigned(max_saved_parts));
        return;
    }
    // A failed archive ends the loop, keeping the parts read so far.
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        // A part whose section does not open is still appended with its defaults, so later parts
        // keep their index.
        ai_script_part part;
        if (auto record = in.do_r_section(0, "part"))
            load_part(*record, part);
        if (!parts.push_back(part)) {
            rlog("! %s: no room for the parts of the saved script '%s'", owner_name(owner), name.c_str());
            return;
        }
    }
}

void ai_script::save_active(u_archive& out, const uobject* owner) const
{
    (void)owner;
    out.w_u32(0, "_scr_id", "u32", u32(id));
    out.w_str(0, "_scr_name", "stringz", name);
    out.w_u32(0, "_scr_parts", "u32", parts.size());
    for (const ai_script_part& part : parts)
        if (auto record = out.do_w_section(0, "part", "section"))
            save_part(*record, part);
}
