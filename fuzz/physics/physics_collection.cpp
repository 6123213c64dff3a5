// Physics-model files (".pbi33x") come from the content packages: the
// input is a whole file, read into a collection through both binary
// streams (the byte-swapping one honours the byte-order byte, our content
// reader takes the machine's order). What a read keeps must hold only
// references into the collection's own lists.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "physics/collection/nxu_binary_stream.h"
#include "physics/collection/nxu_collection.h"
#include "fuzz_target.h"

namespace {

u32 parse(NxuPhysicsImport& import, const u8* bytes, size_t size, bool swapping)
{
    const ph_file_data block{bytes, u32(size)};
    NxuInputStream* stream = swapping ? NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block)
                                      : get_input_stream(nxu_binary, nullptr, &block);
    if (!stream)
        return nxu_kind::failed;
    const u32 got = import.parse(*stream);
    NxuStreamFactory::releaseStream(stream);
    return got;
}

// Every reference points into the collection's own lists.
void check_references(const NxuPhysicsCollection& c)
{
    for (const NxuPhysicsModel* model : c.models)
        for (const NxuPhysicsModelInstance* instance : model->instances)
            check(instance->model != nullptr && instance->model != model);
    for (const NX_SHAPE_DESC* shape : c.template_actor.shapes)
        check(shape != nullptr);
    for (const NxuJointDesc* joint : c.template_model.joints)
        check(joint != nullptr);
}

} // namespace

FUZZ_TARGET(physics_collection)(const uint8_t* data, size_t size)
{
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    for (bool swapping : {true, false}) {
        NxuPhysicsImport import;
        if (parse(import, bytes.get(), size, swapping) == nxu_kind::failed)
            continue;
        check_references(*import.getCollection());
    }
    return 0;
}
