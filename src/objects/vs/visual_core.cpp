// The script graph's instantiation of the block-graph container
// (animation/visual/visual_core_impl.h) and the pin operations it asks of
// vs::block.

#include "objects/vs/vs_core.h"

#include "animation/visual/visual_core_impl.h"
#include "objects/vs/vs_block.h"

namespace {

// A graph and an output pin cannot be named in a save: their callbacks are
// plain, saved by code and never restored.
const bool s_call_targets_registered =
    serializable_calltarget_registry_instance().append(
        "core:try_link", serializable_callback::function_of<&visual::core<vs::block, int>::try_link>(),
        serializable_callback::kind_plain) &&
    serializable_calltarget_registry_instance().append(
        "pin_output:signal", serializable_callback::function_of<&vs::pin_output::signal>(),
        serializable_callback::kind_plain);

} // namespace

namespace vs {

bool link_pins(block& source, u32 output, block& target, u32 input)
{
    output_pins outputs;
    collect_outputs(source, outputs);
    input_pins inputs;
    collect_inputs(target, inputs);
    if (output >= outputs.size() || input >= inputs.size())
        return false;
    return outputs[output]->link(inputs[input]);
}

bool append_output_links(block& item, u32 index, const u_vector<block*>& blocks, u_vector<_vec4<s16>>& out)
{
    output_pins outputs;
    collect_outputs(item, outputs);
    for (u32 o = 0; o < outputs.size(); ++o) {
        const pin_output& output = *outputs[o];
        for (u32 k = 0; k < output.size(); ++k) {
            block* target = output[k]->object()->dcast_block();
            u32 target_index = 0;
            while (target_index < blocks.size() && blocks[target_index] != target)
                ++target_index;
            input_pins inputs;
            collect_inputs(*target, inputs);
            const u32 input = input_position(inputs, output[k]);
            if (!out.push_back(_vec4<s16>{s16(index), s16(o), s16(target_index), s16(input)}))
                return false;  // more than 65,535 links: the rest is not saved
        }
    }
    return true;
}

} // namespace vs

namespace visual {

template class core<vs::block, int>;

} // namespace visual
