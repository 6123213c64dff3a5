#pragma once
// The credits roll shown over an outro video: started and stopped with the
// video, drawn each video frame. The main-menu manager owns the one roll.
//
// Render thread (the video thread while a video plays).

class credits {
public:
    void activate() { m_active = true; }
    void deactivate() { m_active = false; }
    // Draws the roll while it is active; `over_video` when a video plays
    // under it.
    void draw(bool over_video) { (void)over_video; }
    bool active() const { return m_active; }

private:
    bool m_active = false;
};
