/*
 * Checks that an identifier is the CRC-32 of its name, whether made from a C string or an interned
 * handle, and that a typed one finds the name again only under the type it was docked with.
 */
#include <gtest/gtest.h>

#include "core/strings/str_shared.h"
#include "core/strings/u_identifier.h"

TEST(u_identifier, values_are_crc32_of_the_name)
{
    // Null gives all ones and is invalid, while the empty text's 0 is a valid value.
    struct {
        const char* name;
        u32 value;
    } cases[] = {
        {nullptr, 0xFFFFFFFFu},
        {"", 0u},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(u_identifier(c.name).value(), c.value) << (c.name ? c.name : "(null)");
        EXPECT_EQ(u_identifier_typed<4>(c.name).value(), c.value) << "the type never changes the value";
    }
    EXPECT_FALSE(u_identifier(nullptr).valid());
    EXPECT_TRUE(u_identifier("").valid());
    EXPECT_FALSE(u_identifier().valid());
}

TEST(u_identifier, interned_names_give_the_same_identifier)
{
    EXPECT_EQ(u_identifier(str_shared("npc_soldier")), u_identifier("npc_soldier"));
    EXPECT_EQ(u_identifier(str_shared("")), u_identifier(""));
    // The null handle reads as "" yet counts as null, not as the empty text.
    EXPECT_EQ(u_identifier(str_shared::empty), u_identifier(nullptr));
}

TEST(u_identifier, typed_identifiers_find_names_docked_with_their_type)
{
    str_shared held("cl_monster_typed", 1);
    u_identifier_typed<1> id("cl_monster_typed");
    EXPECT_EQ(id.name(), held);
    EXPECT_EQ(u_identifier_typed<2>("cl_monster_typed").name(), str_shared::empty);
    EXPECT_EQ(u_identifier_typed<1>("never interned anywhere").name(), str_shared::empty);
}
