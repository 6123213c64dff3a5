#include "objects/base/uobject_sound_owner.h"

#include "objects/base/uobject.h"

namespace {

class object_owners final : public usound::owner_interface {
public:
    gtl::weak_ptr<uobject> watch(uobject* object) override { return gtl::weak_ptr<uobject>(object); }
    bool world_xform(const gtl::weak_ptr<uobject>& object, _matrix& out) override
    {
        const uobject* alive = object.get();
        if (!alive)
            return false;
        alive->shoot_xform(out);
        return true;
    }
};

} // namespace

usound::owner_interface& uobject_sound_owners()
{
    static object_owners owners;
    return owners;
}
