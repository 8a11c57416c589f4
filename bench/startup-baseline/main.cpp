// The bare baseline of the start-up benchmark: the dravik program itself, all its objects and the
// libraries it loads, linked with its entry wrapped (--wrap=main) so that it returns at once. The
// gap between this start and the client's first drawn screen is what the client's start costs.
extern "C" int __wrap_main(int, char**) { return 0; }
