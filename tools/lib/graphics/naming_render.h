#pragma once
// A renderer stand-in for tools, fuzz targets and tests that load objects
// without a device: every model asked for is made, without a skeleton,
// under the name asked for, so that what an object was given shows by name.

#include "uRender/front/server.h"

namespace vfx {

class named_model final : public urender::model {
public:
    explicit named_model(const str_shared& name) : m_name(name) {}
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }

private:
    str_shared m_name;
};

class naming_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>&,
                                                    u32) override
    {
        return new named_model(name);
    }
};

} // namespace vfx
