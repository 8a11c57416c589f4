// The dravik executable: the client in a window, or headless under a script.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::printf("dravik\n");
    return 0;
}
