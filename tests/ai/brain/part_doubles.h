#pragma once
// The script part tests' doubles: a task that records what the brain told
// it of its parts, and a part made of a code and its first two values.

#include <string>

#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"

namespace part_doubles {

// Reports what the brain told it.
class recording_task final : public base_task {
public:
    int can_be_active(int, int) const override { return 0; }
    void update(u32) override {}
    const char* debug_info() const override { return "recording"; }
    void on_part_completed(base_task&, bool) override { ++completed; }
    void on_part_failed(base_task&, const char* why) override { reason = why; }
    int completed = 0;
    std::string reason;
};

inline ai_script_part part_of(ai::parts code, const uskeleton::variant_t<6u>& a = {},
                              const uskeleton::variant_t<6u>& b = {})
{
    ai_script_part part;
    part.code = code;
    part._data_0 = a;
    part._data_1 = b;
    return part;
}

} // namespace part_doubles
