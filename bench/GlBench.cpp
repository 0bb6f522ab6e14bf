// Frames of 2,000 alpha-blended 64 x 64 sprites from one atlas at 1366 x 768 on Mesa's software
// rasteriser: the OpenGL driver (headless offscreen surface, sprite material, the quad batcher)
// against SDL's own OpenGL renderer drawing the same sprites on a hidden window of SDL's
// offscreen video driver. Each frame ends with glFinish, so both count the rasterising. Mesa's
// rasteriser runs on every core, so other work on the machine sways a run: the two sides run five
// times each in a shuffled order, and the comparison takes the median of each side.

#include "bench/SpriteScene.h"
#include "engine/core/Logger.h"
#include "engine/video/DriverCreators.h"

#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace bench;
using namespace tov;

namespace {

void BM_GLDriver(benchmark::State& state) {
    video::SVideoParams params;
    params.driverType = video::DRIVER_OPENGL;
    params.windowSize = core::CSize(kWidth, kHeight);
    params.colorBits = 32;
    video::IDriver* driver = video::createGLDriver(params, nullptr);
    if (!driver) {
        state.SkipWithError("no OpenGL driver");
        return;
    }
    video::IDeviceTexture* atlas = makeDriverAtlas(driver);
    const video::CMaterial material = makeSpriteMaterial(atlas);
    const std::vector<SVertex> vertices = makeSpriteVertices(makeSprites());
    for (auto _ : state) {
        drawDriverFrame(driver, material, vertices);
        glFinish();
    }
    recordFrameRate(state);
    atlas->release();
    driver->release();
}

void BM_SdlOpenGLRenderer(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // A renderer named by hint draws each copy at once unless batching is asked for.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // Bilinear, as the sprite material filters.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name) != "opengl") {
        state.SkipWithError(renderer ? "SDL gave another renderer than OpenGL" : SDL_GetError());
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
        return;
    }
    SDL_Texture* atlas = makeSdlAtlas(renderer);
    const std::vector<SSprite> sprites = makeSprites();
    for (auto _ : state) {
        drawSdlFrame(renderer, atlas, sprites);
        glFinish();
    }
    recordFrameRate(state);
    SDL_DestroyTexture(atlas);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

} // namespace

constexpr int kRuns = 5;
BENCHMARK(BM_GLDriver)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRuns);
BENCHMARK(BM_SdlOpenGLRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRuns);

int main(int argc, char** argv) {
    // Headless: SDL's OpenGL renderer needs a video driver with OpenGL, and the offscreen one has it.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("SDL video did not start: %s\n", SDL_GetError());
    }
    // The driver's start-up lines would interleave with the table.
    core::getLogger()->setThreshold(core::LOG_WARNING);
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string median = "/repeats:" + std::to_string(kRuns) + "/real_time_median";
    const auto ours = secondsPerFrame().find("BM_GLDriver" + median);
    const auto sdl = secondsPerFrame().find("BM_SdlOpenGLRenderer" + median);
    if (ours != secondsPerFrame().end() && sdl != secondsPerFrame().end()) {
        std::printf(
            "1366 x 768, %d blended %d x %d sprites, seed %u, llvmpipe, medians of %d runs: OpenGL driver "
            "%.1f fps, SDL OpenGL renderer %.1f fps, ratio %.2f\n",
            kSprites, kCell, kCell, kSeed, kRuns, 1.0 / ours->second, 1.0 / sdl->second,
            sdl->second / ours->second);
        // The line tools/bench gathers: our time over the peer's.
        std::printf(
            "COMPARE sprite frame through the OpenGL driver vs SDL OpenGL renderer, median of %d runs | "
            "%.1f fps | %.1f fps | %.2f\n",
            kRuns, 1.0 / ours->second, 1.0 / sdl->second, ours->second / sdl->second);
    }
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
