// Saveable callbacks: kinds, calls, the registry and the saved form.

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "core/fs/compression.h"
#include "vEdiroz/game/callback_targets_fake.h"

using namespace archive_test;
using namespace callback_test;

namespace {

// Bound through its base method in the tests, so the line logged tells whether the call reached
// the override.
struct base_action {
    virtual ~base_action() = default;
    virtual void on_end() { calls().push_back("base_action:on_end"); }
};

struct derived_action : base_action {
    void on_end() override { calls().push_back("derived_action:on_end"); }
};

// The checksum covers the characters of the name without the terminating zero. Tests use it to
// work out the expected code without asking the registry.
u32 code_of(const char* name)
{
    return compression::crc32(name, strlen(name));
}

bytes save(const serializable_callback& callback, u8 options = 0x10)
{
    return write_archive(options, [&](u_archive& out) { serializable_callback::serialize(out, "cb", &callback); });
}

// The fields of a saved callback, without the archive's options byte.
bytes fields_of(const bytes& saved)
{
    // The first byte is the options byte written ahead of the fields; load puts its own in front
    // again.
    return bytes(saved.begin() + 1, saved.end());
}

// Loads the callback's fields followed by the marker 0xC0DE, checking that
// they were consumed exactly.
serializable_callback load(const bytes& fields)
{
    const bytes followed = image().u8v(0x10).append(fields).u32v(0xC0DE);
    reading in(followed);
    serializable_callback callback;
    serializable_callback::deserialize(*in, "cb", &callback);
    // The marker sits right behind the callback. Had deserialize read a byte too few or too many,
    // this value would come out wrong, so calls to load also check the length consumed, even when
    // the callback comes back empty.
    EXPECT_EQ(in->r_u32(0, "marker"), 0xC0DEu);
    return callback;
}

} // namespace

TEST(serializable_callback, kind_follows_the_marks)
{
    toy object("a", 1);
    struct row {
        u64 marks;
        serializable_callback_type kind;
    };
    // The kind is the marks read as a small bit set: block 1, object 2 and temporary 4, so block
    // with object gives 3 and all of them give 7. A callback is plain when no bit is set.
    const row rows[] = {
        {0, 0},
        {serializable_callback::mark_block, 1},
        {serializable_callback::mark_object, 2},
        {serializable_callback::mark_block | serializable_callback::mark_object, 3},
        {serializable_callback::mark_temporary, 4},
        {serializable_callback::marks, 7},
    };
    for (const row& each : rows) {
        const serializable_callback callback = serializable_callback::bind<&toy::on_timer>(&object, each.marks);
        EXPECT_EQ(callback.kind(), each.kind);
        EXPECT_EQ(callback.plain(), each.kind == 0);
        EXPECT_EQ(callback.target(), &object);
    }
    EXPECT_TRUE(serializable_callback().empty());
    EXPECT_TRUE(serializable_callback().plain());
}

TEST(serializable_callback, calls_the_method_on_the_target)
{
    // The call log is shared between tests, so it is emptied before anything is counted.
    calls().clear();
    toy object("a", 1);
    derived_action action;
    serializable_callback::bind<&toy::on_other>(&object, 0)();
    // A virtual method dispatches on the target's own class.
    serializable_callback::bind<&base_action::on_end>(&action, serializable_callback::mark_block)();
    EXPECT_EQ(calls(), (std::vector<std::string>{"a:on_other", "derived_action:on_end"}));
}

// A named call hands its name to a method that takes one; a plain call
// hands it none, also when it runs inside a named one; methods without a
// name ignore it.
struct named_action {
    void on_request(const str_shared& name) { calls().push_back("heard '" + std::string(name.c_str()) + "'"); }
    // Reads the name of the call it runs in, then makes a plain call from inside. That inner call
    // must hear no name instead of inheriting the outer one.
    void nested_plain()
    {
        on_request(implement::callback_name());
        serializable_callback::bind<&named_action::on_request>(this, 0)();
    }
};

