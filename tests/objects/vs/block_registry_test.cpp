// The block registry: ids kept sorted as unsigned numbers, the first
// manager of an id kept, the 65,535 cap, blocks stamped with the id of the
// manager that made them, clones that keep their source's id and settings.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/vs/vs_core.h"
#include "objects/vs/vs_object_factory.h"

namespace {

using factory = visual::object_factory<vs::block>;

// Counts the blocks made of each test class, so a test can tell which class
// a manager made without run-time type information.
struct made_counts {
    int first = 0;
    int second = 0;
};
// Global because the blocks' constructors are called by the managers, which have no way to pass a
// counter. The fixture resets it before each test.
made_counts g_made;

struct first_block : vs::block {
    first_block() { ++g_made.first; }
    // Copies count as made too, so a clone raises the same counter. The setting is copied by hand
    // because a user-written copy constructor copies just what it names.
    first_block(const first_block& other) : vs::block(other), setting(other.setting) { ++g_made.first; }
    int setting = 7;
};

struct second_block : vs::block {
    second_block() { ++g_made.second; }
    second_block(const second_block& other) : vs::block(other) { ++g_made.second; }
};

using manager_ptr = std::unique_ptr<visual::object_manager_i<vs::block>>;

// T picks the class the manager makes, and clsid is the id it stamps on the blocks. A null path
// becomes an empty editor path.
template <class T>
manager_ptr manager_of(u32 clsid, const char* path = nullptr)
{
    return manager_ptr(new visual::object_manager<T, vs::block>(clsid, path ? str_shared(path) : str_shared()));
}

// A manager that counts its deletions.
struct counted_manager final : visual::object_manager_i<vs::block> {
    counted_manager(u32 clsid, int& deletions) : object_manager_i(clsid, str_shared()), deletions(deletions) {}
    ~counted_manager() override { ++deletions; }
    vs::block* object_instance() const override { return nullptr; }
    vs::block* clone_instance(const vs::block*) const override { return nullptr; }
    // A reference to the test's counter, which has to outlive the table because the table's
    // destructor deletes managers.
    int& deletions;
};

class block_registry : public ::testing::Test {
protected:
    void SetUp() override { g_made = {}; }
};

TEST_F(block_registry, ids_sort_as_unsigned_numbers_and_the_first_manager_stays)
{
    factory table;
    // Lookups in an empty table must answer null at both ends of the id range.
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.find(0xFFFFFFFFu), nullptr);

    // The ids lie on both sides of 0x80000000, where signed and unsigned order part: a signed
    // comparison would put 0x80000000 first instead of after 0x7FFFFFFF.
    const std::vector<u32> ids = {0x80000000u, 5, 0xFFFFFFFEu, 0, 0x7FFFFFFFu, 12};
    std::vector<const visual::object_manager_i<vs::block>*> managers;
    for (u32 id : ids) {
        manager_ptr manager = manager_of<first_block>(id);
        // The raw pointer is noted before the move, since the table takes the unique_ptr and
        // leaves the local one empty.
        managers.push_back(manager.get());
        EXPECT_TRUE(table.register_constructor(std::move(manager)));
    }
    // A second manager of a known id is refused (and deleted); the first stays.
    EXPECT_FALSE(table.register_constructor(manager_of<second_block>(12)));

