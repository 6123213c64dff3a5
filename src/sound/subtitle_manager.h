#pragma once
// The subtitles of speech: made at start-up, gone at shut-down, their texts
// taken again from the string table after a language change.
//
// Main thread; the video thread clears them after each video.

namespace subtitle_manager {

void create();
void destroy();
// Takes the shown texts again from the current string table.
void retranslate();
// Drops the subtitles shown and queued (a map ends).
void clear();
// The hint line and the shown subtitles go (after a video).
void clear_hint();
void clear_subtitles();
// The key as the subtitles' "press to skip" reads it: the controller's A and
// B swapped while the input manager swaps circle and cross.
int adapt_key(int key);

} // namespace subtitle_manager
