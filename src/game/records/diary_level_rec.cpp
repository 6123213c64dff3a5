/*
 * Loads and saves a level's diary record with its nested notes, and answers which notes the player
 * has collected. The notes come from the archive, while their collected state is looked up in the
 * network record of the controlled object on each query. active_entries joins the two into lists
 * for the caller.
 */
#include "game/records/diary_level_rec.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/uobject.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/types/record_defaults.h"

void diary_level_entry::load(u_archive& in)
{
    id = in.r_u32(0, "id");
    text = archive_fields::r_reference(in, 0, "text", "choose");
    keep_defaults_if_cut(*this, in);
}

void diary_level_entry::save(u_archive& out) const
{
    out.w_u32(0, "id", "u32", id);
    out.w_str(0, "text", "choose", text);
}

void diary_level_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    title = archive_fields::r_reference(in, 0, "title", "choose");
    chapter_title = archive_fields::r_reference(in, 0, "chapter_title", "choose");
    text = archive_fields::r_reference(in, 0, "text", "choose");
    // Emptied first, since the rows below are appended and a second load into the same record
    // would otherwise keep the old notes.
    entries.release();
    if (auto rows = in.r_array(0, "entries", "rec_%04d")) {
        // The notes end with the data, whatever the count says.
        for (auto* row = rows->next(); *row; row = rows->next()) {
            diary_level_entry entry;
            entry.load(**row);
            // A note cut short is not appended and ends the loop; so does a failed growth of the
            // list.
            if ((*row)->failed() || !grown(entries.push_back(entry), "diary notes"))
                break;
        }
    }
    keep_defaults_if_cut(*this, in);
}

void diary_level_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    out.w_str(0, "title", "choose", title);
    out.w_str(0, "chapter_title", "choose", chapter_title);
    out.w_str(0, "text", "choose", text);
    auto rows = out.w_array(0, "entries", "rec_%04d", entries.size());
    for (const diary_level_entry& entry : entries)
        entry.save(**rows->next());
}

bool diary_note_collected(u32 id)
{
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    if (!controlled || !unet)
        return false;
    const net_player* record = unet->find_player(gtl::weak_ptr<uobject>(controlled));
    // The id serves directly as an index, so the bound is tested first: with 10 properties, id 9
    // is looked up and id 10 counts as not collected.
    return record && id < record->props.size() && record->props[id] != 0;
}

void diary_level_rec::active_entries(u_vector16<str_shared>& texts, u_vector<u32>& ids, u32& count, u32& total,
                                     const str_shared* placeholder) const
{
    count = 0;
    for (const diary_level_entry& entry : entries) {
        const bool collected = diary_note_collected(entry.id);
        // With notes A, B and C of which only B is collected, the texts get placeholder, B,
        // placeholder, the ids get 0xFFFFFFFF, B's id, 0xFFFFFFFF, and count ends at 3.
        if (placeholder) {
            (void)grown(texts.push_back(collected ? entry.text : *placeholder), "diary texts");
            (void)grown(ids.push_back(collected ? entry.id : 0xFFFFFFFFu), "diary ids");
            ++count;
        } else if (collected) {
            ++count;
        }
    }
    if (!placeholder)
        for (u32 i = 0; i < count; ++i) {
            (void)grown(texts.push_back(entries[i].text), "diary texts");
            (void)grown(ids.push_back(entries[i].id), "diary ids");
        }
    total = entries.size();
}
