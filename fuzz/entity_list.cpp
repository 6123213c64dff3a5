// Entity lists come from level files and saves. The input is a whole list
// archive (its own options byte first): the parameters, then the array
// "entities"; every record is spawned into a fresh registry with the
// engine's classes, as a level loads it, attachments are performed, the
// registry is saved again and everything is destroyed.
#include <cstdint>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/objects/entities_server.h"
#include "vEdiroz/objects/object_factory.h"
#include "vEdiroz/objects/uobject.h"

namespace {

// A model of the asked name without a skeleton.
class named_model final : public urender::model {
public:
    explicit named_model(const str_shared& name) : m_name(name) {}
    const str_shared& name() const override { return m_name; }
    cskeleton* control() override { return nullptr; }

private:
    str_shared m_name;
};

class naming_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>&,
                                                    u32) override
    {
        return new named_model(name);
    }
};

naming_render s_render;

void clear_static_data()
{
    for (const object_factory::entry& row : obj_factory())
        row.manager->clear_cache();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (object_factory_construct(), true);
    (void)registered;
    g_render = &s_render;
    engine.serialization = 2;
    entities_server registry;
    g_entities = &registry;
    {
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data, s32(size)));
        u_archive_ptr in = create_u_archive_stream(reader);
        u16 version = entities_core::list_version;
        if (in && entities_core::e_load_params(*in, version)) {
            u_vector<entities_core::object_ref> loaded;
            if (auto records = in->r_array(0, "entities", "rec_%04d"))
                registry.e_load_recursive(version, loaded, *records, 0);
        }
    }
    registry.e_perform_deff_actions();
    {
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        u_archive_ptr out = create_u_archive_stream(storage, 0x10);
        if (out)
            registry.e_save(*out);
    }
    registry.e_destroy();
    g_entities = nullptr;
    engine.scheduler().destroy();
    clear_static_data();
    return 0;
}
