// A speech in progress comes back from saves. The input is a whole archive
// (its own options byte first) holding a facial control's saved speech,
// read by a demo_body instance's control with the demo actor; the control
// then ticks and saves it again.
#include <cstdint>

#include "animation/face/fx_control.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "demo_skeleton.h"
#include "models/face_writer.h"
#include "fuzz_target.h"

namespace {

const gtl::intrusive_ptr<fx_value>& demo_actor()
{
    static const gtl::intrusive_ptr<fx_value> actor = [] {
        const vfx::bytes file = vfx::face_actor_bytes(vfx::demo_face_actor());
        gtl::intrusive_ptr<fx_value> made(new fx_value);
        check(made->load(file.data(), u32(file.size()), "demo_face", *demo_skeleton()));
        return made;
    }();
    return actor;
}

} // namespace

FUZZ_TARGET(face_speech)(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->skeleton = demo_skeleton();
    cskeleton instance;
    instance.model = model;
    instance.construct();
    fx_control fx(instance);
    check(fx.construct(demo_actor()) == 1);
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data, s32(size))));
        if (in)
            fx.load_active(*in, 30);
    }
    fx.update(1);
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    u_archive_ptr out = create_u_archive_stream(storage, 0);
    fx.save_active(*out);
    return 0;
}
