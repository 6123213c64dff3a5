// Arbitrary bytes as a shader cache file ("shaders_N.ogl"), read from an
// exact-size copy so that a read past the end is an overrun. A file that is
// accepted must have every index inside the tables the device keeps, and
// each of its effects must give a blob that reads back whole.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "uRender/backend/shaders/effect_blob.h"
#include "uRender/backend/shaders/ogl_effect.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "fuzz_target.h"

namespace {

void check_technique(const urender::cache_file& file, const urender::cache_technique& technique)
{
    check(technique.shaders[0] < file.shaders.size() && technique.shaders[1] < file.shaders.size());
    check(technique.blend_state == 0xFFFF ||
          (technique.blend_state < file.blends.size() && technique.blend_state < urender::max_blend_states));
    check(technique.depth_stencil_state == 0xFFFF ||
          (technique.depth_stencil_state < file.depth_stencils.size() &&
           technique.depth_stencil_state < urender::max_depth_stencil_states));
    check(technique.rasterizer_state == 0xFFFF || technique.rasterizer_state < file.cull_modes.size());
    check(technique.first_sampler + technique.sampler_count <= file.sampler_refs.size());
    for (u32 s = 0; s < technique.sampler_count; ++s) {
        const u8 state = file.sampler_refs[technique.first_sampler + s].state;
        check(state < file.samplers.size() && state < urender::max_sampler_states);
    }
}

} // namespace

FUZZ_TARGET(shader_cache)(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::vector<u8> bytes(data, data + size);
    urender::cache_file file;
    if (!urender::parse_shader_cache(bytes.data(), u32(bytes.size()), "fuzz.ogl", file)) {
        check(file.effects.empty() && file.shaders.empty());
        return 0;
    }
    for (const urender::sampler_record& sampler : file.samplers) {
        check(sampler.min_filter <= 3 && sampler.mag_filter <= 3 && sampler.mip_mode <= 2);
        for (u8 wrap : sampler.wrap)
            check(urender::valid_wrap_code(wrap));
    }
    for (const urender::cache_effect& effect : file.effects) {
        check(effect.technique_count <= urender::ogl_effect::max_techniques);
        check(effect.first_technique + effect.technique_count <= file.techniques.size());
        for (u32 t = 0; t < effect.technique_count; ++t)
            check_technique(file, file.techniques[effect.first_technique + t]);
        const auto blob = urender::write_effect_blob(file, effect);
        check(blob != nullptr);
        urender::effect_blob read;
        check(urender::read_effect_blob(*blob, read));
        check(read.technique_count == effect.technique_count);
        check(blob->eof());
    }
    return 0;
}
