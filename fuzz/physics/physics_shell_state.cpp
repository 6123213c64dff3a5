// Arbitrary bytes as a physics shell's saved record: the first byte picks
// the owner's record version (9, 27, 29 or 30: each older form) and, with
// bit 2, a breakable shell; the rest is the archive holding the section
// "physics_shell". load_dynamic must stay inside the bytes, give either no
// record or one whose bone lists start with their root and hold no
// repeats, and load_dynamic_ex must apply it to a shell without elements.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "physics/shells/nx_shell_breakable.h"
#include "fuzz_target.h"

namespace {

constexpr u16 versions[] = {9, 27, 29, 30};

void check_record(const cphysics_shell::deffered_loading_data& data)
{
    for (const auto& element : data.elements) {
        if (element.bones.empty())
            continue;
        std::vector<u16> sorted = element.bones;
        std::sort(sorted.begin(), sorted.end());
        check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
        const bool has_root = std::find(sorted.begin(), sorted.end(), element.root_bid) != sorted.end();
        check(!has_root || element.bones[0] == element.root_bid);
    }
}

void load(cphysics_shell& shell, u_archive& in, u16 version)
{
    cphysics_shell::deffered_loading_data* data = nullptr;
    if (auto section = in.do_r_section(0, "physics_shell"))
        shell.load_dynamic(*section, version, data);
    if (data)
        check_record(*data);
    shell.load_dynamic_ex(data);
    check(data == nullptr);
}

} // namespace

FUZZ_TARGET(physics_shell_state)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    const u16 version = versions[data[0] & 3];
    if (data[0] & 4) {
        gtl::intrusive_ptr<cnxph_shell_breakable> shell(new cnxph_shell_breakable);
        load(*shell, *input.archive, version);
    } else {
        gtl::intrusive_ptr<cphysics_shell> shell(new cphysics_shell);
        load(*shell, *input.archive, version);
    }
    return 0;
}
