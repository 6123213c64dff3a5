/*
 * Stores a model field as the model's name and, on reading, turns a non-empty name back into a
 * model through g_render->model_create, passing no reader.
 */
#include "uRender/models/model_fields.h"

#include "uRender/front/server.h"

using namespace archive_fields;

model_ptr r_model_(archive_stream& ar, u64 key, const char* name)
{
    const str_shared model = r_reference(ar, key, name, "ref_model");
    if (model.size() == 0)
        return model_ptr();
    return g_render->model_create(model, gtl::intrusive_ptr<vfs::ireader>(), 1);
}

void w_model_(archive_stream& ar, u64 key, const char* name, const char* type, const model_ptr& model)
{
    ar.w_str(key, name, type, model ? model->name() : str_shared());
}