TEST(serializable_callback, a_named_call_names_what_it_answers)
{
    calls().clear();
    named_action action;
    toy object("a", 1);
    const serializable_callback heard = serializable_callback::bind<&named_action::on_request>(&action, 0);
    heard(str_shared("walk"));
    heard();
    // Logs two lines: "run" from the outer call and an empty name from the plain call nested in
    // it.
    serializable_callback::bind<&named_action::nested_plain>(&action, 0)(str_shared("run"));
    serializable_callback::bind<&toy::on_other>(&object, 0)(str_shared("idle"));
    heard(str_shared("stop"));
    EXPECT_EQ(calls(), (std::vector<std::string>{"heard 'walk'", "heard ''", "heard 'run'", "heard ''", "a:on_other",
                                                 "heard 'stop'"}));
    EXPECT_EQ(implement::callback_name().size(), 0u) << "no name outlives its call";
}

TEST(serializable_callback, equality_needs_target_marks_and_function)
{
    toy a("a", 1);
    toy b("b", 2);
    const serializable_callback timer = a.timer();
    // From here on, the comparisons change one part at a time: first the target, then the
    // function, then the marks. The timer is object-marked, so marks of 0 make it a different
    // callback.
    EXPECT_EQ(timer, a.timer());
    EXPECT_FALSE(timer == b.timer());
    EXPECT_FALSE(timer == serializable_callback::bind<&toy::on_other>(&a, serializable_callback::mark_object));
    EXPECT_FALSE(timer == serializable_callback::bind<&toy::on_timer>(&a, 0));
}

TEST(callback_registry, codes_are_the_crc_of_the_first_registered_name)
{
    // The lookups below depend on this: a method without registration has no_code, and an unknown
    // code gives a null function.
    register_targets();
    const callback_registry& registry = serializable_calltarget_registry_instance();
    const auto timer = serializable_callback::function_of<&toy::on_timer>();
    EXPECT_EQ(registry.code(timer), code_of("toy:on_timer"));
    EXPECT_EQ(registry.function(code_of("toy:on_timer")), timer);
    EXPECT_EQ(registry.code(serializable_callback::function_of<&unregistered::on_gone>()), callback_registry::no_code);
    EXPECT_EQ(registry.function(code_of("nobody:nothing")), nullptr);
}

TEST(serializable_callback, saved_forms)
{
    world targets;
    toy object("crate", 0x0102);
    toy effect("spark", 9);
    // A dynamic object is saved like an empty callback, as a lone type byte 0.
    effect.dynamic = true;
    block item(5);
    const u32 timer_code = code_of("toy:on_timer");
    struct row {
        const char* what;
        serializable_callback callback;
        bytes saved;
    };
    // The expected bytes start with the options byte. An object has type 2, a valid byte, its
    // name, a u16 id and the u32 method code; a block has type 1, a u16, a name, two more u16 and
    // the code. Empty and plain callbacks are type 0 alone, and block with object is type 3 alone.
    // A temporary callback writes not even a type, so whoever saves a list must leave it out of
    // the count. The cast in the last row is never called through; it just supplies an address.
    const row rows[] = {
        {"empty", serializable_callback(), image().u8v(0x10).u8v(0)},
        {"plain", serializable_callback::bind<&toy::on_timer>(&object, 0), image().u8v(0x10).u8v(0)},
        {"temporary writes nothing",
         serializable_callback::bind<&toy::on_timer>(&object, serializable_callback::mark_temporary |
                                                                    serializable_callback::mark_object),
         image().u8v(0x10)},
        {"unrestored block",
         serializable_callback::bind<&block::on_end>(&item, serializable_callback::mark_block |
                                                                  serializable_callback::mark_object),
         image().u8v(0x10).u8v(3)},
        {"object", object.timer(),
         image().u8v(0x10).u8v(2).u8v(1).text("crate").u16v(0x0102).u32v(timer_code)},
        {"dynamic object", effect.timer(), image().u8v(0x10).u8v(0)},
        {"block", item.end(),
         image().u8v(0x10).u8v(1).u16v(7).text("main").u16v(0).u16v(5).u32v(code_of("block:on_end"))},
        {"unregistered method",
         serializable_callback::bind<&unregistered::on_gone>(reinterpret_cast<unregistered*>(&object),
                                                             serializable_callback::mark_object),
         image().u8v(0x10).u8v(2).u8v(1).text("crate").u16v(0x0102).u32v(callback_registry::no_code)},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(save(each.callback), each.saved);
    }
}

