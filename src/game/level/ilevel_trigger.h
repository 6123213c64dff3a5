#pragma once
// The face of a script trigger that waits for a level-wide event (the level
// starts, a saved game was loaded, the next level comes, a video starts or
// stops, any input, the difficulty changed, navigation). Such triggers add
// themselves to one of the level's listener lists when they are created or
// linked and remove themselves when unlinked or destroyed; the level only
// calls signal(), on the thread that raises the event.

class ilevel_trigger {
public:
    // Fires the trigger's outputs. The trigger may remove itself from the
    // level's list meanwhile.
    virtual void signal() = 0;

protected:
    ~ilevel_trigger() = default;
};
