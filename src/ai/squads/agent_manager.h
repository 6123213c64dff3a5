#pragma once
// agent_manager: what every manager of a squad (brain_unit_group.h) has in
// common: the squad it serves, stored by construct and cleared by destroy.
// The squad makes its five managers through its squad brain's factories
// (memory, members, locations, corpses, explosives) and deletes them in
// that order.

class brain_unit_group;

class agent_manager {
public:
    agent_manager() = default;
    agent_manager(const agent_manager&) = delete;
    agent_manager& operator=(const agent_manager&) = delete;
    virtual ~agent_manager() = default;

    virtual agent_manager* construct(brain_unit_group* squad)
    {
        m_squad = squad;
        return this;
    }
    virtual void destroy() { m_squad = nullptr; }
    brain_unit_group* squad() const { return m_squad; }

protected:
    brain_unit_group* m_squad = nullptr;
};

// A new manager constructed for the squad (the squad brains' factories).
template <class manager>
manager* made_for(brain_unit_group* squad, manager* fresh)
{
    fresh->construct(squad);
    return fresh;
}