TEST(serializable_callback, loads_back_what_it_saved)
{
    world targets;
    toy object("crate", 3);
    block item(5);
    // Loading finds a target by its saved identity, so both must be in the world before
    // deserialize runs.
    targets.add(&object);
    targets.add(&item);
    for (u8 options : {0x10, 0x11, 0x34, 0x35}) {
        SCOPED_TRACE(int(options));
        for (const serializable_callback& callback : {object.timer(), item.end()}) {
            const bytes saved = save(callback, options);
            reading in(saved);
            serializable_callback loaded;
            serializable_callback::deserialize(*in, "cb", &loaded);
            EXPECT_FALSE(in->failed());
            // Equality covers target, marks and method, so the marks must have been restored as
            // well.
            EXPECT_EQ(loaded, callback);
        }
    }
}

TEST(serializable_callback, unresolvable_callbacks_load_empty)
{
    world targets;
    toy object("crate", 3);
    block item(5);
    // These saves happen before any target is added: writing takes the identity from the target
    // itself, while reading needs the world.
    const bytes saved_object = save(object.timer());
    const bytes saved_block = save(item.end());
    const bytes saved_unregistered = save(serializable_callback::bind<&unregistered::on_gone>(
        reinterpret_cast<unregistered*>(&object), serializable_callback::mark_object));
    // The crate is added but the block is not, so the block fails for want of a target, and the
    // unregistered method fails although its target is there.
    targets.add(&object);
    // The archive position after the callback is the same whether or not
    // the target was found.
    EXPECT_TRUE(load(fields_of(saved_block)).empty());
    EXPECT_TRUE(load(fields_of(saved_unregistered)).empty());
    targets.clear();
    EXPECT_TRUE(load(fields_of(saved_object)).empty());
    // "valid" 0.
    EXPECT_TRUE(load(image().u8v(2).u8v(0).text("crate").u16v(3).u32v(code_of("toy:on_timer"))).empty());
}

TEST(serializable_callback, a_code_restores_only_onto_the_kind_of_target_it_was_registered_for)
{
    world targets;
    toy object("crate", 3);
    block item(5);
    // With both targets present, a refusal below can come only from the method's kind. Restoring a
    // block's method onto a toy would call it on an object of another class.
    targets.add(&object);
    targets.add(&item);
    // A block's method named for a world object, an object's for a block.
    EXPECT_TRUE(load(image().u8v(2).u8v(1).text("crate").u16v(3).u32v(code_of("block:on_end"))).empty());
    EXPECT_TRUE(load(image().u8v(1).u16v(7).text("main").u16v(0).u16v(5).u32v(code_of("toy:on_timer"))).empty());
    const callback_registry& registry = serializable_calltarget_registry_instance();
    const serializable_callback::function_type timer = serializable_callback::function_of<&toy::on_timer>();
    EXPECT_TRUE(registry.valid(timer, serializable_callback::kind_object));
    EXPECT_FALSE(registry.valid(timer, serializable_callback::kind_block));
}

TEST(serializable_callback, loads_empty_without_targets_or_with_damage)
{
    toy object("crate", 3);
    bytes saved;
    {
        // The world lasts just for the save, so the first load below runs with none installed.
        world targets;
        targets.add(&object);
        saved = save(object.timer());
    }
    const bytes fields = fields_of(saved);
    // No object model installed: the fields are still read.
    EXPECT_TRUE(load(fields).empty());

    world targets;
    targets.add(&object);
    // The same bytes restore once the world is back, so the empty result before came from the
    // missing world and not from the data.
    EXPECT_EQ(load(fields), object.timer());
    // Unknown types read nothing more.
    EXPECT_TRUE(load(image().u8v(0)).empty());
    // For types 0, 3 and 200 the type byte is the whole record; load finds its marker directly
    // behind it.
    EXPECT_TRUE(load(image().u8v(3)).empty());
    EXPECT_TRUE(load(image().u8v(200)).empty());
    // Cut short inside the callback.
    log_capture log;
    // Drops the last two of the four bytes of the method code.
    const bytes cut(saved.begin(), saved.end() - 2);
    // Reads the cut bytes directly. The load helper appends a marker, and the code's missing bytes
    // would then be filled from it without any failure.
    reading in(cut);
    serializable_callback loaded;
    serializable_callback::deserialize(*in, "cb", &loaded);
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(loaded.empty());
}
