#pragma once
// Script graphs held by world objects: making, unloading and deleting
// them, and their archive forms.
//
// A graph list is an array of records "rec_%04d" under a key of the kind's
// choosing; each record holds "vs_name", "vs_debug" (written 0, ignored),
// "vs_active" (written 1) and the reference field "vs_ref". A reference
// field under key K holds the shared script's name under K, K +
// "_dyn_state_exist", the graph's own data when that is 1 (not while
// objects are being cloned), then one "bool" per locker block with an
// exposed name, in block order.
//
// Deferred destruction hands the graph to the game's callback list, so a
// graph may be unloaded from inside its own execution; the holder's pointer
// is emptied either way, so nothing deletes the graph twice.
//
// Game thread.

#include "core/strings/str_shared.h"

class u_archive;
class uobject;
class vs_callback_list;
namespace vs {
class core;
}

// A new empty graph of the owner when `graph` is null.
void create_vs(vs::core*& graph, uobject* owner);
// Deletes the graph (which unloads what it still holds); the pointer becomes
// null.
void clear_vs_vs(vs::core*& graph);
// Unloads the graph, then deletes it now or, when `deferred`, through the
// game's callback list; the pointer becomes null.
void unload_vs_vs(vs::core*& graph, int deferred);
// A graph from the first record of the array under `key`, when it has one.
// The record of a script reference (uobject_vs_ref) names the shared script
// that is loaded into the graph.
void load_vs_vs(vs::core*& graph, u_archive& in, const char* key, uobject* owner, u16 version = 0);
// One record when there is a graph, none otherwise; a script reference
// writes its name there.
void save_vs_vs(const vs::core* graph, u_archive& out, const char* key, uobject* owner = nullptr);
void load_vss(u_archive& in, vs_callback_list& list, uobject* owner, const char* key);
void save_vss(u_archive& out, const vs_callback_list& list, const char* key, const char* label);
// Empties the list, unloading each graph and deleting it now or (deferred,
// after telling it) through the game's callback list.
void clear_vss(vs_callback_list& list, int deferred);
void load_vs_ref(u_archive& in, const char* key, vs::core*& graph, str_shared& ref, uobject* owner, int active);
void save_vs_ref(u_archive& out, const char* key, const char* label, vs::core* graph, str_shared ref);
