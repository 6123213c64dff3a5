/*
 * Stands in for the game environment and records two kinds of request, preset changes and
 * colour-cube changes, in the order they arrive, so that a test can compare what a block asked
 * for. Both lists grow until the test clears them. The other calls do nothing or answer from fixed
 * values, so no blend runs or ends here.
 */
#pragma once
// A game environment for the world actions' tests.

#include <string>
#include <vector>

#include "vEdiroz/game/environment.h"

namespace world_test {

// The environment's presets "dusk" and "dawn"; notes each preset change
// and each colour-cube change ("name ms").
class environment_double final : public ienvironment {
public:
    void load() override {}
    void unload() override {}
    void on_frame() override {}
    void on_serial() override {}
    bool desc_exist(const str_shared& name) const override
    {
        return name == str_shared("dusk") || name == str_shared("dawn");
    }
    // The completion callback is noted as given or not and is not called, so nothing that waits
    // for it goes on by itself.
    void set_desc(const str_shared& name, float seconds, bool immediate, const serializable_callback& done) override
    {
        changes.push_back({name.c_str(), seconds, immediate, !done.empty()});
    }
    void set_color_cube(const str_shared& name, u32 ms) override
    {
        cube_changes.push_back(std::string(name.c_str()) + " " + std::to_string(ms));
    }
    // Reports no blend and leaves the three references as the caller set them.
    bool color_cube_blend(str_shared&, str_shared&, u32&) const override { return false; }
    void clear_color_cube() override {}
    blend_state blend_status() const override { return {}; }
    bool stroke_lightning(const gtl::intrusive_ptr<urender::model>&, const coloranim*, const _matrix&,
                          float) override
    {
        return true;
    }
    bool stroke_lightning(const gtl::intrusive_ptr<urender::model>&, const coloranim*, float, float,
                          const gtl::weak_ptr<uobject>&, const gtl::weak_ptr<uobject>&) override
    {
        return true;
    }
    void load_dynamic(u_archive&) override {}
    void save_dynamic(u_archive&) const override {}
    void render_sun() override {}
    void render_lightning() override {}

    struct change {
        std::string name;
        float seconds;
        bool immediate, with_callback;
    };
    std::vector<change> changes;
    std::vector<std::string> cube_changes;
};

} // namespace world_test
