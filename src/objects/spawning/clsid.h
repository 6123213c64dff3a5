/*
 * Turns class names into numbers while the program is compiled. class_id_of walks a name byte by
 * byte, folds each byte into a running remainder with crc_byte, and inverts the result. The
 * constants below store what it returns, so comparing two kinds at run time is a comparison of two
 * integers and touches no string. The literal in the brackets alone decides an id: a constant can
 * be renamed freely, but changing one letter of its literal gives a different id, which no longer
 * matches ids made from the old spelling.
 */
#pragma once
// Class ids: the 32-bit id of every object kind, the CRC-32 of its class
// name (reflected polynomial 0x04C11DB7, initial value 0xFFFFFFFF, result
// inverted) over the name's bytes without the terminating zero. Case and
// trailing blanks count: "G_LEVEL " and "G_LEVEL" are two ids. Equal to
// u_identifier of the name, computed here at compile time so the constants
// hold before any static initialiser runs.
//
// Some constants name kinds that have no manager: game code compares class
// ids with them.

#include "core/types.h"

namespace clsid_detail {

// Divides eight bits out of the remainder, lowest bit first, and does the work of one lookup in
// the usual 256-entry CRC table. The caller has already XORed the next name byte into the low
// eight bits. For 0x80, seven plain shifts leave 1, and the eighth step shifts that out and gives
// 0xEDB88320.
constexpr u32 crc_byte(u32 crc)
{
    // 0xEDB88320 is 0x04C11DB7 with its bits in reverse order, which is why the remainder moves
    // right and the bit tested is the lowest. Using the unreversed constant here, or shifting
    // left, would change every id.
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    return crc;
}

} // namespace clsid_detail

// Works both in constant expressions and at run time. The name must end with a zero byte, since no
// length is passed. A null pointer and an empty name give different results: null returns
// 0xFFFFFFFF early, while "" skips the loop and returns ~0xFFFFFFFF, which is 0.
constexpr u32 class_id_of(const char* name)
{
    if (!name)
        return 0xFFFFFFFFu;
    u32 crc = 0xFFFFFFFFu;
    // The cast to u8 matters where plain char is signed. A byte 0xE9 would otherwise widen to
    // 0xFFFFFFE9 and flip the upper 24 bits of the remainder as well, so names with bytes above
    // 0x7F would get other ids on such a platform.
    for (; *name; ++name)
        crc = clsid_detail::crc_byte(crc ^ u8(*name));
    return ~crc;
}

// Checks initial value, bit order and final inversion together, as an error in one of them changes
// this result and stops the build. The nine digits are all below 0x80, so the u8 cast in the loop
// is not exercised by it.
static_assert(class_id_of("123456789") == 0xCBF43926u, "the standard CRC-32 check value");

