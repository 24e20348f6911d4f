// The page's text: the core's live text feed (runtime/text_feed.h) over the game's key reads,
// handed to the page's screen-reader region and text view as it grows, with what the game waits
// for (the page picks its on-screen keyboard by it). Program thread, but for the page's calls.
#pragma once

#include "base/platform.h"

#include <cstdint>
#include <string>

// Hooks the feed to the key queue; before the program's first read.
void browser_feed_start();
// A box opens, gets a key that answers nothing, or is answered.
void browser_feed_box(const std::string& caption, const std::string& text, BoxButtons buttons);
void browser_feed_box_refused(uint32_t code, BoxButtons buttons);
void browser_feed_box_answered();
// The end: the game's last words.
void browser_feed_end();
