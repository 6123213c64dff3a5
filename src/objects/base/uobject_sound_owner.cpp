#include "objects/base/uobject_sound_owner.h"

#include "objects/base/uobject.h"

namespace {

class object_owners final : public usound::owner_interface {
public:
    gtl::weak_ptr<uobject> watch(uobject* object) override { return gtl::weak_ptr<uobject>(object); }
    bool world_xform(const gtl::weak_ptr<uobject>& object, _matrix& out) override
    {
        // A counted reference: the sound thread keeps no object alive, and
        // a dying one (its last reference gone on another thread) is
        // skipped rather than read while its destructor runs.
        const auto alive = object.lock();
        if (!alive)
            return false;
        // Under the object's update lock, as any reader of another thread:
        // the loading frames follow the sounds while the loader's thread
        // unloads the objects they belong to (uobject.h).
        const gtl::intrusive_base::owner_lock hold(*alive);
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
