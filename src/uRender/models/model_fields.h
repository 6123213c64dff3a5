#pragma once
// Typed archive fields of render models, stored by name (core/archive/
// archive_fields.h describes the stored form). The renderer's model_create
// is called on the loading thread.

#include "core/archive/archive_fields.h"
#include "core/memory/intrusive_ptr.h"
#include "uRender/models/model.h"

namespace archive_fields {

using model_ptr = gtl::intrusive_ptr<urender::model>;

} // namespace archive_fields

// The renderer's model of the stored name ("ref_model"); null for an empty
// name (the renderer is not asked) or when the renderer cannot make it.
archive_fields::model_ptr r_model_(archive_stream& ar, u64 key, const char* name);
// The model's name; the empty string without a model.
void w_model_(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_ptr& model);
