// A format string that is no literal and has no arguments: built with the
// programs' options, the compile must fail (-Werror=format-security).
#include <cstdio>

int main(int argc, char** argv)
{
    return argc > 1 ? std::printf(argv[1]) : 0;
}
