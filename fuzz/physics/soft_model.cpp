// Soft-model files (".sftmdl331") come from the content packages: the
// input is a whole file, read through the byte-swapping stream (which
// honours the byte-order byte, so both orders and every version are
// reached) and through our content reader in the machine's order. A file
// that is kept has whole triangles whose indices stay below the vertex
// count, and its model prepares without reading past its lists.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "physics/cloth/cloth_model.h"
#include "physics/collection/nxu_binary_stream.h"
#include "fuzz_target.h"

FUZZ_TARGET(soft_model)(const uint8_t* data, size_t size)
{
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    const ph_file_data block{bytes.get(), u32(size)};
    for (bool swapping : {true, false}) {
        NxuInputStream* stream = swapping ? NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block)
                                          : get_input_stream(nxu_binary, nullptr, &block);
        cloth_model model;
        const bool kept = read_cloth_header(stream, model.header);
        NxuStreamFactory::releaseStream(stream);
        const cloth_model_header& h = model.header;
        check(kept || (h.indices.empty() && h.vertices.empty()));
        check(h.indices.size() % 3 == 0);
        for (u16 index : h.indices)
            check(index < h.vertices.size());
        model.prepare();
        for (u16 index : model.top_vertices)
            check(index < h.vertices.size());
    }
    return 0;
}
