#pragma once
// A model known by its name alone, a model that owns a skeleton instance,
// and a level without anything but its name: what the collision-mesh
// cache, the static forms and the shells' bone callbacks look up.

#include "animation/skeleton/cskeleton.h"
#include "core/strings/str_shared.h"
#include "game/hud/dialog_mode.h"
#include "uRender/models/model.h"
#include "vEdiroz/level/igame_level.h"

namespace physics_test {

class named_model final : public urender::model {
public:
    explicit named_model(const char* name) : m_name(name) {}
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }

private:
    str_shared m_name;
};

// A model whose control is a skeleton instance of its own.
class skeletal_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return &instance; }
    cskeleton instance;

private:
    str_shared m_name{"skeletal"};
};

inline gtl::intrusive_ptr<urender::model> model(const char* name)
{
    return gtl::intrusive_ptr<urender::model>(new named_model(name));
}

class quiet_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

class test_level final : public igame_level {
public:
    dialog_mode& dialog() override { return m_dialog; }

private:
    quiet_dialog m_dialog;
};

} // namespace physics_test
