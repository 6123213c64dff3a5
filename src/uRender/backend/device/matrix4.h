#pragma once
// The backend's 4x4 products and inverses (core/math/matrix4.h) under the
// renderer's names, so that its code calls mul, inverse and the others as
// its own.

#include "core/math/matrix4.h"

namespace urender {

using matrix4::from_43T;
using matrix4::identity;
using matrix4::inverse;
using matrix4::mul;
using matrix4::to_43T;
using matrix4::transpose;

} // namespace urender
