#pragma once
// Weapon attachment codes: the trade screens' view of a firearm's
// attachments. A weapon keeps its attachments as flag bits (40 of them,
// weapon::get_attach_flag of each attachment id); the screens list them by
// trade group (1 optics, 2 barrel, 3 base, 4 unused, 5 the set of small
// extras) and a small code inside the group. These free functions
// translate between the two, list what a weapon has installed and what a
// trader offers for it, decide whether a customisation group is worth
// showing, complete a flag set with the default attachments, and move a
// weapon's loaded rounds to and from the player's stock.
//
// None of them keeps state. Ids above 34 and groups outside 1 to 5 never
// index a table: they give 0, 0xFFFF or nothing, as each function says.
//
// Threads: the game thread (the trade bars' update and input), as the
// weapons and the inventory they read.

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "game/records/weapon_table_recs.h"
#include "game/weapons/attachments/weapon_item_params.h"

class cplayer;
class inventory_item;
class trade_base;
class weapon;
class weapon_magazined;

// eweapon_item_id (weapon_item_params.h): an attachment kind, 0 to 34,
// each with one flag bit; weapon_item_none where an id answers none.
inline constexpr eweapon_item_id weapon_item_none = 0xFFFF;
// A weapon's attachment flags: bits 0 to 39.
using weapon_attaches = u64;
// The same by group: group 5's eight one-bit codes in bits 3 to 10, group
// 4 bit 13, group 3's code in bits 14 to 17, group 2's in 18 to 21, group
// 1's in 22 to 25.
enum weapon_code : u32 {};

namespace weapon_codes {
inline constexpr u8 first_group = 1, last_group = 5;
inline constexpr weapon_attaches attaches_mask = (weapon_attaches(1) << 40) - 1;
// The group's field of a code (groups 1 to 3 their code, 4 its bit, 5 its
// eight bits); 0 for a group outside 1 to 5.
u32 group_field(weapon_code code, u8 group);
} // namespace weapon_codes

// The id of (group, code), 0xFFFF for none (group 3 code 10, group 4, a
// group 5 code that is not one bit, a group outside 1 to 5).
eweapon_item_id get_attach_item_id(u8 code, u8 group);
// The code of the id inside its group; 0 for ids without a group.
u8 get_attach_item_id(eweapon_item_id id);
// The first attachment of the code: groups 1, 2, 3, then group 5's bits in
// the order 32, 64, 1, 4, 2, 8, 16, 128; 0xFFFF when it holds none.
eweapon_item_id get_attach_item_id(weapon_code code);
// The id's group and code into `out`; unchanged for an id without a group.
void set_weapon_trade_data(weapon_trade_data& out, eweapon_item_id id);
// Inside groups 1 to 3 a later attachment of the group's test order wins.
weapon_code convert_attach_codes(weapon_attaches attaches);
weapon_attaches convert_attach_codes_back(weapon_code code);
eweapon_item_id next_weapon_item_id(eweapon_item_id id);
// The weapon's installed attachments of one group (group 5: one entry per
// bit, in the order 32, 64, 1, 4, 2, 8, 16, 128) replace `out`, or are
// appended to it; with none installed `out` is left as it was.
void installed_attaches(const weapon* w, u8 group, u_vector<weapon_trade_data>& out, bool append);
// Appends the entries of `from` that `into` lacks (duplicates of `from`
// once).
void merge_vectors(u_vector<weapon_trade_data>& into, const u_vector<weapon_trade_data>& from);
// Appends an entry per id that has a group.
void convert_unistalled_weapon_items(u_vector<weapon_trade_data>& out, const u_vector<u16>& ids);
// Whether the list holds an attachment of the group that the weapon
// accepts; `is_new` is or-ed with whether the level's player has not seen
// such an attachment on this kind of weapon.
bool check_attaches(weapon* w, u8 group, const u_vector<weapon_trade_data>& list, bool unused, bool& is_new);
// Whether the group has anything for the item: the trade preset's offer,
// and with `can_sell` its installed attachments or those saved in this
// visit. No weapon: false.
bool check_group_enabled(inventory_item* item, u8 group, trade_base* screen, bool& is_new, bool can_sell);
// Whether any group is enabled; the first enabled group with new
// attachments ends the search. No item: false, `is_new` untouched.
bool weapon_has_attaches(inventory_item* item, trade_base* screen, bool& is_new);
weapon_attaches available_attaches_code(const weapon_magazined* w);
// False while a group 1 to 3 that could hold an attachment holds none, or
// while some possible attachment is not installed.
bool check_full_customize(inventory_item* item);
// The default attachments present exactly when their alternative is
// absent; then a default the weapon cannot take is cleared.
void set_default_attaches(inventory_item* item, weapon_attaches& attaches);
// Sets the weapon's loaded rounds to `rounds`, bounded by the stock plus
// what is loaded and by the magazine, the difference going to or from the
// player's stock of the weapon's ammunition.
void put_ammo_back(weapon_magazined* w, cplayer* player, u32 rounds);
