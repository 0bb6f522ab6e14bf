// The game's program. Until the game controller exists it starts nothing and reports so.
#include "engine/platform/DriverRegistry.h"

#include <cstdio>

int main() {
    // The back-ends enter their creators before anything creates the device.
    tov::registerBuiltInDrivers(tov::getDriverRegistry());
    std::puts("INF: TOV Game Engine version 0.9.5: the game is not built yet.\r");
    return 0;
}
