#include "static_data_writer.h"

#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"

namespace vfx {

std::string static_data_chunk_name(u32 manager_class_id, u32 class_id, u32 static_id)
{
    char name[128];
    std::snprintf(name, sizeof(name), "content\\scripts\\static_data\\%08x_%08x_%08x.bin", manager_class_id, class_id,
                  static_id);
    return name;
}

u32 static_data_chunk_id(u32 manager_class_id, u32 class_id, u32 static_id)
{
    return config_chunk_id(static_data_chunk_name(manager_class_id, class_id, static_id));
}

bytes static_data_record(const static_params_fields& fields)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        out->w_u16(0, "version", "u16", fields.version);
        if (auto edit = out->do_w_section(0, "__edit", "section"))
            edit->w_str(0, "caption", "stringz", str_shared(fields.caption.c_str()));
        out->w_bool(0, "editable", "bool", fields.editable);
        out->w_bool(0, "visible_for_ai", "bool", fields.visible_for_ai);
        out->w_bool(0, "block_ai_los", "bool", fields.block_ai_los);
        out->w_bool(0, "accept_fast_explosion", "bool", fields.accept_fast_explosion);
        out->w_bool(0, "collideable", "bool", fields.collideable);
        out->w_fp32(0, "usage_distance", "fp32", fields.usage_distance);
    }
    return bytes(storage->begin(), storage->begin() + storage->size());
}

} // namespace vfx
