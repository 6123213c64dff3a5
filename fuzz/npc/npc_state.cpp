// Arbitrary bytes as an NPC body's level data or save state: the first
// byte picks the layer (even the level data, odd the save state, read after
// a plain level data), the rest is the archive. The readers must stay
// inside the bytes, keep the death kind within 0-2 and the graph parameters
// within their bound, and save what they loaded.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "game/npc/simple.h"
#include "objects/spawning/uobject_t.h"

namespace {

using simple_body = uobject_t<simple, 0, 25>;

} // namespace

FUZZ_TARGET(npc_state)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    const u_archive_ptr& in = input.archive;
    gtl::intrusive_ptr<simple_body> body(new simple_body);
    body->health = 100;
    body->_construct();
    if (data[0] % 2 == 0)
        body->load_dynamic(*in, 30);
    else
        body->load_active(*in, 30);
    check(body->dying_from <= 2);
    check(body->graph_values().size() <= 255);
    check_saves([&](u_archive& out) {
        body->save_dynamic(out);
        body->save_active(out);
    });
    check(in->unread() >= 0 && in->unread() <= in->lane().size());
    body->unload_dynamic();
    return 0;
}
