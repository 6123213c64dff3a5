// Arbitrary bytes as the three cover files: the first byte names the file
// (0 the cover type file, 1 the level's cover file, 2 the human combat
// cover file, read over the level's covers when one loaded first), the
// rest is the file. Whatever loads keeps its tables in step: every index
// entry names a cover and a record that exist, records stay sorted by id,
// what loaded saves again, and the searches over a loaded level end: the
// ranking by links (cycles included), the distance estimates of every pair
// (tables shorter than the pairs) and a search near each cover.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "archive_input.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

void check_tables(const ucover::manager& covers)
{
    for (const ucover::hcc_index_entry& entry : covers.hcc_index) {
        check(entry.cover_id < covers.covers.size());
        check(entry.record < covers.hccs.size());
        check(covers.hccs[entry.record].cover_id == entry.cover_id);
    }
    for (u32 i = 1; i < covers.hccs.size(); ++i)
        check(covers.hccs[i - 1].cover_id <= covers.hccs[i].cover_id);
}

void run_searches(ucover::manager& covers)
{
    if (!covers.link_inner_types.resize(1))
        return;
    covers.link_inner_types[0].mask = 0xFF;
    const u32 count = covers.covers.size() < 64 ? covers.covers.size() : 64;
    u_vector<ucover::cover_entry> entries;
    for (u32 i = 0; i < count; ++i)
        (void)entries.push_back({&covers.covers[i], nullptr, -1.0f});
    covers.sort_by_links(entries);
    float straight = 0, estimated = 0;
    for (u32 i = 0; i < count; ++i)
        for (u32 j = 0; j < count; ++j)
            check(covers.est_distance(covers.covers[i], i, covers.covers[j], j, straight, estimated));
    const gtl::intrusive_ptr<uobject_t<uobject, 1, 25>> body(new uobject_t<uobject, 1, 25>);
    uobject& npc = *body;
    ai_cover_evaluator_nearest rate;
    const ucover::cover_search_params params;
    for (u32 i = 0; i < count; ++i) {
        const _vector at = covers.covers[i].position;
        rate.init(&npc, nullptr, at, 0.0f, 10.0f, 0);
        gtl::weak_ptr<ucover::cover> out;
        covers.find_cover_near_point(out, &npc, at, 10.0f, rate.delegate(), params);
        (void)covers.follow_link(covers.covers[i], &npc, 0);
    }
    covers.link_inner_types.clear();
}

} // namespace

FUZZ_TARGET(cover_files)(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<u8> file(data + 1, data + size);
    ucover::manager& covers = *ucover_manager;
    covers.unload_dynamic();
    switch (data[0] % 3) {
    case 0: {
        archive_input input(file.data(), file.size());
        if (input.archive)
            covers.load(*input.archive);
        check_saves([&](u_archive& out) { covers.save(out); });
        break;
    }
    case 1:
        covers.load_level_file(file.data(), u32(file.size()));
        run_searches(covers);
        check_saves([&](u_archive& out) { covers.save_dyn(out, 0); });
        break;
    default: {
        const std::vector<u8> level = cover_files::level_file(cover_files::demo_level());
        check(covers.load_level_file(level.data(), u32(level.size())));
        covers.load_human_combat_covers(file.data(), u32(file.size()));
        break;
    }
    }
    check_tables(covers);
    covers.unload_dynamic();
    return 0;
}