    ASSERT_EQ(table.size(), ids.size());
    const std::vector<u32> sorted = {0, 5, 12, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu};
    for (u32 i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(table.ids()[i], sorted[i]);
    for (u32 i = 0; i < ids.size(); ++i)
        EXPECT_EQ(table.find(ids[i]), managers[i]);
    // These fall between stored ids or right beside them, and the last lies past the largest, so a
    // search that settled for a neighbour would be caught.
    for (u32 absent : {1u, 6u, 0x7FFFFFFEu, 0x80000001u, 0xFFFFFFFFu})
        EXPECT_EQ(table.find(absent), nullptr) << absent;

    // Making a block shows which manager holds id 12: the first class is counted and the second is
    // not. The block belongs to the caller.
    vs::block* made = table.find(12)->object_instance();
    EXPECT_EQ(g_made.first, 1);
    EXPECT_EQ(g_made.second, 0);
    delete made;
}

TEST_F(block_registry, the_table_owns_every_manager_it_is_given_and_deletes_each_once)
{
    // Three separate counters tell apart the manager kept, the one refused for a known id and the
    // one refused for lack of room.
    int kept = 0, refused = 0, full = 0;
    {
        factory table;
        EXPECT_TRUE(table.register_constructor(std::make_unique<counted_manager>(7, kept)));
        EXPECT_FALSE(table.register_constructor(std::make_unique<counted_manager>(7, refused)));
        EXPECT_EQ(refused, 1) << "a refused manager is deleted at once";
        EXPECT_EQ(kept, 0);
        // Starts at 100 to stay clear of 7 and 8. The manager of id 7 already fills one place, so
        // the loop adds 65,534 more.
        for (u32 id = 100; table.size() < 65535; ++id)
            ASSERT_TRUE(table.register_constructor(manager_of<second_block>(id)));
        // Id 8 is unknown to the table, so only the size can be the cause of this refusal.
        EXPECT_FALSE(table.register_constructor(std::make_unique<counted_manager>(8, full)));
        EXPECT_EQ(full, 1) << "so is one a full table refuses";
    }
    EXPECT_EQ(kept, 1) << "the table deletes what it keeps";
    EXPECT_EQ(refused, 1);
}

// Both managers make the same class, so the class alone cannot tell which type a block was
// registered as. The id on the block does, and it leads back to the right manager for cloning.
TEST_F(block_registry, a_class_under_two_ids_makes_and_clones_blocks_carrying_their_own_id)
{
    factory table;
    ASSERT_TRUE(table.register_constructor(manager_of<first_block>(100, "menu/play")));
    ASSERT_TRUE(table.register_constructor(manager_of<first_block>(200)));
    EXPECT_EQ(table.find(100)->editor_path(), str_shared("menu/play"));
    EXPECT_EQ(table.find(200)->editor_path(), str_shared());

    vs::block* under_first = table.find(100)->object_instance();
    vs::block* under_second = table.find(200)->object_instance();
    EXPECT_EQ(under_first->block_clsid(), 100u);
    EXPECT_EQ(under_second->block_clsid(), 200u);
    EXPECT_EQ(g_made.first, 2);

    // The cast is valid because manager 200 makes first_block. 42 differs from the default 7, so a
    // clone built afresh instead of copied would be noticed.
    static_cast<first_block*>(under_second)->setting = 42;
    vs::block* copy = table.find(under_second->block_clsid())->clone_instance(under_second);
    EXPECT_EQ(g_made.first, 3);
    // The clone must carry 200, not 100: a later lookup by its id has to find the manager it came
    // from.
    EXPECT_EQ(copy->block_clsid(), 200u);
    EXPECT_EQ(static_cast<first_block*>(copy)->setting, 42);
    delete copy;
    delete under_second;
    delete under_first;
}

TEST_F(block_registry, the_table_holds_at_most_65535_types_and_destroy_empties_it)
{
    factory table;
    table.reserve(65535);
    // Doubling the ids leaves the odd ones free. The extra id 1 is therefore refused for want of
    // room and not as a duplicate, and the last id stored is 131068.
    for (u32 id = 0; id < 65535; ++id)
        ASSERT_TRUE(table.register_constructor(manager_of<second_block>(id * 2)));
    EXPECT_FALSE(table.register_constructor(manager_of<second_block>(1)));
    EXPECT_EQ(table.size(), 65535u);
    EXPECT_EQ(table.find(1), nullptr);
    EXPECT_NE(table.find(2 * 65534), nullptr);

    table.destroy();
    EXPECT_EQ(table.size(), 0u);
    // Checks the capacity as well as the size: destroying gives the memory back instead of just
    // clearing the list.
    EXPECT_EQ(table.ids().capacity(), 0u);
    EXPECT_EQ(table.find(0), nullptr);
}

TEST_F(block_registry, registration_by_name_finds_the_type_name_again_from_the_id)
{
    // This registry is shared by the whole process. It is emptied first so that the size of 2
    // below counts just this test's types, and again at the end.
    vs_object_factory_destroy();
    vs_register_block<second_block>("tests/registry name", nullptr);
    vs_register_block<first_block>("tests/Registry Name", "tests/menu[Z]");

    const u32 lower = u_identifier("tests/registry name").value();
    const u32 upper = u_identifier("tests/Registry Name").value();
    // The two names differ in case alone and must still give different ids, or the second
    // registration would be refused as a duplicate.
    ASSERT_NE(lower, upper);
    EXPECT_EQ(vs_object_factory().size(), 2u);
    EXPECT_EQ(vs_object_factory().find(lower)->editor_path(), str_shared());
    EXPECT_EQ(vs_object_factory().find(upper)->editor_path(), str_shared("tests/menu[Z]"));
    // The editor path is no type id.
    EXPECT_EQ(vs_object_factory().find(u_identifier("tests/menu[Z]").value()), nullptr);
    // Finding the name from the bare id works because registering the block also recorded its type
    // name.
    EXPECT_STREQ(u_identifier_typed<2>(upper).name().c_str(), "tests/Registry Name");

    vs::block* made = vs_object_factory().find(lower)->object_instance();
    EXPECT_EQ(g_made.second, 1);
    EXPECT_EQ(made->block_clsid(), lower);
    delete made;
    vs_object_factory_destroy();
    EXPECT_EQ(vs_object_factory().size(), 0u);
}

} // namespace
