// The three name tables of the AI scripts: part codes, preconditions and
// script ids are stored in saves and network states, so each table's entry
// v holds value v and the table's prefix, the counts are the formats', and
// the two tables with an end entry end with {null, 0}.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/scripts/ai_parts.h"
#include "ai/scripts/ai_preconds.h"
#include "ai/scripts/ai_scripts.h"

namespace {

// count leaves out the end entry, so entries[count] may be read only where end_entry is true. For
// the parts table that index, 190, would lie past the array.
struct table_case {
    const char* label;
    const ai::token* entries;
    u32 count;
    const char* prefix;
    bool end_entry;
};

TEST(ai_names, every_entry_holds_its_index_and_its_prefix)
{
    // The array sizes are checked when the test is compiled: 190 entries for 190 parts means no
    // end entry, while 138 for 137 and 252 for 251 leave exactly one place for it.
    static_assert(ai::part_count == 190 && ai::precond_count == 137 && ai::script_count == 251);
    static_assert(sizeof(ai::parts_names) / sizeof(ai::token) == 190, "no end entry");
    static_assert(sizeof(ai::precond_tokens) / sizeof(ai::token) == 138);
    static_assert(sizeof(ai::script_tokens) / sizeof(ai::token) == 252);
    const table_case tables[] = {
        {"parts", ai::parts_names, ai::part_count, "part_", false},
        {"preconditions", ai::precond_tokens, ai::precond_count, "precond_", true},
        {"scripts", ai::script_tokens, ai::script_count, "scr_", true},
    };
    for (const table_case& t : tables) {
        SCOPED_TRACE(t.label);
        for (u32 i = 0; i < t.count; ++i) {
            // This must stop the test on a null name, since strncmp and the comparisons below
            // would read through it.
            ASSERT_NE(t.entries[i].name, nullptr) << i;
            EXPECT_EQ(t.entries[i].value, i) << t.entries[i].name;
            EXPECT_EQ(std::strncmp(t.entries[i].name, t.prefix, std::strlen(t.prefix)), 0) << t.entries[i].name;
            // Comparing with the earlier entries alone meets each pair once. A repeated name would
            // make a lookup by name ambiguous.
            for (u32 j = 0; j < i; ++j)
                EXPECT_STRNE(t.entries[i].name, t.entries[j].name) << i << " and " << j;
        }
        if (t.end_entry) {
            EXPECT_EQ(t.entries[t.count].name, nullptr);
            EXPECT_EQ(t.entries[t.count].value, 0u);
        }
    }
}

TEST(ai_names, the_enumerations_carry_the_stored_numbers)
{
    // The test above compares a table with its own indexes, so it would still pass if a new entry
    // in the middle moved the enumeration and the table together. These fixed numbers catch that:
    // an entry inserted before part_set_scr would make it 80, and saves holding 79 would then mean
    // another part.
    const struct {
        u32 value;
        const ai::token* table;
        u32 expected;
        const char* name;
    } rows[] = {
        {ai::part_wait, ai::parts_names, 1, "part_wait"},
        {ai::part_set_scr, ai::parts_names, 79, "part_set_scr"},
        {ai::part_wait_pvs, ai::parts_names, 5, "part_wait_pvs"},
        {ai::part_combat_action, ai::parts_names, 189, "part_combat_action"},
        {ai::precond_see_player, ai::precond_tokens, 14, "precond_see_player"},
        {ai::precond_too_close_in_melee, ai::precond_tokens, 136, "precond_too_close_in_melee"},
        {ai::scr_none, ai::script_tokens, 0, "scr_none"},
        {ai::scr_idle_stand, ai::script_tokens, 1, "scr_idle_stand"},
        {ai::scr_chase_enemy, ai::script_tokens, 21, "scr_chase_enemy"},
        {ai::scr_aqua_female_sputum, ai::script_tokens, 116, "scr_aqua_female_sputum"},
        {ai::scr_ziruver_sleep_interrupt, ai::script_tokens, 236, "scr_ziruver_sleep_interrupt"},
        {ai::scr_watchman_idle, ai::script_tokens, 250, "scr_watchman_idle"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.value, r.expected) << r.name;
        // The name is looked up at the expected number, not at the enumerator's value, so the
        // table is checked on its own account.
        EXPECT_STREQ(r.table[r.expected].name, r.name);
    }
    static_assert(ai::part_count <= 256, "a task's network state carries the part code in 8 bits");
}

} // namespace
