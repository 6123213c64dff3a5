#include "ai/tasks/script_selector_task.h"

void script_selector_task::commit_scr(ai::scripts id)
{
    m_current = id;
    for (const gtl::intrusive_ptr<ai_script>& script : table) {
        if (script && script->id == id) {
            set_script(script);
            return;
        }
    }
}
