#pragma once
// ui_entity_params: the screen side of an item's parameter record, its
// icon's interface type, the place of its count text, its two texts and
// how its model sits in a UI rectangle. Kinds that are items embed it in
// their record after their inventory and missile parts.
//
// Layout, in this order: "id" (u32, the interface type that the game's
// icon and cost tables are keyed by), "font_pos" (vec2f, the count text's
// place as fractions of the icon), "description" and "long_description"
// (text keys of the localized strings, as the weapon tables store them),
// "base_scale" (fp32) and "base_offset" (vec2f), the model's scale and
// offset in the UI rectangle.
//
// Loaded on the class registry's loading thread; read-only afterwards.

#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

struct ui_entity_params {
    u32 ui_type = 0;
    _vec2<float> font_pos = {0, 0};
    str_shared description;
    str_shared long_description;
    float base_scale = 1.0f;
    _vec2<float> base_offset = {0, 0};

    void load(u_archive& in);
    void save(u_archive& out) const;
};
