// instrument-sim: a simulated instrument on a pseudo-terminal.
#include <cstdio>
int main()
{
    std::fprintf(stderr, "instrument-sim: not built yet\n");
    return 1;
}
