// Arbitrary bytes as an effect blob, read without OpenGL from an exact-size
// copy. A blob that is accepted has at most 18 techniques with at most 16
// samplers each; a refused one has none.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "uRender/backend/shaders/effect_blob.h"
#include "fuzz_target.h"

FUZZ_TARGET(effect_blob)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::vector<u8> bytes(data, data + size);
    vfs::reader_base reader(bytes.data(), s32(bytes.size()));
    urender::effect_blob blob;
    if (!urender::read_effect_blob(reader, blob)) {
        check(blob.technique_count == 0);
        return 0;
    }
    check(blob.technique_count <= urender::effect_blob::max_techniques);
    for (u32 t = 0; t < blob.technique_count; ++t)
        check(blob.techniques[t].samplers.size() <= urender::blob_technique::max_samplers);
    check(reader.tell() <= reader.size());
    return 0;
}
