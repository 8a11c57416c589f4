// The bare baseline of the start-up benchmark: a program linked with exactly the libraries of the
// client (the client's own code included, with its static set-up) that does nothing. The gap
// between its start and the client's first drawn screen is what the client's start costs.
int main() { return 0; }
