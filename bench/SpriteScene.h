#pragma once

// The sprite scene the drawing benchmarks share: a 1366 x 768 frame of 2,000 alpha-blended
// 64 x 64 sprites from one 512 x 512 atlas, placed by a fixed seed, and a reporter that keeps
// each run's time per frame for the ratios printed at the end.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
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
        s.tint = (random() % 4 == 0) ? 0xC0FFA080u : 0xFFFFFFFFu;
    }
    return sprites;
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
