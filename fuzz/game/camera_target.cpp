// Arbitrary bytes as the player's camera target record, against a registry
// holding one living entity (id 5, without a skeleton) and one dead one
// (id 6): the record keeps a target only when it is the living one, never
// keeps an attach point that entity lacks, and saves again.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

namespace {

class mark : public uobject {
public:
    bool is_alive() const override { return alive; }
    bool alive = true;
};
using target_object = uobject_t<mark, 1, 25>;

struct world {
    world()
    {
        g_entities = &registry;
        dead->alive = false;
        check(registry.e_register(living.get(), 5) && registry.e_register(dead.get(), 6));
    }
    entities_server registry;
    gtl::intrusive_ptr<target_object> living{new target_object};
    gtl::intrusive_ptr<target_object> dead{new target_object};
};

} // namespace

FUZZ_TARGET(camera_target)(const uint8_t* data, size_t size)
{
    static world targets;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    cplayer::camera_target target;
    target.load(*input.archive);
    const uobject* kept = target.target.get();
    check(!kept || kept == targets.living.get());
    check(kept || target.flags == 0);
    check(target.attp_id == uobject::no_bone);
    check_saves([&](u_archive& out) { target.save(out); });
    return 0;
}
