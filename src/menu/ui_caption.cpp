#include "menu/ui_caption.h"

#include "core/archive/u_archive.h"
#include "core/math/saturate.h"

namespace umainmenu {

void ui_caption::load(u_archive& archive)
{
    const _vec4<s32> box = archive.r_vec4i(0, "rect");
    rect = {float(box.x), float(box.y), float(box.z), float(box.w)};
    font.load(archive);
    font.h_alignment = archive.r_u8(0, "h_alignment");
    font.v_alignment = archive.r_u8(0, "v_alignment");
    m_caption = locale{archive.r_str(0, "caption")};
}

void ui_caption::save(u_archive& archive) const
{
    // The corners came in as integers; as floats the largest round up past
    // what an s32 holds, so they go back saturated.
    archive.w_vec4i(0, "rect", "vec4i",
                    {saturated_s32(rect.x), saturated_s32(rect.y), saturated_s32(rect.z), saturated_s32(rect.w)});
    font.save(archive);
    archive.w_u8(0, "h_alignment", "u8", font.h_alignment);
    archive.w_u8(0, "v_alignment", "u8", font.v_alignment);
    archive.w_str(0, "caption", "stringz", m_caption.key);
}

void ui_caption::draw(float opacity) const
{
    if (m_caption.key.size() != 0 || m_caption.kind == locale::number_kind)
        font.draw(m_caption.value(), rect, opacity);
}

} // namespace umainmenu
