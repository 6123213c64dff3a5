// The state of world objects comes from saves. The input is one byte that
// picks a class of the registry (counted over the classes that make world
// objects), a u16 save version, then a whole archive (its own options byte
// first) that the object of that class loads as its state, with a model
// that has a skeleton instance with a direct player (so a saved player's
// motions and root mover are read too); the object then saves its state
// again.
#include <cstdint>
#include <cstring>

#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "objects/base/uobject.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/object_factory.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "models/skeleton_writer.h"
#include "fuzz_target.h"

namespace {

// The demo body's skeleton without motion folders: saved motions are read
// and dropped, as a save whose motions the set lacks.
gtl::intrusive_ptr<uskeleton::model_value> demo_body()
{
    static const gtl::intrusive_ptr<uskeleton::model_value> model = [] {
        vfx::skeleton_file file = vfx::demo_body_skeleton();
        file.motions.clear();
        const vfx::bytes bytes = vfx::skeleton_bytes(file);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
        archive_ptr in = create_archive_stream(reader);
        gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
        skeleton->name = "demo_body";
        gtl::intrusive_ptr<uskeleton::model_value> made(new uskeleton::model_value);
        made->name = "demo_body";
        if (in && skeleton->load(*in))
            made->skeleton = skeleton;
        return made;
    }();
    return model;
}

// A skeletal model whose instance runs the direct player, so that the
// player's saved motions and then the saved root mover's fields are read.
class controlled_model final : public urender::model {
public:
    controlled_model()
    {
        m_control.model = demo_body();
        m_control.construct();
        m_control.create_animated(nullptr);
    }
    const str_shared& name() const override { return str_shared::empty; }
    uskeleton::skeleton* control() override { return &m_control; }

private:
    cskeleton m_control;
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

FUZZ_TARGET(object_active)(const uint8_t* data, size_t size)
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
    g_entity_scheduler.destroy();
    return 0;
}
