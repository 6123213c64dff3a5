#pragma once
// Doubles around proxies and zones: world objects that record the script
// requests they receive, a sound action that applies itself to one object
// at a time, and a zone trigger that records what it hears. Every call
// goes to one journal, in order ("play a", "stop b", "enter a", ...).

#include <functional>
#include <string>
#include <vector>

#include "objects/entities/registry_fixture.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/iaction_play_sound.h"
#include "objects/vs/itrigger_zone.h"
#include "objects/vs/object_actions.h"
#include "objects/vs/vs_action.h"

namespace holder_test {

inline std::vector<std::string>& journal()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::string name_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found ? found->name().c_str() : "<dead>";
}

// A world object that records the sound and destroy requests it gets.
class target_kind : public registry_test::recorder {
public:
    void vs_play_sound(const vs::iaction_play_sound*, const serializable_callback&,
                       const serializable_callback&) override
    {
        journal().push_back("play " + name_of(object_ref(this)));
    }
    void vs_stop_sound(const vs::iaction_play_sound*) override
    {
        journal().push_back("stop " + name_of(object_ref(this)));
    }
    void vs_destroy(const vs::action_destroy*, const serializable_vs_callback&) override
    {
        journal().push_back("destroy " + name_of(object_ref(this)));
    }
};
using target = uobject_t<target_kind, 0, 25>;

// A new object of T named `name`, registered under `id`.
template <class T = target>
gtl::intrusive_ptr<T> registered(entities_core& registry, u16 id, const char* name)
{
    gtl::intrusive_ptr<T> made(new T);
    made->name(str_shared(name));
    EXPECT_TRUE(registry.e_register(made.get(), id));
    return made;
}

// A script sound action: applying it plays on the object, withdrawing it
// stops there.
class sound_action final : public vs::action, public vs::iaction_play_sound {
public:
    explicit sound_action(bool deactivatable = false) : vs::action(deactivatable) {}
    const vs::block* action_block() const override { return this; }
    void execute(const gtl::weak_ptr<uobject>& object) override
    {
        if (uobject* found = object.get())
            found->vs_play_sound(this, {}, {});
    }
    void execute_detach(const gtl::weak_ptr<uobject>& object) override
    {
        if (uobject* found = object.get())
            found->vs_stop_sound(this);
    }
};

// A script destroy action: applying it destroys the object as a script would.
class destroy_action final : public vs::action_destroy {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override
    {
        if (uobject* found = object.get())
            found->vs_destroy(this, {});
    }
};

// A zone trigger of a zone type; `on_enter_hook` runs inside on_enter.
class zone_listener final : public vs::itrigger_zone {
public:
    explicit zone_listener(const char* tag, u8 type = 0) : tag(tag), type(type) {}
    u8 zone_type() const override { return type; }
    void on_enter(const gtl::weak_ptr<uobject>& object) override
    {
        journal().push_back(tag + " enter " + name_of(object));
        if (on_enter_hook)
            on_enter_hook();
    }
    void on_leave(const gtl::weak_ptr<uobject>& object) override
    {
        journal().push_back(tag + " leave " + name_of(object));
    }

    std::string tag;
    u8 type;
    std::function<void()> on_enter_hook;
};

} // namespace holder_test
