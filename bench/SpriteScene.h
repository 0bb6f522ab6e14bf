#pragma once

// The sprite scene the drawing benchmarks share: a 1366 x 768 frame of 2,000 alpha-blended
// 64 x 64 sprites from one 512 x 512 atlas, placed by a fixed seed, and a reporter that keeps
// each run's time per frame for the ratios printed at the end.

#include "bench/BenchSupport.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Driver.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace bench {

constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr int kSprites = 2000;
constexpr int kCell = 64;
constexpr int kAtlas = 512;
constexpr uint32_t kSeed = 2024;
// The frame's clear colour and the tint of a quarter of the sprites.
constexpr uint32_t kClearColor = 0xFF306090u;
constexpr uint32_t kTint = 0xC0FFA080u;

struct SSprite {
    int x;
    int y;
    int cell;
    uint32_t tint;
};

// Soft discs on a transparent ground, a different colour per cell, as ARGB words.
inline std::vector<uint32_t> makeAtlas() {
    std::vector<uint32_t> texels(kAtlas * kAtlas);
    for (int y = 0; y < kAtlas; ++y) {
        for (int x = 0; x < kAtlas; ++x) {
            const int cell = (y / kCell) * (kAtlas / kCell) + x / kCell;
            const float dx = float(x % kCell) - 31.5f;
            const float dy = float(y % kCell) - 31.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = d < 24.0f ? 1.0f : d < 32.0f ? (32.0f - d) / 8.0f : 0.0f;
            const uint32_t alpha = uint32_t(a * 255.0f);
            texels[y * kAtlas + x] = (alpha << 24) | (uint32_t(cell * 37 % 256) << 16) |
                                     (uint32_t(255 - cell * 3) << 8) | uint32_t((x * 4) & 0xFF);
        }
    }
    return texels;
}

inline std::vector<SSprite> makeSprites() {
    std::mt19937 random(kSeed);
    std::vector<SSprite> sprites(kSprites);
    for (SSprite& s : sprites) {
        s.x = int(random() % (kWidth - kCell));
        s.y = int(random() % (kHeight - kCell));
        s.cell = int(random() % 64);
        s.tint = (random() % 4 == 0) ? kTint : 0xFFFFFFFFu;
    }
    return sprites;
}

// A 2D vertex as the drawing interfaces take it: position, ARGB colour, atlas coordinates.
struct SVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// The four corners of each sprite, top-left first, in pixels and atlas coordinates; each sprite
// drawn scale times its cell's size.
inline std::vector<SVertex> makeSpriteVertices(const std::vector<SSprite>& sprites, float scale = 1.0f) {
    std::vector<SVertex> vertices;
    for (const SSprite& s : sprites) {
        const float x0 = float(s.x);
        const float y0 = float(s.y);
        const float x1 = x0 + std::round(kCell * scale);
        const float y1 = y0 + std::round(kCell * scale);
        const float u0 = float((s.cell % 8) * kCell) / kAtlas;
        const float v0 = float((s.cell / 8) * kCell) / kAtlas;
        const float u1 = u0 + float(kCell) / kAtlas;
        const float v1 = v0 + float(kCell) / kAtlas;
        vertices.insert(vertices.end(), {{x0, y0, 0, s.tint, u0, v0},
                                         {x1, y0, 0, s.tint, u1, v0},
                                         {x1, y1, 0, s.tint, u1, v1},
                                         {x0, y1, 0, s.tint, u0, v1}});
    }
    return vertices;
}

// The atlas as a texture of driver, without mip levels as the game makes its textures (count 1
// for the caller).
inline tov::video::IDeviceTexture* makeDriverAtlas(tov::video::IDriver* driver) {
    driver->setTextureFlag(tov::video::TEXTURE_CREATE_MIP_MAPS, false);
    const std::vector<uint32_t> texels = makeAtlas();
    tov::video::CSoftwareImage* image = new tov::video::CSoftwareImage(
        tov::content::CCreationParams(), tov::video::COLOR_FORMAT_A8R8G8B8, tov::core::CSize(kAtlas, kAtlas));
    std::memcpy(image->getData(), texels.data(), texels.size() * 4);
    tov::video::IDeviceTexture* atlas = driver->createDeviceTexture(image);
    image->release();
    return atlas;
}

// The sprite material over atlas: blended, no lighting, no depth test or writes.
inline tov::video::CMaterial makeSpriteMaterial(tov::video::IDeviceTexture* atlas) {
    tov::video::CMaterial material;
    material.materialType = tov::video::MATERIAL_SPRITE_COLOR_MODULATE;
    material.layers[0].texture = atlas;
    material.lighting = false;
    material.depthTest = tov::video::DEPTH_TEST_OFF;
    material.depthWrite = false;
    return material;
}

// One frame through driver's quad batcher: the clear, every sprite, the end of the frame.
inline void drawDriverFrame(tov::video::IDriver* driver, const tov::video::CMaterial& material,
                            const std::vector<SVertex>& vertices) {
    tov::video::IQuadBatcher* batcher = driver->getQuadBatcher();
    driver->beginFrame(true, false, tov::video::CColor(kClearColor));
    batcher->begin();
    for (size_t first = 0; first + 4 <= vertices.size(); first += 4) {
        const SVertex* q = &vertices[first];
        batcher->addQuadPoints(&material, {q[0].x, q[0].y}, {q[1].x, q[1].y}, {q[2].x, q[2].y},
                               {q[3].x, q[3].y}, {q[0].u, q[0].v}, {q[1].u, q[1].v}, {q[2].u, q[2].v},
                               {q[3].u, q[3].v}, 0.0f, tov::video::CColor(q[0].color));
    }
    batcher->end();
    driver->endFrame();
}

// The atlas as a blending texture of renderer (the pixels are copied); null when SDL refuses.
inline SDL_Texture* makeSdlAtlas(SDL_Renderer* renderer) {
    std::vector<uint32_t> texels = makeAtlas();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(texels.data(), kAtlas, kAtlas, 32, kAtlas * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* atlas = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
    SDL_FreeSurface(surface);
    if (atlas) {
        SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    }
    return atlas;
}

// One frame through SDL's renderer: the clear, every sprite tinted, the present.
inline void drawSdlFrame(SDL_Renderer* renderer, SDL_Texture* atlas, const std::vector<SSprite>& sprites) {
    SDL_SetRenderDrawColor(renderer, 0x30, 0x60, 0x90, 0xFF);
    SDL_RenderClear(renderer);
    for (const SSprite& s : sprites) {
        const SDL_Rect source = {(s.cell % 8) * kCell, (s.cell / 8) * kCell, kCell, kCell};
        const SDL_Rect dest = {s.x, s.y, kCell, kCell};
        SDL_SetTextureColorMod(atlas, uint8_t(s.tint >> 16), uint8_t(s.tint >> 8), uint8_t(s.tint));
        SDL_SetTextureAlphaMod(atlas, uint8_t(s.tint >> 24));
        SDL_RenderCopy(renderer, atlas, &source, &dest);
    }
    SDL_RenderPresent(renderer);
}

using tov::bench::allowedCores;
using tov::bench::CCpuPin;

inline std::map<std::string, double>& secondsPerFrame() {
    static std::map<std::string, double> s_times;
    return s_times;
}

// The frames per second of a run as a counter.
inline void recordFrameRate(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Keeps each run's time per frame (secondsPerFrame, by benchmark name) while printing as usual.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && !run.error_occurred) {
                secondsPerFrame()[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace bench
