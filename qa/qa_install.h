// Hands the window the QA server's frame-loop entry points. Called once at
// start-up by the program's entry, before the window runs.
#pragma once

void qa_install_server();
