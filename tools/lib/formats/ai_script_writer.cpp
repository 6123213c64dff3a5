/*
 * Writes AI script references, whole scripts and playback positions into an archive as a fixed
 * sequence of fields. The order of the calls is the format, so moving one changes the stored data.
 */
#include "formats/ai_script_writer.h"

namespace vfx {

namespace {

void write_value(u_archive& out, const ai_script_value& value)
{
    out.w_u8(0, "_value_type", "u8", value.tag);
    // The tag written above tells which payload follows. A number of 7 gives true under tag 1 and
    // 7 under tag 3; an unlisted tag gets no payload.
    switch (value.tag) {
    case 1:
        out.w_bool(0, "value", "bool", value.number != 0);
        break;
    case 3:
        out.w_u32(0, "value", "u32", value.number);
        break;
    case 6:
        out.w_str(0, "value", "stringz", str_shared(value.text.c_str()));
        break;
    default:
        break;
    }
}

void write_set(u_archive& out, const char* name, const std::vector<u32>& words)
{
    out.w_u32_words(0, name, "u32_array", words.data(), u32(words.size()));
}

} // namespace

void write_ai_script_ref(u_archive& out, const ai_script_ref& ref)
{
    out.w_bool(0, "has_script", "bool", ref.has_script);
    // Without a script the record ends after the flag.
    if (!ref.has_script)
        return;
    out.w_u8(0, "src", "u8", ref.src);
    out.w_u32(0, "id", "u32", ref.id);
}

void write_ai_script_whole(u_archive& out, const ai_script_record& script)
{
    out.w_u32(0, "_id", "u32", script.id);
    out.w_str(0, "_name", "stringz", str_shared(script.name.c_str()));
    // An explicit count is written unchecked, while the loop still writes the parts present: a
    // count of 3 with one part announces three and stores one.
    out.w_u32(0, "_parts", "u32", script.part_count == ~0u ? u32(script.parts.size()) : script.part_count);
    for (const ai_script_part_record& part : script.parts) {
        out.w_u32(0, "_part", "u32", part.code);
        for (const ai_script_value& value : part.data)
            write_value(out, value);
        out.w_bool(0, "_on_enter", "bool", part.on_enter);
        out.w_bool(0, "_on_exit", "bool", part.on_exit);
    }
    write_set(out, "_interrupts", script.interrupts);
    write_set(out, "_neg_interrupts", script.neg_interrupts);
}

void write_ai_script_position(u_archive& out, const ai_script_ref& ref, u32 part_idx)
{
    write_ai_script_ref(out, ref);
    out.w_u32(0, "_part_idx", "u32", part_idx);
}

} // namespace vfx
