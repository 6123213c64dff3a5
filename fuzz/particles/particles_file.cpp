// Arbitrary bytes as the particles file, plain or tagged by its options
// byte: every definition kept is found by its name, every packed action
// list walks by its records' sizes to its terminator inside the list, and
// what the library saves loads back to the same counts.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive_input.h"
#include "fuzz_check.h"
#include "formats/content_writers.h"
#include "fuzz_target.h"
#include "particles/effect_def.h"
#include "particles/particle_library.h"
#include "particles/system_def.h"

namespace {

void check_walks(const upapi::effect_base_def& def)
{
    check(def.actions != nullptr && def.actions_size >= 16 && def.actions_size % 16 == 0);
    const u8* at = reinterpret_cast<const u8*>(def.actions);
    const u8* end = at + def.actions_size;
    for (;;) {
        check(at + sizeof(upapi::PActionBase) <= end);
        upapi::PActionBase header;
        std::memcpy(&header, at, sizeof(header));
        if (header.size == 0)
            return;
        at += header.size;
    }
}

template <class Def, class Find>
void check_found(const u_vector<Def*>& defs, Find find)
{
    for (Def* def : defs) {
        Def* found = find(def->name);
        check(found != nullptr && found->name == def->name);
    }
}

} // namespace

FUZZ_TARGET(particles_file)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    upapi::particle_library library;
    library.load_file(*input.archive);
    check_found(library.effect_defs(), [&](const str_shared& n) { return library.find_effect(n); });
    check_found(library.modif_defs(), [&](const str_shared& n) { return library.find_modif(n); });
    check_found(library.system_defs(), [&](const str_shared& n) { return library.find_system(n); });
    for (const upapi::effect_def* def : library.effect_defs())
        check_walks(*def);
    for (const upapi::modif_def* def : library.modif_defs())
        check_walks(*def);

    const u8 options = archive_def::inline_sections | (input.archive->options() & archive_def::debug_info);
    const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) { library.save_file(out); });
    archive_input again(saved.data(), saved.size());
    check(again.archive != nullptr);
    upapi::particle_library reloaded;
    reloaded.load_file(*again.archive);
    check(reloaded.effect_defs().size() == library.effect_defs().size());
    check(reloaded.modif_defs().size() == library.modif_defs().size());
    check(reloaded.system_defs().size() == library.system_defs().size());
    return 0;
}
