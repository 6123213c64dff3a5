// Arbitrary bytes as a force field's level data: the first byte picks the
// reader (0 the record, force_field_data::load_dynamic; 1 the volumes of a
// "FORCE_FIELD" object; 2 both, as the object reads them), the rest is the
// archive. Readers must stay inside the bytes, keep every parameter finite
// and within its type's limits, keep the volumes finite and within their
// count, and save what they loaded.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "objects/kinds/force_field.h"
#include "physics/force_fields/force_field_data.h"
#include "fuzz_target.h"

namespace {

void check_record(const force_field_data& data)
{
    float limits[force_field_data::param_count][2];
    ff_limits(data.type(), limits);
    for (u32 i = 0; i < force_field_data::param_count; ++i)
        check(std::isfinite(data.params[i]) && data.params[i] >= limits[i][0] && data.params[i] <= limits[i][1]);
    check(std::isfinite(data.rotation_power.x) && std::isfinite(data.rotation_power.y) &&
          std::isfinite(data.rotation_power.z));
    check_saves([&](u_archive& out) { data.save_dynamic(out); });
}

void check_volumes(const icform_shape::shape_list& volumes)
{
    for (const icform_shape::shape_def& v : volumes)
        check(std::isfinite(v.radius) && std::isfinite(v.height) && std::isfinite(v.center.x) &&
              std::isfinite(v.center.y) && std::isfinite(v.center.z));
    check_saves([&](u_archive& out) { force_field::save_volumes(out, volumes); });
}

} // namespace

FUZZ_TARGET(force_field_data)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    u_archive& in = *input.archive;
    force_field_data record;
    switch (data[0] % 3) {
    case 0:
        record.load_dynamic(in);
        check_record(record);
        break;
    case 1:
        force_field::load_volumes(in, record.shapes);
        check_volumes(record.shapes);
        break;
    default:
        record.load_dynamic(in);
        force_field::load_volumes(in, record.shapes);
        check_record(record);
        check_volumes(record.shapes);
        break;
    }
    return 0;
}
