#pragma once
// ui_entity: how the HUD, the quick menus and the trade screens show an
// item, over the screen part of its kind's record (ui_entity_params): its
// icon, its two descriptions, where its text is printed and how its picture
// is scaled and placed. The item points it at its record when its static
// data attaches; until then every answer is the default (no icon, type
// all ones, scale 1).
//
// An item that is also an inventory_item (whose queries of the same names
// the weapon widget calls) overrides both with one answer.
//
// Threads: read on the game thread and by the HUD's draw; the record is
// read-only once loaded.

#include "core/math/vector.h"
#include "core/types.h"
#include "game/items/ui_entity_params.h"
#include "vEdiroz/services/locale.h"

class ui_item;

class ui_entity {
public:
    virtual ~ui_entity() = default;

    // The game's icon for the record's "id", colour and black-and-white;
    // null when the id has none.
    virtual const ui_item* get_icon() const;
    virtual const ui_item* get_bw_icon() const;
    virtual u32 ui_type() const { return m_ui ? m_ui->ui_type : 0xFFFFFFFF; }
    virtual _vec2<float> get_font_pos() const { return m_ui ? m_ui->font_pos : _vec2<float>{0, 0}; }
    // The descriptions as string-table keys (kind 0).
    virtual locale get_description() const { return key_locale(m_ui ? m_ui->description : str_shared::empty); }
    virtual locale get_long_description() const
    {
        return key_locale(m_ui ? m_ui->long_description : str_shared::empty);
    }
    virtual float get_ui_base_scale() const { return m_ui ? m_ui->base_scale : 1.0f; }
    virtual _vec2<float> get_ui_base_offset() const { return m_ui ? m_ui->base_offset : _vec2<float>{0, 0}; }

    void ui_params(const ui_entity_params* params) { m_ui = params; }
    const ui_entity_params* ui_params() const { return m_ui; }

private:
    static locale key_locale(const str_shared& key) { return {.key = key, .flags = 0, .kind = locale::key_kind}; }
    const ui_entity_params* m_ui = nullptr;
};
