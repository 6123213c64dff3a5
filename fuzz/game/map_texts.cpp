// Arbitrary bytes as the player map's saved texts: a damaged count leaves
// no texts, a kept list stays sorted and within its limit, and saves again.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "game/items/map/map_texts.h"
#include "fuzz_target.h"

FUZZ_TARGET(map_texts)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    map_texts list;
    list.load(*input.archive);
    const u_vector<map_text>& texts = list.texts();
    check(texts.size() <= map_texts::limit);
    check(!input.archive->failed() || texts.empty());
    for (u32 i = 1; i < texts.size(); ++i)
        check(texts[i - 1].order <= texts[i].order);
    check_saves([&](u_archive& out) { list.save(out); });
    return 0;
}
