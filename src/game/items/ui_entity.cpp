/*
 * Both lookups go through g_game by ui_type and give null without a game or a record.
 */
#include "game/items/ui_entity.h"

#include "vEdiroz/game/igame.h"

const ui_item* ui_entity::get_icon() const
{
    return g_game && m_ui ? g_game->item_icon(m_ui->ui_type, false) : nullptr;
}

const ui_item* ui_entity::get_bw_icon() const
{
    return g_game && m_ui ? g_game->item_icon(m_ui->ui_type, true) : nullptr;
}
