// Model files come from the content packages: the input is a whole model
// file (a chunk file), its skeleton embedded in chunk 24 or named by chunk
// 20 (no package is mounted here, so a named one is never found). A model
// that loads must hold its skeleton and sorted tables whose lookups answer.
#include <cstdint>
#include <memory>

#include "animation/skeleton/model_value.h"
#include "core/fs/reader.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

template <class Entries>
void check_sorted(const Entries& entries)
{
    for (u32 i = 1; i < entries.size(); ++i)
        check(entries[i - 1].id <= entries[i].id);
}

void check_table(const uskeleton::mtls<unsigned short>& table)
{
    check_sorted(table.global);
    for (const auto& set : table.sets)
        check_sorted(set);
    check(table.set_names.size() == table.sets.size());
    for (const auto& e : table.global)
        (void)table.find(e.id, 0);
}

} // namespace

FUZZ_TARGET(model_file)(const uint8_t* data, size_t size)
{
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    vfs::reader_base in(bytes.get(), s32(size));
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->name = "fuzz_model";
    if (!model->load(in, 0))
        return 0;
    check(model->skeleton != nullptr);
    check_table(model->materials);
    check_table(model->melee_collections);
    check_table(model->step_collections);
    return 0;
}
