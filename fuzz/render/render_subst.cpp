// Arbitrary bytes as the "render_subst_all" table of the engine
// configuration: the reader must stay inside the bytes, hand back nothing
// from a damaged table, and one value per name.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "fuzz_target.h"

FUZZ_TARGET(render_subst)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const archive_input input(data, size);
    if (!input.archive)
        return 0;
    u_archive& archive = *input.archive;
    u_map<str_shared, str_shared> table;
    if (!read_substitutions(archive, table))
        check(table.empty());
    for (u32 i = 1; i < table.size(); ++i)
        check(table[i - 1].first < table[i].first);
    return 0;
}
