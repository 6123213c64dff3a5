// The shared block table, on a private table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/fs/compression.h"
#include "core/memory/u_memory.h"
#include "core/strings/str_shared.h"

namespace {

struct bone {
    float m[12];  // 48 bytes, as a skin's bone table holds them
};

class blocks : public ::testing::Test {
protected:
    std::unique_ptr<smem_container> table = std::make_unique<smem_container>();
    bone bones[3] = {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}};
    u32 key = compression::crc32(bones, sizeof bones);
};

} // namespace

TEST_F(blocks, equal_keys_and_sizes_share_one_copy)
{
    smem_node* a = table->dock(key, sizeof(bone), 3, bones, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size, sizeof bones);
    EXPECT_EQ(a->key, key);
    EXPECT_EQ(std::memcmp(a->data(), bones, sizeof bones), 0);
    EXPECT_NE(a->data(), static_cast<void*>(bones));
    EXPECT_EQ(reinterpret_cast<size_t>(a->data()) % 16, 0u);
    EXPECT_EQ(a->count, 1) << "held for the caller";

    smem_node* b = table->dock(key, sizeof(bone), 3, bones, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->count, 2);
    EXPECT_EQ(table->block_count(), 1u);

    smem_node* shorter = table->dock(key, sizeof(bone), 2, bones, nullptr);
    EXPECT_NE(shorter, a) << "same key, other size: another block";
    EXPECT_EQ(table->block_count(), 2u);
}

TEST_F(blocks, clean_frees_only_released_blocks)
{
    smem_node* held = table->dock(key, sizeof(bone), 3, bones, nullptr);
    smem_node* released = table->dock(key + 1, sizeof(bone), 1, bones, nullptr);
    released->release();
    table->clean();
    EXPECT_EQ(table->block_count(), 1u);
    EXPECT_EQ(std::memcmp(held->data(), bones, sizeof bones), 0);
    held->release();
    table->clean();
    EXPECT_EQ(table->block_count(), 0u);
}

TEST_F(blocks, sizes_beyond_32_bits_are_refused)
{
    EXPECT_EQ(table->dock(key, 0x10000, 0x10000, bones, nullptr), nullptr);
    EXPECT_EQ(table->dock(key, 0xFFFFFFFFu, 1, bones, nullptr), nullptr);
    EXPECT_EQ(table->block_count(), 0u);
    smem_node* empty = table->dock(key, 48, 0, nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0u);
}

TEST(smem_container, the_global_table_exists_after_memory)
{
    memory();
    ASSERT_NE(g_shared_memory_container, nullptr);
    g_shared_memory_container->integrity();
}
