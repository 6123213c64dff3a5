// The state of world objects comes from saves. The input is one byte that
// picks a class of the registry (counted over the classes that make world
// objects), a u16 save version, then a whole archive (its own options byte
// first) that the object of that class loads as its state, with a model
// that has a skeleton control with a direct player (so a saved root mover
// is read too); the object then saves its state again.
#include <cstdint>
#include <cstring>

#include "animation/animated_control.h"
#include "animation/skeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/entity_scheduler.h"
#include "vEdiroz/objects/uobject.h"
#include "vEdiroz/spawning/object_factory.h"

namespace {

// A direct player without state of its own, so that the saved root mover's
// fields are read.
class quiet_player final : public animated_control {
public:
    bool can_play_motion() const override { return false; }
    uskeleton::blend* play_motion(u32, u16, uskeleton::motion_id, const serializable_callback&, void*, float, float,
                                  float) override
    {
        return nullptr;
    }
    uskeleton::blend* find_motion(u32, u16) override { return nullptr; }
    int fade_motion(u32, u16, float, int, int) override { return 0; }
    void move_ideal_params(const uskeleton::variant&, const uskeleton::variant&, const uskeleton::variant&) override {}
    void rmove_enabled(bool) override {}
    void rmove_update(_quat&, _vector&) override {}
    bool movement_update(uskeleton::motion_key&, uskeleton::move_ideal&) override { return false; }
    skeleton_sequence* try_skeleton_adv() override { return nullptr; }
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}
};

class animated_skeleton final : public uskeleton::skeleton {
public:
    animated_control* is_animated() override { return &m_player; }

private:
    quiet_player m_player;
};

class controlled_model final : public urender::model {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uskeleton::skeleton* control() override { return &m_control; }

private:
    animated_skeleton m_control;
};

// The object of the index-th class that makes one, counting round.
uobject* object_of_class(u8 index)
{
    const object_factory& classes = obj_factory();
    u32 skipped = 0;
    for (u32 round = 0; round < 2; ++round) {
        for (const object_factory::entry& row : classes) {
            u32 class_id = row.class_id, static_id = 0;
            iconstructable* made = factory_create(&class_id, &static_id);
            uobject* object = made ? made->dcast_uobject() : nullptr;
            if (!object) {
                factory_destroy(made);
                continue;
            }
            if (skipped++ == index)
                return object;
            factory_destroy(made);
        }
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (object_factory_construct(), true);
    (void)registered;
    if (size < 3)
        return 0;
    u16 version;
    std::memcpy(&version, data + 1, sizeof(version));
    gtl::intrusive_ptr<uobject> object(object_of_class(data[0]));
    if (!object)
        return 0;
    object->model = new controlled_model;
    {
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data + 3, s32(size - 3)));
        if (u_archive_ptr in = create_u_archive_stream(reader))
            object->load_active(*in, version);
    }
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    if (u_archive_ptr out = create_u_archive_stream(storage, 0))
        object->save_active(*out);
    object->delete_rootmover();
    object->model.reset();
    // Kinds with timers (an effect's life time) leave entries aimed at the
    // object: they go with it.
    engine.timing().queue().clear();
    engine.scheduler().destroy();
    return 0;
}
