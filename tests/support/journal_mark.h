#pragma once
// A script action for the tests that drive the engine: activated, it adds
// its "label" setting (stringz) to a journal, so that a test reads what the
// level's graphs did in order. Each test binary registers it under a block
// type of its own (vs_register_block) and writes its records with
// journal_mark_block.
//
//   support::line_journal s_journal;
//   using mark = support::journal_mark<s_journal>;
//   vs_register_block<mark>("test/mark", nullptr);
//   graph.link(trigger, 0, graph.add(support::journal_mark_block("test/mark", "enter")), 0);

#include <string>

#include "core/archive/u_archive.h"
#include "objects/vs/vs_base_action.h"
#include "level/script_writer.h"
#include "support/line_journal.h"

namespace support {

template <line_journal& Journal>
class journal_mark : public vs::simple_action {
public:
    void load_dynamic(u_archive& in, u16 version) override
    {
        simple_action::load_dynamic(in, version);
        label = in.r_str(0, "label");
    }
    void save_dynamic(u_archive& out) const override
    {
        simple_action::save_dynamic(out);
        out.w_str(0, "label", "stringz", label);
    }
    void do_activate() override { Journal.add(label.c_str()); }
    str_shared label;
};

inline vfx::script_block journal_mark_block(const char* type, const std::string& label)
{
    return {type, [label](u_archive& out) { out.w_str(0, "label", "stringz", str_shared(label.c_str())); }};
}

} // namespace support
