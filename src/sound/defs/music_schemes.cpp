/*
 * Reads and writes music schemes and tells whether a link leads from one theme to another. Loading
 * replaces the themes and links and looks up each theme's source definition on the spot, so the
 * manager must already hold the definitions. A link's theme names are a list in memory but one
 * comma-separated string in the archive, split on load and joined again on save.
 */
#include "sound/defs/music_schemes.h"

#include <string>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/strings/sz.h"
#include "sound/manager/sound_manager_impl.h"

namespace {

constexpr const char* theme_list_type = "choose_array, str_shared";

// The names "calm" and "fight" give "calm,fight", and an empty list gives empty text. A name must
// not contain a comma, since load() would split it there.
str_shared joined(const u_vector<str_shared>& names)
{
    std::string text;
    for (u32 i = 0; i < names.size(); ++i) {
        if (i)
            text += ',';
        text += names[i].c_str();
    }
    return str_shared(text.c_str());
}

bool holds(const u_vector<str_shared>& names, const str_shared& name)
{
    for (const str_shared& each : names)
        if (each == name)
            return true;
    return false;
}

} // namespace

// Reads from whatever archive it is given: a section of its own for the default link, the row
// itself for a link of the list.
void music_link_def::load(u_archive& in)
{
    source_bar_count = in.r_u32(0, "source_bar_count");
    fade_out_time = in.r_u32(0, "fade_out_time");
    fade_out_offset = in.r_fp32(0, "fade_out_offset");
    fade_in_time = in.r_u32(0, "fade_in_time");
    fade_in_offset = in.r_fp32(0, "fade_in_offset");
    fade_out_type = in.r_u16(0, "fade_out_type");
    fade_in_type = in.r_u16(0, "fade_in_type");
}

void music_link_def::save(u_archive& out) const
{
    out.w_u32(0, "source_bar_count", "u32", source_bar_count);
    out.w_u32(0, "fade_out_time", "u32", fade_out_time);
    out.w_fp32(0, "fade_out_offset", "fp32", fade_out_offset);
    out.w_u32(0, "fade_in_time", "u32", fade_in_time);
    out.w_fp32(0, "fade_in_offset", "fp32", fade_in_offset);
    out.w_u16(0, "fade_out_type", "u16", fade_out_type);
    out.w_u16(0, "fade_in_type", "u16", fade_in_type);
}

// Links have a direction: one from A to B does not join B to A. An empty list on either side joins
// nothing.
bool music_link::joins(const str_shared& from, const str_shared& to) const
{
    return holds(source_themes, from) && holds(target_themes, to);
}

void music_scheme::load(u_archive& in, sound_manager& manager)
{
    name = in.r_str(0, "name");
    // Without the section the default link keeps the values it had, which in a new scheme are 32
    // bars and fades of 200.
    if (auto link = in.do_r_section(0, "default_link_def"))
        default_link.load(*link);
    themes.clear();
    if (auto rows = in.r_array(0, "themes", "rec_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next()) {
            music_theme theme;
            theme.name = (*row)->r_str(0, "name");
            theme.source_name = archive_fields::r_reference(**row, 0, "source", "choose");
            // The name is kept beside the reference, so save() can write it back even if no
            // definition was found.
            theme.source = manager.find_def(theme.source_name);
            if (!grown(themes.push_back(theme), "music themes"))
                break;
        }
    links.clear();
    if (auto rows = in.r_array(0, "links", "rec_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next()) {
            music_link link;
            sz_stream_to_list(link.source_themes, archive_fields::r_reference(**row, 0, "source_themes", theme_list_type).c_str(), ',');
            sz_stream_to_list(link.target_themes, archive_fields::r_reference(**row, 0, "target_themes", theme_list_type).c_str(), ',');
            link.params.load(**row);
            if (!grown(links.push_back(link), "music links"))
                break;
        }
}

void music_scheme::save(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
    if (auto link = out.do_w_section(0, "default_link_def", "section"))
        default_link.save(*link);
    {
        // The enclosing block ends the life of this array before the links array is opened.
        auto rows = out.w_array(0, "themes", "rec_%04d", themes.size());
        for (const music_theme& theme : themes) {
            u_archive& row = **rows->next();
            row.w_str(0, "name", "stringz", theme.name);
            row.w_str(0, "source", "choose", theme.source_name);
        }
    }
    auto rows = out.w_array(0, "links", "rec_%04d", links.size());
    for (const music_link& link : links) {
        u_archive& row = **rows->next();
        row.w_str(0, "source_themes", theme_list_type, joined(link.source_themes));
        row.w_str(0, "target_themes", theme_list_type, joined(link.target_themes));
        link.params.save(row);
    }
}
