#pragma once
// Music schemes: named sets of themes (each a sound definition) and the
// links between them with their bar counts and fades. The music player
// (later) moves from theme to theme along the links.
//
// Read from the "music_schemes" array of "sounds.bin" on the loading
// thread, after the definitions are linked (a theme resolves its source
// then); read-only afterwards.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/defs/sound_defs.h"

class u_archive;
class sound_manager;

struct music_link_def {
    u32 source_bar_count = 32;
    u32 fade_out_time = 200;
    float fade_out_offset = 0;
    u32 fade_in_time = 200;
    float fade_in_offset = 0;
    u16 fade_out_type = 2;
    u16 fade_in_type = 2;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

struct music_theme {
    str_shared name;
    str_shared source_name;
    // The definition of that name when the scheme was read.
    def_ref source;
};

struct music_link {
    // Theme names compared by identity: exact text, no wildcards.
    u_vector<str_shared> source_themes;
    u_vector<str_shared> target_themes;
    music_link_def params;

    bool joins(const str_shared& from, const str_shared& to) const;
};

class music_scheme : public gtl::intrusive_base {
public:
    void load(u_archive& in, sound_manager& manager);
    void save(u_archive& out) const;

    str_shared name;
    music_link_def default_link;
    u_vector<music_theme> themes;
    u_vector<music_link> links;
};
