// Test programs that run the window under ThreadSanitizer slow its clock:
// INBETWEEN_SLOW_CLOCK=N makes every period the window paces last N times
// longer (SDL_GetPerformanceFrequency reads N times too high; SDL's own
// calls are unchanged), and INBETWEEN_PICTURE_MS=M makes each in-between
// picture take M more milliseconds. A frame under the sanitizer takes far
// longer than its period; only a slowed clock leaves the frame interval
// room for the late pictures that send the next frame to the emulation
// thread.
#pragma once

// Sleeps INBETWEEN_PICTURE_MS (0..10000) milliseconds.
void slow_clock_picture_delay();
