/*
 * Reads the two preview names into the caller's strings, and on saving writes empty names to the
 * same fields and clears those strings.
 */
#include "vs_blocks/actions/model_holder.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"

namespace vs {

void model_holder::load_dynamic(u_archive& in, str_shared& model, str_shared& skeleton, const char* model_field,
                                const char* skeleton_field)
{
    // Both names are assigned at once without testing in.failed(), so that test is left to the
    // caller.
    model = archive_fields::r_reference(in, 0, model_field, "ref_model");
    skeleton = in.r_str(0, skeleton_field);
}

void model_holder::save_dynamic(u_archive& out, const target_ref& target, str_shared& model, str_shared& skeleton,
                                const char* model_field, const char* skeleton_field)
{
    (void)target;
    out.w_str(0, model_field, "ref_model", str_shared());
    out.w_str(0, skeleton_field, "stringz", str_shared());
    model = str_shared();
    skeleton = str_shared();
}

} // namespace vs