// Constant and literal differ in more than the prefix here, as they do in several lines below.
// Search for the literal as well as the constant when tracing a kind. Being constexpr, the
// constants can serve as case labels, where two equal ids in one switch would not compile.
inline constexpr u32 CLSID_BREAKABLE_OBJECT = class_id_of("O_BRKBL");
inline constexpr u32 CLSID_WEAPON = class_id_of("WEAPON");
inline constexpr u32 CLSID_WEAPON_MAG = class_id_of("WEAPON_MAG");
// The underscore before 74 counts: CLSID_WEAPON_AK74 near the end of the list hashes "WEAPON_AK74"
// and is a separate id. The two constants are not interchangeable.
inline constexpr u32 CLSID_WEAPON_AK_74 = class_id_of("WEAPON_AK_74");
inline constexpr u32 CLSID_WEAPON_AKSU = class_id_of("WEAPON_AKSU");
inline constexpr u32 CLSID_WEAPON_RPK = class_id_of("WEAPON_RPK");
inline constexpr u32 CLSID_WEAPON_ASHOT = class_id_of("WEAPON_ASHOT");
inline constexpr u32 CLSID_WEAPON_VSV = class_id_of("WEAPON_VSV");
inline constexpr u32 CLSID_WEAPON_VENTIL = class_id_of("WEAPON_VENTIL");
inline constexpr u32 CLSID_WEAPON_PADONAG = class_id_of("WEAPON_PADONAG");
inline constexpr u32 CLSID_WEAPON_PREVED = class_id_of("WEAPON_PREVED");
inline constexpr u32 CLSID_WEAPON_VYHLOP = class_id_of("WEAPON_VYHLOP");
inline constexpr u32 CLSID_WEAPON_SAIGA = class_id_of("WEAPON_SAIGA");
inline constexpr u32 CLSID_WEAPON_TUMAK = class_id_of("WEAPON_TUMAK");
inline constexpr u32 CLSID_WEAPON_2012 = class_id_of("WEAPON_2012");
inline constexpr u32 CLSID_WEAPON_GATLING = class_id_of("WEAPON_GATLING");
inline constexpr u32 CLSID_WEAPON_UBLUDOK = class_id_of("WEAPON_UBLUDOK");
inline constexpr u32 CLSID_WEAPON_UBOYNICHEG = class_id_of("WEAPON_UBOYNICHEG");
inline constexpr u32 CLSID_WEAPON_BIGUN = class_id_of("WEAPON_BIGUN");
inline constexpr u32 CLSID_WEAPON_DUPLET = class_id_of("WEAPON_DUPLET");
inline constexpr u32 CLSID_WEAPON_REVOLVER = class_id_of("WEAPON_REVOLVER");
inline constexpr u32 CLSID_WEAPON_ABZAC = class_id_of("WEAPON_ABZAC");
inline constexpr u32 CLSID_WEAPON_HELLBREATH = class_id_of("WEAPON_HELLBREATH");
inline constexpr u32 CLSID_WEAPON_HELLBREATH_SHOCK = class_id_of("WEAPON_HELLBREATH_SHOCK");
inline constexpr u32 CLSID_WEAPON_TIHAR = class_id_of("WEAPON_TIHAR");
inline constexpr u32 CLSID_WEAPON_HELSING = class_id_of("WEAPON_HELSING");
inline constexpr u32 CLSID_WEAPON_LAUNCHER = class_id_of("WEAPON_LAUNCHER");
inline constexpr u32 CLSID_WEAPON_SHOTGUN = class_id_of("WEAPON_SHOTGUN");
inline constexpr u32 CLSID_WEAPON_MEDVED = class_id_of("WEAPON_MEDVED");
inline constexpr u32 CLSID_WEAPON_FLAMETHROWER = class_id_of("WEAPON_FLAMETHROWER");
inline constexpr u32 CLSID_WEAPON_MACHETA = class_id_of("WEAPON_MACHETA");
// The words are swapped between constant and literal: the hashed name is "WEAPON_FAKE", not
// "FAKE_WEAPON".
inline constexpr u32 CLSID_FAKE_WEAPON = class_id_of("WEAPON_FAKE");
inline constexpr u32 CLSID_AMMO = class_id_of("AMMO");
inline constexpr u32 CLSID_ARROW = class_id_of("HELSING_ARROW");
inline constexpr u32 CLSID_PHYSICS_OBJECT_DEPRECATED = class_id_of("O_PHYSICS");
inline constexpr u32 CLSID_ENTITY = class_id_of("O_ENTITY");
inline constexpr u32 CLSID_ANIM_ENTITY = class_id_of("O_ANIM_ENTITY");
// Prefixes are not uniform among the zones: this literal starts with O_ and has no underscore
// before ZONE, while the next two have no O_ prefix and do have the underscore. A literal cannot
// be derived from its constant by rule.
inline constexpr u32 CLSID_WATER_ZONE = class_id_of("O_WATERZONE");
inline constexpr u32 CLSID_CLAYMORE_ZONE = class_id_of("CLAYMORE_ZONE");
inline constexpr u32 CLSID_HEAP_ZONE = class_id_of("HEAP_ZONE");
inline constexpr u32 CLSID_DUMMY = class_id_of("O_DUMMY");
// A lower-case literal. Writing it in capitals to match its neighbours would produce a different
// id.
inline constexpr u32 CLSID_HL = class_id_of("o_hlamp");
inline constexpr u32 CLSID_TORCH = class_id_of("TORCH");
inline constexpr u32 CLSID_GASMASK = class_id_of("GASMASK");
inline constexpr u32 CLSID_DEVICE = class_id_of("DEVICE");
inline constexpr u32 CLSID_WEAPON_ITEM = class_id_of("WEAPON_ITEM");
inline constexpr u32 CLSID_WEAPON_ITEM_LASER = class_id_of("WEAPON_ITEM_LASER");
inline constexpr u32 CLSID_WEAPON_ITEM_NOOBETUBE = class_id_of("WEAPON_ITEM_NOOBETUBE");
inline constexpr u32 CLSID_WEAPON_ITEM_NOOBEGUN = class_id_of("WEAPON_ITEM_NOOBEGUN");
inline constexpr u32 CLSID_MEDKIT = class_id_of("MEDKIT");
inline constexpr u32 CLSID_CHARGER = class_id_of("CHARGER");
inline constexpr u32 CLSID_NIGHTVISION = class_id_of("NIGHTVISION");
inline constexpr u32 CLSID_FILTER = class_id_of("FILTER");
inline constexpr u32 CLSID_EXPLOSION = class_id_of("O_EXPLOSION");
inline constexpr u32 CLSID_PATROL_POINT = class_id_of("PATROL_POINT");
inline constexpr u32 CLSID_PLAYER_MAP = class_id_of("PLAYER_MAP");
inline constexpr u32 CLSID_HEAP = class_id_of("HEAP");
inline constexpr u32 CLSID_LIGHTER = class_id_of("LIGHTER");
inline constexpr u32 CLSID_SHIELD = class_id_of("SHIELD");
inline constexpr u32 CLSID_WEAPON_DYNAMITE = class_id_of("WEAPON_DYNAMITE");
inline constexpr u32 CLSID_WEAPON_STICKY_DYNAMITE = class_id_of("WEAPON_STICKY_DYNAMITE");
inline constexpr u32 CLSID_WEAPON_FLAME_DYNAMITE = class_id_of("WEAPON_FLAME_DYNAMITE");
inline constexpr u32 CLSID_WEAPON_C4_DYNAMITE = class_id_of("WEAPON_C4_DYNAMITE");
inline constexpr u32 CLSID_WEAPON_LAUNCHER_TIME = class_id_of("WEAPON_LAUNCHER_TIME");
inline constexpr u32 CLSID_WEAPON_CLAYMORE = class_id_of("WEAPON_CLAYMORE");
inline constexpr u32 CLSID_WEAPON_KNIVES = class_id_of("WEAPON_KNIVES");
inline constexpr u32 CLSID_WEAPON_DAGGER = class_id_of("WEAPON_DAGGER");
inline constexpr u32 CLSID_LIAN = class_id_of("LIAN");
inline constexpr u32 CLSID_BROADENED_LIAN = class_id_of("BROADENED_LIAN");
inline constexpr u32 CLSID_BIOMASS_LARGE = class_id_of("BIOMASS_LARGE");
inline constexpr u32 CLSID_FLOWER = class_id_of("FLOWER");
inline constexpr u32 CLSID_DREZINA_MOTO = class_id_of("DREZINA_MOTO");
inline constexpr u32 CLSID_DREZINA_HAND = class_id_of("DREZINA_HAND");
inline constexpr u32 CLSID_HANDS_FOR_DREZINA = class_id_of("HANDS_FOR_DREZINA");
inline constexpr u32 CLSID_ANIM_OBJECT = class_id_of("ANIM_OBJECT");
inline constexpr u32 CLSID_PLAYERS_HANDS = class_id_of("PLAYERS_HANDS");
inline constexpr u32 CLSID_PLAYERS_KNIFE = class_id_of("PLAYERS_KNIFE");
inline constexpr u32 CLSID_KULEMET = class_id_of("KULEMET");
inline constexpr u32 CLSID_WEAPON_DSHK = class_id_of("WEAPON_DSHK");
inline constexpr u32 CLSID_WEAPON_FLAME = class_id_of("WEAPON_FLAME");
inline constexpr u32 CLSID_STATION_STAND = class_id_of("STATION_STAND");
inline constexpr u32 CLSID_LADDER = class_id_of("LADDER");
inline constexpr u32 CLSID_GATEWAY = class_id_of("GATEWAY");
// This literal and the next one are lower case too, and have to stay so for the ids to hold.
inline constexpr u32 CLSID_SIEGE_BOMB = class_id_of("siege_bomb");
inline constexpr u32 CLSID_HEADQUARTER = class_id_of("headquarter");
inline constexpr u32 CLSID_BUSH = class_id_of("BUSH");
inline constexpr u32 CLSID_BUSH_ZONE = class_id_of("BUSH_ZONE");
inline constexpr u32 CLSID_PLAYER_TIMER = class_id_of("PLAYER_TIMER");
// Mixed case is kept in the constant as well as in the literal. The id has no numeric relation to
// that of "PLAYER_TIMER", although one name begins with the other.
inline constexpr u32 CLSID_PLAYER_TIMER_Oska = class_id_of("PLAYER_TIMER_Oska");
inline constexpr u32 CLSID_STRETCHY_MAN = class_id_of("STRETCHY_MAN");
inline constexpr u32 CLSID_STRETCHY_HAND = class_id_of("STRETCHY_HAND");
inline constexpr u32 CLSID_STRETCHY_HANDLEFT = class_id_of("STRETCHY_HANDLEFT");
inline constexpr u32 CLSID_WEB = class_id_of("WEB");
inline constexpr u32 CLSID_WEB_ZONE = class_id_of("WEB_ZONE");
inline constexpr u32 CLSID_BREAKABLE_ICE = class_id_of("BREAKABLE_ICE");
inline constexpr u32 CLSID_BREAKABLE_ADVANCED = class_id_of("BREAKABLE_ADVANCED");
inline constexpr u32 CLSID_WEAPON_NOOB_LAUNCHER = class_id_of("WEAPON_NOOB_LAUNCHER");
inline constexpr u32 CLSID_WEAPON_NOOB_SHOTGUN = class_id_of("WEAPON_NOOB_SHOTGUN");
// A longer name does not make a subtype: the ids of the three names here and of "WEAPON_DUPLET"
// are unrelated numbers, so code that means the whole family has to compare with each of them.
inline constexpr u32 CLSID_WEAPON_DUPLET_2B = class_id_of("WEAPON_DUPLET_2B");
inline constexpr u32 CLSID_WEAPON_DUPLET_3B = class_id_of("WEAPON_DUPLET_3B");
inline constexpr u32 CLSID_WEAPON_DUPLET_4B = class_id_of("WEAPON_DUPLET_4B");
inline constexpr u32 CLSID_RAGDOLL = class_id_of("RAGDOLL");
// The suffix _OLD exists only in the constant; the hashed name is "s_actor", in lower case.
// CLSID_NPC_OLD below likewise hashes plain "NPC".
inline constexpr u32 CLSID_ACTOR_OLD = class_id_of("s_actor");
inline constexpr u32 CLSID_PLAYER = class_id_of("PLAYER");
inline constexpr u32 CLSID_NPC_OLD = class_id_of("NPC");
inline constexpr u32 CLSID_HUMAN_NPC_FX = class_id_of("NPC_FX");
inline constexpr u32 CLSID_LIBRARIAN = class_id_of("LIBRARIAN");
inline constexpr u32 CLSID_ZIRUVER = class_id_of("ZIRUVER");
inline constexpr u32 CLSID_ZIRUVER_FEMALE = class_id_of("ZIRUVER_FEMALE");
inline constexpr u32 CLSID_AMEBA = class_id_of("AMEBA");
inline constexpr u32 CLSID_RAT = class_id_of("RAT");
inline constexpr u32 CLSID_KID = class_id_of("KID");
inline constexpr u32 CLSID_DARKCHILD = class_id_of("DARKCHILD");
inline constexpr u32 CLSID_WOMAN = class_id_of("WOMAN");
inline constexpr u32 CLSID_SIMPLE = class_id_of("SIMPLE");
inline constexpr u32 CLSID_DARK = class_id_of("DARK");
inline constexpr u32 CLSID_ANOMALY = class_id_of("ANOMALY");
inline constexpr u32 CLSID_HARPY = class_id_of("HARPY");
inline constexpr u32 CLSID_LURKER = class_id_of("LURKER");
inline constexpr u32 CLSID_WATCHMAN = class_id_of("WATCHMAN");
inline constexpr u32 CLSID_BIG_MOTHER = class_id_of("BIG_MOTHER");
inline constexpr u32 CLSID_ARAHIND = class_id_of("ARAHIND");
inline constexpr u32 CLSID_AQUA_MALE_BIG = class_id_of("AQUA_MALE_BIG");
inline constexpr u32 CLSID_AQUA_MALE_SMALL = class_id_of("AQUA_MALE_SMALL");
inline constexpr u32 CLSID_AQUA_FEMALE = class_id_of("AQUA_FEMALE");
inline constexpr u32 CLSID_GRIZLY = class_id_of("GRIZLY");
inline constexpr u32 CLSID_WOMAN_STRIP = class_id_of("WOMAN_STRIP");
inline constexpr u32 CLSID_MONSTER = class_id_of("MONSTER");
inline constexpr u32 CLSID_DUMMY_NPC = class_id_of("DUMMY_NPC");
inline constexpr u32 CLSID_SIMPLE_MONSTER = class_id_of("SIMPLE_MONSTER");
inline constexpr u32 CLSID_SIMPLE_NPC = class_id_of("SIMPLE_NPC");
inline constexpr u32 CLSID_HUMAN = class_id_of("HUMAN");
inline constexpr u32 CLSID_NOSACH = class_id_of("NOSACH");
inline constexpr u32 CLSID_WEAPON_AK74 = class_id_of("WEAPON_AK74");
// The literal ends in _TEST, whereas the constant says something else. Together with
// CLSID_WEAPON_AK_74 and CLSID_WEAPON_AK74 this makes three close spellings with three ids.
inline constexpr u32 CLSID_WEAPON_AK74_DEPRICATED = class_id_of("WEAPON_AK74_TEST");
