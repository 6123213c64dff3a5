#pragma once
// A sound manager that binds every name to a definition of that name and
// journals every play with its parameters and its feedback, which the test
// finishes by hand; g_sound while it lives. The journal keeps the feedbacks
// (and what they hold) until the manager goes: for the HUD's tests, whose
// plays carry no game data. Tests run it on the thread that drives them.

#include <map>
#include <string>
#include <vector>

#include "sound/sound_manager.h"
#include "support/recording_sound.h"

namespace support {

class journal_sounds final : public support::recording_sound {
public:
    struct played {
        std::string name;
        usound::play_params params;
        usound::feedback_ref feedback;
    };

    journal_sounds() : m_previous(g_sound) { g_sound = this; }
    ~journal_sounds() override { g_sound = m_previous; }
    journal_sounds(const journal_sounds&) = delete;
    journal_sounds& operator=(const journal_sounds&) = delete;

    void create(usound::sound& sound, const str_shared& name) override
    {
        sound = usound::sound();
        gtl::intrusive_ptr<usound::handle_def>& def = m_defs[name.c_str()];
        if (!def) {
            def = new usound::handle_def;
            def->name = name;
        }
        sound.definition = def.get();
        sound.id = 1;
    }
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        sound.feedback = new usound::play_feedback(params);
        journal.push_back({sound.name().c_str(), params, sound.feedback});
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const played& p : journal)
            out.push_back(p.name);
        return out;
    }
    // Every sound played so far ends.
    void finish_all()
    {
        for (played& p : journal)
            p.feedback->finish();
    }

    std::vector<played> journal;

    // Every point lies outdoors (echoes play there) while set.
    bool pick_outdoor(const _vec3<float>&) const override { return outdoor; }
    bool outdoor = false;

private:
    usound::manager* m_previous;
    std::map<std::string, gtl::intrusive_ptr<usound::handle_def>> m_defs;
};

} // namespace support
