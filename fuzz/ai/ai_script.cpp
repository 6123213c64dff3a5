// Arbitrary bytes as the AI script forms of a save (the archive's own
// options byte first, so both the plain and the tagged form are met): a
// task's playback position, then a whole script, read against an owner
// that lists three scripts of its own. The position names a built-in
// script, one of the owner's three or none; the whole script loads whole
// or, damaged (a part count past the list or the bytes, a set not of five
// words), leaves the script as it was. What loaded saves again and reads
// back the same.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_script_manager.h"
#include "archive_input.h"
#include "game/npc/simple.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace ai_script_fuzz {

class three_scripts : public simple {
public:
    void enum_scripts(u_vector<const ai_script*>& out) const override
    {
        for (const ai_script& each : own)
            (void)out.push_back(&each);
    }
    ai_script own[3];
};

three_scripts& owner()
{
    static const gtl::intrusive_ptr<uobject_t<three_scripts, 0, 25>> body(new uobject_t<three_scripts, 0, 25>);
    return *body;
}

bool known(const ai_script* script)
{
    const three_scripts& body = owner();
    return !script || script == &body.own[0] || script == &body.own[1] || script == &body.own[2] ||
           ai_script_manager::instance().id_by_scr(script) != ai_script_manager::no_id;
}

} // namespace ai_script_fuzz

FUZZ_TARGET(ai_script)(const uint8_t* data, size_t size)
{
    using namespace ai_script_fuzz;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    ai_script_player player;
    player.load_active(*input.archive, &owner());
    check(known(player.script));

    ai_script script(ai::scr_chase_enemy);
    script.parts.add(ai::part_wait, 100);
    const bool loaded = script.load_active(*input.archive, &owner());
    if (!loaded) {
        check(script._id == ai::scr_chase_enemy && script.parts.size() == 1);
        return 0;
    }
    for (u32 w = 0; w < 5; ++w)
        check(w < 4 || ((script._interrupts.words[w] | script._neg_interrupts.words[w]) >> 9) == 0);
    const std::vector<u8> saved = saved_bytes([&](u_archive& out) { script.save_active(out, &owner()); });
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
    u_archive_ptr again = create_u_archive_stream(reader);
    ai_script back;
    check(again && back.load_active(*again, &owner()));
    check(back._id == script._id && back.parts.size() == script.parts.size() && back._interrupts == script._interrupts &&
          back._neg_interrupts == script._neg_interrupts);
    return 0;
}
