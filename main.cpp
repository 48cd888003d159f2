#include <cstdio>

int main() {
    std::puts("KORVEL: the text-mode application is being built; use korvel-convert for now.");
    return 0;
}
