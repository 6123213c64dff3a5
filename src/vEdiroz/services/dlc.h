#pragma once
// The catalogue of downloadable-content packages.
//
// Start-up calls dlc_server::instance().load() once, after the platform
// service and the configuration: it reads one descriptor per package from
// "content\dlc\<package>.key" (a tagged archive: section "info" with the
// arrays "levels" and "achievements", "steam_appid" and "unlocked") and keeps
// per package its levels (the main menu's chapter lists), its achievements
// (found by name for the player) and its application id. It also keeps the
// token list the trade script blocks store packages by: "None" (0),
// "Unavailable" (-1), one token per package (CRC-32 of its name), then an
// empty token. Every catalogued package is available.
//
// Threads: loaded on the main thread at start-up, then only read.
//
// A descriptor that is missing or damaged is logged; its package keeps a
// handle and a token but is not available and lists nothing.

#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_string.h"
#include "core/types.h"

class u_archive;

class dlc_server {
public:
    struct lvl {
        str_shared desc;  // localized-text key
        str_shared map_name;
    };

    // Shaped like an entry of the game's achievement table.
    struct achievement_entry {
        const char* name;
        u32 id;
    };

    struct achievement {
        s32 key;  // CRC-32 of the achievement's name
        u32 id;
        achievement_entry entry;
    };

    struct handle {
        u32 key = 0;  // CRC-32 of the package name
        bool available = false;
        u32 app_id = 0;
        u_vector<lvl> levels;
        u_vector<achievement> achievements;

        // Reads a descriptor; a missing section "info" or a damaged
        // descriptor leaves the handle unchanged.
        void load(u_archive& archive);
    };

    static constexpr const char* folder = "content\\dlc\\";

    static dlc_server& instance();

    dlc_server() = default;
    ~dlc_server();
    dlc_server(const dlc_server&) = delete;
    dlc_server& operator=(const dlc_server&) = delete;

    void load();
    // Reads folder + name + ".key".
    void load_handle(const char* name, handle& out);
    // Loads the package `name` from `archive` (null: nothing to read) into
    // its handle, copies the handle to `out` and adds the package's token.
    void load_handle(const char* name, u_archive* archive, handle& out);

    // Appends the levels of every available package, in package order.
    void levels(u_vector<lvl>& out) const;
    // The first available package's achievement of that name, or null.
    const achievement_entry* ach_find(const char* name) const;

    // Empty until a descriptor was found.
    const u_vector<u_token>& tokens() const { return m_tokens; }
    const u_hvector<handle, 16>& handles() const { return m_handles; }
    // Empties the catalogue.
    void clear();

private:
    handle& find_or_add(u32 key);
    void add_token(const char* name, u32 key);

    u_hvector<handle, 16> m_handles;
    u_vector<u_token> m_tokens;
    // Keeps the package tokens' names alive.
    u_vector<str_shared> m_names;
};
