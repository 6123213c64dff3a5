#pragma once
// The level's own persistent state: its parameters (start-up environment,
// environment map, camera track, colour cube, music, view distance, the
// next level, the weapon items that belong to the level and its trade
// record), the "startup" record that the level's spawn file carries, and
// the input state a saved game keeps.
//
// The level holds one level_params. Its spawn-file reader reads the
// "startup" record (load_startup) on the loading thread; the game's save
// and load use the active pair and the input state on the secondary
// thread.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/base/u_link.h"

class level_particles;
class u_archive;
class uobject;

// The level's trade record: how often the player bought the tracked item
// (gas-mask filters, item 132) on this level; each purchase raises its
// price by a factor.
class trade_context {
public:
    static constexpr u32 filters_item = 132;

    virtual ~trade_context() = default;
    // Counts a purchase of the tracked item (wraps at 256).
    virtual void item_was_bought(u32 item);
    // The price factor of the item: base raised to the purchases so far for
    // the tracked item, 1.0 for any other.
    virtual float cost_coeficient(u32 item, float base);

    u8 bought_count = 0;
    u32 tracked_item = filters_item;
};

struct level_params {
    str_shared environment;
    str_shared envmap;
    _vec4<float> envmap_factor = {0, 0, 0, 0};
    str_shared next_level;
    str_shared track;
    str_shared color_cube;
    str_shared back_music;
    float view_distance = 0;
    float dao_base = 0;
    // The weapon items that belong to the level ("weapon_items_link").
    // Mutable: resolving a link while saving only fills its cache.
    mutable u_vector<u_link> items;
    trade_context trade;

    level_params() = default;
    level_params(const level_params&) = delete;
    level_params& operator=(const level_params&) = delete;

    // The items and the bought count: "weapon_items_link" (records
    // "rec_%04d" of one entity link "items"), then "bought_filters_count"
    // (u8). Loading replaces the items; the count reserved comes from the
    // array's count only when it is 1 to 65,535, and appending stops at the
    // list's limit or the end of the data.
    void load_active(u_archive& in);
    // Each link that resolves is written with the object's current id.
    void save_active(u_archive& out) const;

    // Appends a link to the object (0xFFFF for an empty or dead one) and
    // hides the object: level items stay out of sight until taken.
    void add_item(const gtl::weak_ptr<uobject>& object);
    // Destroys the item's object and erases its entry; an index beyond the
    // list does nothing.
    void remove_item(u32 index);
    // Destroys every item's object and empties the list.
    void destroy_items();
    // Any item's living object has static data of that id.
    bool item_available(u32 static_id);

    // The stand-alone record: "weapon_items_link", "environment",
    // "envmap", "envmap_factor", "track", "dao_base", "view_distance",
    // "next_level", "back_music", "color_cube".
    void load(u_archive& in);
    void save(u_archive& out) const;

    // The "startup" record of the level's spawn file: the environment's
    // own record, "track", "envmap", "envmap_factor", "color_cube",
    // "dao_base", "view_distance", "next_level", "back_music", then the
    // active pair. Loading applies each value to its system as it reads it
    // (a colour-cube change under way keeps running); saving writes what
    // the systems hold now.
    // load_startup finds the section "startup" in `level`; save_startup
    // writes where it is handed, so its caller opens that section.
    void load_startup(u_archive& level);
    void save_startup(u_archive& out) const;

    // Pushes the parameters into the running systems; an environment name
    // without a descriptor logs "!G" and leaves the environment as it is.
    void apply();
};

// The input part of a saved game: "state" (the modifier and mouse-button
// bits) and "bindings" (the actions of the keys held at save time).
void save_input_state(u_archive& out);
// The stored count is checked against the data: a damaged one leaves the
// list empty.
void load_input_state(u_archive& in, u16 version, int& state, u_vector<int>& bindings);
// The actions (not 0) bound to the keys that are down, in key order.
void prepare_bindings(u_vector<int>& bindings);

// The level's share of a saved game, before the concrete level's own
// parts: the engine timing with its timer queue, the game's active state,
// the input state and the long-lived effects ("long_particles").
// Loading hands the input state to the caller and plays the saved effects
// again. Secondary thread, during a save or a load.
void save_level_active(u_archive& out, const level_particles& particles);
void load_level_active(u_archive& in, u16 version, int& input_state, u_vector<int>& bindings,
                       level_particles& particles);
