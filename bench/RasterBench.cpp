// Frames of 2,000 alpha-blended 64 x 64 sprites from one atlas at 1366 x 768: the stand-in
// device (the driver's 2D projection, sprite states, batched indexed quads, present into an SDL
// surface) with one worker on one core, four on four and one per core on every core the program
// may use, the same sprites through the quad batcher and the Direct3D 9 driver, and SDL's own
// software renderer, which draws on one thread, drawing them into an SDL surface on one core.

#include "bench/SpriteScene.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/platform/host/d3d/D3DPresenter.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/backends/D3D9Driver.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace tov::host::d3d;

namespace {

using namespace bench;

// Arguments: raster workers and the cores they run on (0: every core, a worker each).
void BM_StandInDevice(benchmark::State& state) {
    const CCpuPin pin(int(state.range(1)));
    SAdapterProfile profile = getDefaultAdapterProfile();
    profile.rasterThreads = state.range(0) == 0 ? uint32_t(pin.cores()) : uint32_t(state.range(0));
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    IPresenter* presenter = new CSdlSurfacePresenter(screen);
    IDirect3D9* d3d = createDirect3D9(profile, presenter);
    SPresentParameters params;
    params.backBufferWidth = kWidth;
    params.backBufferHeight = kHeight;
    params.backBufferFormat = D3DFMT_X8R8G8B8;
    params.backBufferCount = 1;
    params.windowed = true;
    params.swapEffect = D3DSWAPEFFECT_DISCARD;
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = D3DFMT_D24X8;
    params.presentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    d3d->createDevice(0, D3DDEVTYPE_HAL, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device);

    IDirect3DTexture9* atlas = nullptr;
    device->createTexture(kAtlas, kAtlas, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &atlas, nullptr);
    const std::vector<uint32_t> texels = makeAtlas();
    SLockedRect locked;
    atlas->lockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < kAtlas; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch),
                    &texels[size_t(y) * kAtlas], kAtlas * 4);
    }
    atlas->unlockRect(0);

    // The driver's 2D states: its projection, the sprite material's stages and blending.
    SMatrix projection;
    projection.m[0][0] = 2.0f / kWidth;
    projection.m[1][1] = -2.0f / kHeight;
    projection.m[2][2] = 1.0f / 20000.0f;
    projection.m[3][0] = -1.0f - 1.0f / kWidth;
    projection.m[3][1] = 1.0f + 1.0f / kHeight;
    device->setTransform(D3DTS_PROJECTION, &projection);
    device->setFvf(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->setRenderState(D3DRS_LIGHTING, 0);
    device->setRenderState(D3DRS_ZENABLE, 0);
    device->setRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->setTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->setTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->setTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->setTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->setSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->setSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->setTexture(0, atlas);

    const std::vector<SSprite> sprites = makeSprites();
    std::vector<uint16_t> indices;
    const int batch = 500;
    for (int q = 0; q < batch; ++q) {
        const uint16_t base = uint16_t(4 * q);
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                       uint16_t(base + 3)});
    }
    const std::vector<SVertex> vertices = makeSpriteVertices(sprites);
    for (auto _ : state) {
        device->clear(0, nullptr, D3DCLEAR_TARGET, 0xFF306090u, 1.0f, 0);
        device->beginScene();
        for (int first = 0; first < kSprites; first += batch) {
            device->drawIndexedPrimitiveUp(D3DPT_TRIANGLELIST, 0, 4 * batch, 2 * batch, indices.data(),
                                           D3DFMT_INDEX16, &vertices[size_t(first) * 4], sizeof(SVertex));
        }
        device->endScene();
        device->present(nullptr, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(screen->pixels);
    }
    recordFrameRate(state);
    atlas->release();
    device->release();
    d3d->release();
    presenter->release();
    SDL_FreeSurface(screen);
}

void BM_D3D9DriverBatch(benchmark::State& state) {
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    IPresenter* presenter = new CSdlSurfacePresenter(screen);
    registerDirect3DModules(tov::host::getModuleRegistry());
    setHostDirect3DSetup(getDefaultAdapterProfile(), presenter);
    tov::video::SVideoParams params;
    params.driverType = tov::video::DRIVER_DIRECT3D9;
    params.windowSize = tov::core::CSize(kWidth, kHeight);
    params.colorBits = 32;
    tov::video::IDriver* driver = tov::video::createD3D9Driver(params, nullptr);
    if (!driver) {
        state.SkipWithError("no Direct3D 9 driver");
        presenter->release();
        SDL_FreeSurface(screen);
        return;
    }
    tov::video::IDeviceTexture* atlas = makeDriverAtlas(driver);
    const tov::video::CMaterial material = makeSpriteMaterial(atlas);
    const std::vector<SVertex> vertices = makeSpriteVertices(makeSprites());
    for (auto _ : state) {
        drawDriverFrame(driver, material, vertices);
        benchmark::DoNotOptimize(screen->pixels);
    }
    recordFrameRate(state);
    atlas->release();
    driver->release();
    setHostDirect3DSetup(getDefaultAdapterProfile(), nullptr);
    presenter->release();
    SDL_FreeSurface(screen);
}

void BM_SdlSoftwareRenderer(benchmark::State& state) {
    const CCpuPin pin(1);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        SDL_FreeSurface(screen);
        return;
    }
    SDL_Texture* atlas = makeSdlAtlas(renderer);
    const std::vector<SSprite> sprites = makeSprites();
    for (auto _ : state) {
        drawSdlFrame(renderer, atlas, sprites);
        benchmark::DoNotOptimize(screen->pixels);
    }
    recordFrameRate(state);
    SDL_DestroyTexture(atlas);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
}

} // namespace

BENCHMARK(BM_StandInDevice)
    ->Args({1, 1})
    ->Args({4, 4})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_D3D9DriverBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SdlSoftwareRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto sdl = secondsPerFrame().find("BM_SdlSoftwareRenderer/real_time");
    const struct {
        const char* run;
        const char* name;
    } lines[] = {
        {"BM_StandInDevice/1/1/real_time", "sprite frame on the stand-in device, 1 worker on 1 core"},
        {"BM_StandInDevice/4/4/real_time", "sprite frame on the stand-in device, 4 workers on 4 cores"},
        {"BM_StandInDevice/0/0/real_time", "sprite frame on the stand-in device, all cores"},
        {"BM_D3D9DriverBatch/real_time", "sprite frame through the Direct3D 9 driver, all cores"},
    };
    if (sdl != secondsPerFrame().end()) {
        std::printf("1366 x 768, %d blended %d x %d sprites, seed %u, %d cores\n", kSprites, kCell, kCell,
                    kSeed, allowedCores());
        for (const auto& line : lines) {
            const auto ours = secondsPerFrame().find(line.run);
            if (ours == secondsPerFrame().end()) {
                continue;
            }
            // The lines tools/bench gathers: our time over the peer's.
            std::printf("COMPARE %s vs SDL software renderer on 1 core | %.1f fps | %.1f fps | %.2f\n",
                        line.name, 1.0 / ours->second, 1.0 / sdl->second, ours->second / sdl->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
