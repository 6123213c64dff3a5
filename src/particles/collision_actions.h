#pragma once
// The editing forms of the two actions that steer particles around or off
// a surface: avoid (type 0) and bounce (type 1). Each owns one domain, read
// from its record's section "domain" with vectors as "vec3f"; any of the
// eleven kinds loads. The running record is followed in the packed list by
// the domain's record, whose distance from the list's start it keeps.
//
// A "domain_type" of no kind leaves the action without a domain: it is not
// whole and the list leaves it out. When the domain's section lies in
// place in the record (the particles file's form) its end cannot be found
// without its kind, so the record is then failed like one cut short.
//
// Threads: the loading thread, like every editing object.

#include "particles/ep_action.h"
#include "particles/ep_domain.h"

namespace upapi {

// The running records' heads; the domain's record follows each.
struct PAAvoid {
    PActionBase header;
    u16 domain;
    float look_ahead;
    float magnitude;
    float epsilon;
};
static_assert(sizeof(PAAvoid) == 20);

struct PABounce {
    PActionBase header;
    u16 domain;
    float friction;
    float resilience;
    float friction_var;
    // At most 1 - resilience, so that the two never pass 1.
    float resilience_var;
    float cutoff_root;
};
static_assert(sizeof(PABounce) == 28);

// What avoid and bounce share: the owned domain and the authoring flag.
class epa_surface : public ep_action {
public:
    using ep_action::ep_action;
    ~epa_surface() override { delete domain; }

    u32 mem_usage() const override { return own_size() + (domain ? domain->mem_usage() : 0); }
    u32 last_domain_at() const override { return own_size(); }
    bool valid() override { return domain && domain->valid(); }

    ep_domain* domain = nullptr;
    bool dbg_draw = false;

protected:
    virtual u32 own_size() const = 0;
    // Reads the section "domain" and "dbg_draw" after the kind's own keys.
    void load_domain_part(u_archive& in);
    void save_domain_part(u_archive& out) const;
    // Appends the domain's record behind the action's and answers its
    // distance from `start`.
    u16 build_domain(void* start, void*& cursor) const;
};

class epa_avoid final : public epa_surface {
public:
    epa_avoid() : epa_surface(at_avoid) {}

    void build(void* start, void*& cursor) const override;
    void load(u_archive& in) override;
    void save(u_archive& out) const override;
    // A sphere of the defaults.
    void e_init_domains() override;

    float magnitude = 1;
    float epsilon = 0.1f;
    float look_ahead = 1;

private:
    u32 own_size() const override { return sizeof(PAAvoid); }
};

class epa_bounce final : public epa_surface {
public:
    epa_bounce() : epa_surface(at_bounce) {}

    void build(void* start, void*& cursor) const override;
    void load(u_archive& in) override;
    void save(u_archive& out) const override;
    // A plane of the defaults.
    void e_init_domains() override;

    float friction = 0.1f;
    float resilience = 0.5f;
    float friction_var = 0;
    float resilience_var = 0;
    float cutoff = 1;

private:
    u32 own_size() const override { return sizeof(PABounce); }
};

} // namespace upapi
