#include "ai/tasks/script_selector_task.h"

#include "ai/scripts/ai_script_manager.h"

void script_selector_task::commit_scr(ai::scripts id)
{
    m_current = id;
    if (const ai_script* script = ai_script_manager::instance().scr_by_id(id))
        set_script(script);
}
