// The demo server: the fake server web application with a sample data set.
#include <cstdio>

int main() {
    std::printf("demo-server\n");
    return 0;
}
