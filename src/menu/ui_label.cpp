/*
 * Loads, saves and draws a text label; the rectangle is integers in the record and floats in
 * memory, and load and save must keep the same field order.
 */
#include "menu/ui_label.h"

#include <cstdint>

#include "core/archive/u_archive.h"

namespace umainmenu {

void ui_label::load(u_archive& archive)
{
    const _vec4<s32> box = archive.r_vec4i(0, "rect");
    rect = {float(box.x), float(box.y), float(box.z), float(box.w)};
    font.load(archive);
    font.h_alignment = archive.r_u8(0, "h_alignment");
    font.v_alignment = archive.r_u8(0, "v_alignment");
    m_caption = locale{archive.r_str(0, "caption")};
}

namespace {

// The rectangle's corners came in as integers; as floats the largest round
// up past what an s32 holds (2^31), so they go back saturated.
s32 saved_coordinate(float value)
{
    constexpr float two_to_31 = 2147483648.0f;
    // The negated test also catches NaN, which is saved as 0. An edge of 2147483647 loads as
    // 2147483648.0, fails the next comparison and is saved as 2147483647 again.
    if (!(value > -two_to_31))
        return value != value ? 0 : INT32_MIN;
    return value < two_to_31 ? s32(value) : INT32_MAX;
}

} // namespace

void ui_label::save(u_archive& archive) const
{
    archive.w_vec4i(0, "rect", "vec4i",
                    {saved_coordinate(rect.x), saved_coordinate(rect.y), saved_coordinate(rect.z),
                     saved_coordinate(rect.w)});
    font.save(archive);
    archive.w_u8(0, "h_alignment", "u8", font.h_alignment);
    archive.w_u8(0, "v_alignment", "u8", font.v_alignment);
    archive.w_str(0, "caption", "stringz", m_caption.key);
}

void ui_label::draw(float opacity) const
{
    // A number caption is drawn even when its key is empty.
    if (m_caption.key.size() != 0 || m_caption.kind == locale::number_kind)
        font.draw(m_caption.value(), rect, opacity);
}

} // namespace umainmenu
