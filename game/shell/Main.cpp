// The game's program. Until the game controller exists it starts nothing and reports so.
#include <cstdio>

int main() {
    std::puts("INF: TOV Game Engine version 0.9.5: the game is not built yet.\r");
    return 0;
}
