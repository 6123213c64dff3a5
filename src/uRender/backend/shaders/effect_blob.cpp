/*
 * Decodes one effect blob from a reader into fixed storage, checking the bytes left before it
 * reads them. The first damaged technique ends the loop. The technique count is stored only after
 * the last technique was read, so a failed call leaves a count of zero even though the name and
 * some techniques may already be overwritten.
 */
#include "uRender/backend/shaders/effect_blob.h"

#include <cstring>

#include "core/log/log.h"

namespace urender {

namespace {

// A zero-terminated string that ends inside the reader.
bool read_blob_name(vfs::reader_base& reader, str_shared& out)
{
    const s32 left = reader.elapsed();
    // memchr sees only the bytes left, so a missing terminator is found before r_stringz could run
    // past the end.
    if (left <= 0 || !std::memchr(reader.pointer(), 0, size_t(left)))
        return false;
    reader.r_stringz(out, 0);
    return true;
}

bool read_blob_technique(vfs::reader_base& reader, blob_technique& technique)
{
    if (!read_blob_name(reader, technique.name))
        return false;
    // The fixed part: 2 + 2 + 4 bytes of states and flags, two u32 shader
    // indices and the u16 sampler count.
    if (reader.elapsed() < 2 + 2 + 4 + 8 + 2)
        return false;
    technique.blend_state = reader.r_u16();
    technique.depth_stencil_state = reader.r_u16();
    technique.cull_mode = reader.r_u8();
    technique.stencil_ref = reader.r_u8();
    technique.flag_a = reader.r_u8();
    technique.flag_b = reader.r_u8();
    technique.shaders[0] = reader.r_u32();
    technique.shaders[1] = reader.r_u32();
    const u32 count = reader.r_u16();
    // The caller's record may still hold the samplers of an earlier blob.
    technique.samplers.clear();
    for (u32 i = 0; i < count; ++i) {
        blob_sampler sampler;
        if (!read_blob_name(reader, sampler.name) || reader.elapsed() < 1)
            return false;
        sampler.state = reader.r_u8();
        // The sampler's bytes are consumed by now, so a technique with 18 samplers keeps 16 and
        // the next technique still starts at its own first byte.
        if (technique.samplers.size() < blob_technique::max_samplers)
            (void)technique.samplers.push_back(std::move(sampler));
    }
    return true;
}

} // namespace

bool read_effect_blob(vfs::reader_base& reader, effect_blob& out)
{
    out.technique_count = 0;
    const s32 start = reader.tell();
    bool sound = read_blob_name(reader, out.name) && reader.elapsed() >= 2;
    const u32 count = sound ? reader.r_u16() : 0;
    sound = sound && count <= effect_blob::max_techniques;
    for (u32 i = 0; sound && i < count; ++i)
        sound = read_blob_technique(reader, out.techniques[i]);
    if (!sound) {
        rlog("!A [render] damaged effect blob '%s' near offset %d: no techniques", out.name.c_str(),
             reader.tell() - start);
        return false;
    }
    out.technique_count = u16(count);
    return true;
}

} // namespace urender
