// The program's entry: the command line, the choice between a headless run
// and a window run, loading and checking the image, power-on, the run, and
// the battery saves at the end.
#pragma once

int runtime_main(int argc, char** argv);
