// The runtime executable. The command line arrives with the runtime driver;
// until then the program only says so.
#include <cstdio>

int main() {
    std::fprintf(stderr, "icebrand: the runtime driver is not built yet; run scripts/test\n");
    return 2;
}
