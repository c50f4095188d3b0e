// The QA command handlers as a fuzz target: what the driver needs to know.
#pragma once

// Requests a handler ran on.
extern unsigned long long fuzz_qa_handled;
