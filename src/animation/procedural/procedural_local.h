#pragma once
// Shared by the procedural bone records of this folder only.

#include "core/archive/archive_stream.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/strings/str_shared.h"

namespace procedural {

// Bone and driver names are picked from the skeleton in editors: a
// "choose" tag wraps the string field.
str_shared r_chosen(archive_stream& in, const char* name);
void w_chosen(archive_stream& out, const char* name, const str_shared& text);

// The unit rotation of a bone's model transform.
_quat rotation_43T(const matrix_43T& m);

} // namespace procedural
