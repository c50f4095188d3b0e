// SIGINT and SIGTERM during a headless run ask it to stop after the frame
// in progress, so that its outputs (the WAV header, the hash and trace
// files, the battery saves) are finished as at a normal end. The handler
// resets itself: a second signal ends the process at once.
#pragma once

void stop_request_arm();
void stop_request_disarm();
// The signal that asked for the stop, or 0.
int stop_request_signal();
