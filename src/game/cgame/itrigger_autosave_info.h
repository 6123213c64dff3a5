#pragma once
// The face of a script trigger that tells the main menu's scripts what the
// menu offers: continue from the last checkpoint, choose a chapter, or a new
// game. Such triggers add themselves to the level's list
// (igame_level::autosave_info_triggers) when linked; the game calls them
// through igame::notify_autosave_info. Main thread.

class itrigger_autosave_info {
public:
    // The game was started from the system's dashboard: first call after
    // start-up.
    virtual void on_start_from_dashboard() = 0;
    virtual void on_continue() = 0;
    virtual void on_chapters() = 0;
    virtual void on_newgame() = 0;

protected:
    ~itrigger_autosave_info() = default;
};
