// The stand-in device's rasteriser against the strongest packaged peers, every comparison's sides
// by turns in one process (bench/RasterTurns.h), on one core, four cores and every core the
// program may use (each cell pins its sides to the same cores; the stand-in runs a worker per
// core, pixman as many threads in bands of 32 rows):
// - sprite frames of 2,000 blended sprites from one atlas at 1366 x 768 (bench/SpriteScene.h), at
//   1:1, at 0.75 and at 1.5 scale, bilinear: the stand-in device (the driver's 2D projection,
//   sprite states, batched indexed quads, present into an SDL surface) against pixman
//   (bench/PixmanPeer.h), SDL's software renderer as the engine's peers call it (tint by colour
//   and alpha modulation on one thread) and SDL with the tints applied to a second texture up
//   front;
// - the game's own frames (main menu, world map, level 1 of the sample data, recorded once into
//   bench/data/GameFrames.tcap by tov_capture_frames) replayed through the stand-in and drawn by
//   pixman;
// - the frame's fixed cost: a clear and a present against pixman's fill of the frame.

#include "bench/BenchSupport.h"
#include "bench/PixmanFrames.h"
#include "bench/PixmanPeer.h"
#include "bench/RasterTurns.h"
#include "bench/SpriteScene.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/platform/host/d3d/D3DPresenter.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/backends/D3D9Driver.h"
#include "tests/support/D3D9FrameCapture.h"
#include "tests/support/D3DTestDevice.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tov::host::d3d;

namespace {

using namespace bench;

// Both cell functions hand these two values to runByTurns, so sprite frames and game frames are
// measured with the same rounds and turn length.
constexpr int kRounds = 9;
constexpr double kTurnSeconds = 0.05;
// The path is joined from adjacent string literals at compile time, so TOV_BENCH_DATA_DIR has to
// be defined as a quoted string.
const char* const kFrames = TOV_BENCH_DATA_DIR "/GameFrames.tcap";

// An SDL surface of the frame's size that a side draws or presents into.
class CScreen {
public:
    // ARGB8888 puts the channels where pixmanTargetOf expects them (x8r8g8b8, alpha ignored), so
    // pixman can draw into these pixels without a conversion.
    CScreen(int width = kWidth, int height = kHeight)
        : m_surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)) {}
    ~CScreen() { SDL_FreeSurface(m_surface); }
    // The destructor frees the surface, so a copy would free it a second time.
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;
    SDL_Surface* get() const { return m_surface; }

private:
    SDL_Surface* m_surface;
};

// A windowed stand-in device with threads raster workers presenting into screen.
class CStandIn {
public:
    // The presenter only borrows screen's surface, which therefore has to outlive this object.
    // createDevice takes a non-const pointer to the parameters, hence the local copy of params.
    CStandIn(uint32_t threads, SDL_Surface* screen, const SPresentParameters& params) {
        SAdapterProfile profile = getDefaultAdapterProfile();
        profile.rasterThreads = threads;
        m_presenter = new CSdlSurfacePresenter(screen);
        m_d3d = createDirect3D9(profile, m_presenter);
        SPresentParameters wanted = params;
        m_d3d->createDevice(0, D3DDEVTYPE_HAL, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING, &wanted, &m_device);
    }
    // Released in the reverse order of creation: the device, the object that made it, and last the
    // presenter both were set up with.
    ~CStandIn() {
        releaseFaceObject(m_device);
        releaseFaceObject(m_d3d);
        m_presenter->release();
    }
    CStandIn(const CStandIn&) = delete;
    CStandIn& operator=(const CStandIn&) = delete;
    // Borrowed, not handed over: the destructor still releases it. It stays null if createDevice
    // delivers no device.
    IDirect3DDevice9* device() const { return m_device; }

private:
    IPresenter* m_presenter = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

SPresentParameters spriteParameters() {
    return tov::test::windowedPresentParameters(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DFMT_D24X8);
}

// The sprite scene on the stand-in at scale, as the Direct3D 9 driver draws it.
class CStandInSprites {
public:
    // m_screen is declared before m_device, so the surface already exists when the device is given
    // it here. All setup happens in this constructor; frame() relies on the states staying set on
    // the device.
    CStandInSprites(uint32_t threads, float scale) : m_device(threads, m_screen.get(), spriteParameters()) {
        IDirect3DDevice9* device = m_device.device();
        device->createTexture(kAtlas, kAtlas, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_atlas, nullptr);
        const std::vector<uint32_t> texels = makeAtlas();
        SLockedRect locked;
        m_atlas->lockRect(0, &locked, nullptr, 0);
        // Copied row by row because the locked texture's pitch may be larger than the kAtlas * 4
        // bytes of a row of texels.
        for (int y = 0; y < kAtlas; ++y) {
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch),
                        &texels[size_t(y) * kAtlas], kAtlas * 4);
        }
        m_atlas->unlockRect(0);
        // The driver's 2D states: its projection, the sprite material's stages and blending.
        SMatrix projection;
        // Maps pixels to clip space with a shift of half a pixel to the left and up. For example x
        // = 0 becomes -1 - 1/kWidth, which the viewport turns into -0.5. Direct3D 9 has its pixel
        // centres at whole numbers, so a sprite's edges fall between pixels and at 1:1 each texel
        // meets one pixel. Without the shift the bilinear filter would blend neighbouring texels.
        projection.m[0][0] = 2.0f / kWidth;
        projection.m[1][1] = -2.0f / kHeight;
        projection.m[2][2] = 1.0f / 20000.0f;
        projection.m[3][0] = -1.0f - 1.0f / kWidth;
        projection.m[3][1] = 1.0f + 1.0f / kHeight;
        device->setTransform(D3DTS_PROJECTION, &projection);
        // Position, diffuse colour and one set of texture coordinates: this has to describe
        // SVertex exactly, since frame() passes sizeof(SVertex) as the stride.
        device->setFvf(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        // With lighting off the vertex colour itself serves as the diffuse colour, which carries
        // the sprite's tint. With the depth test off sprites cover each other in drawing order.
        device->setRenderState(D3DRS_LIGHTING, 0);
        device->setRenderState(D3DRS_ZENABLE, 0);
        device->setRenderState(D3DRS_ALPHABLENDENABLE, 1);
        // Gives source * alpha + target * (1 - alpha), the unpremultiplied form of the OVER that
        // the pixman side uses.
        device->setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Stage 0 multiplies texel by tint, for colour and alpha alike; disabling stage 1 ends the
        // chain there.
        device->setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->setTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->setTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->setTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->setTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        // Both filters are needed: the 1.5 scale magnifies and the 0.75 scale minifies.
        device->setSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->setSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->setTexture(0, m_atlas);
        // Two triangles per quad, so quad 1 gets 4, 5, 6 and 4, 6, 7. The indices count from the
        // start of a batch, which lets every draw of frame() share this one list.
        for (int q = 0; q < kBatch; ++q) {
            const uint16_t base = uint16_t(4 * q);
            m_indices.insert(m_indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                               uint16_t(base + 2), uint16_t(base + 3)});
        }
        m_vertices = makeSpriteVertices(makeSprites(), scale);
    }
    // This body runs before the members are destroyed, so the atlas is released while its device
    // still exists.
    ~CStandInSprites() { releaseFaceObject(m_atlas); }

    void frame() {
        IDirect3DDevice9* device = m_device.device();
        device->clear(0, nullptr, D3DCLEAR_TARGET, kClearColor, 1.0f, 0);
        device->beginScene();
        // Every draw takes a full kBatch of quads, so kSprites has to be a multiple of kBatch;
        // otherwise the last draw would read past the end of m_vertices. 2,000 sprites make four
        // draws.
        for (int first = 0; first < kSprites; first += kBatch) {
            device->drawIndexedPrimitiveUp(D3DPT_TRIANGLELIST, 0, 4 * kBatch, 2 * kBatch, m_indices.data(),
                                           D3DFMT_INDEX16, &m_vertices[size_t(first) * 4], sizeof(SVertex));
        }
        device->endScene();
        device->present(nullptr, nullptr, 0, nullptr);
    }

private:
    // Four vertices per quad give indices up to 1999, well within 16 bits.
    static constexpr int kBatch = 500;
    // Has to stay above m_device: members are destroyed from the bottom up, and the device's
    // presenter still points to this surface until it is released.
    CScreen m_screen;
    CStandIn m_device;
    IDirect3DTexture9* m_atlas = nullptr;
    std::vector<uint16_t> m_indices;
    std::vector<SVertex> m_vertices;
};

// The sprite scene through the quad batcher and the Direct3D 9 driver on the stand-in.
class CDriverSprites {
public:
    // Here the driver creates the device itself, so the adapter profile and the presenter are
    // passed through the host's Direct3D setup, which has to be in place before createD3D9Driver
    // is called.
    explicit CDriverSprites(uint32_t threads) {
        m_presenter = new CSdlSurfacePresenter(m_screen.get());
        registerDirect3DModules(tov::host::getModuleRegistry());
        SAdapterProfile profile = getDefaultAdapterProfile();
        profile.rasterThreads = threads;
        setHostDirect3DSetup(profile, m_presenter);
        tov::video::SVideoParams params;
        params.driverType = tov::video::DRIVER_DIRECT3D9;
        params.windowSize = tov::core::CSize(kWidth, kHeight);
        params.colorBits = 32;
        m_driver = tov::video::createD3D9Driver(params, nullptr);
        // Without a driver the atlas and material stay unset and isReady() returns false; frame()
        // must not be called then.
        if (m_driver) {
            m_atlas = makeDriverAtlas(m_driver);
            m_material = makeSpriteMaterial(m_atlas);
        }
        m_vertices = makeSpriteVertices(makeSprites());
    }
    // The atlas goes before the driver it was made with. The host setup is shared by the whole
    // process, so it is put back to the default profile without a presenter before this presenter
    // is released.
    ~CDriverSprites() {
        releaseAndClear(m_atlas);
        releaseAndClear(m_driver);
        setHostDirect3DSetup(getDefaultAdapterProfile(), nullptr);
        m_presenter->release();
    }
    bool isReady() const { return m_driver != nullptr; }
    void frame() { drawDriverFrame(m_driver, m_material, m_vertices); }

private:
    CScreen m_screen;
    IPresenter* m_presenter = nullptr;
    tov::video::IDriver* m_driver = nullptr;
    tov::video::IDeviceTexture* m_atlas = nullptr;
    tov::video::CMaterial m_material;
    std::vector<SVertex> m_vertices;
};

// The sprite scene through SDL's software renderer on one thread, bilinear; with pretinted, the
// tinted sprites come from a second texture tinted up front instead of colour and alpha
// modulation.
class CSdlSprites {
public:
    // The renderer draws into m_screen's surface, so m_screen has to stay declared before
    // m_renderer.
    CSdlSprites(float scale, bool pretinted) : m_renderer(SDL_CreateSoftwareRenderer(m_screen.get())) {
        m_atlas = makeSdlAtlas(m_renderer);
        SDL_SetTextureScaleMode(m_atlas, SDL_ScaleModeLinear);
        if (pretinted) {
            std::vector<uint32_t> texels = makeAtlas();
            for (uint32_t& texel : texels) {
                texel = modulate(texel, kTint);
            }
            // The surface only refers to texels, while the texture made from it holds its own
            // copy; both the surface and the vector can therefore go once the texture exists.
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(texels.data(), kAtlas, kAtlas, 32,
                                                                      kAtlas * 4, SDL_PIXELFORMAT_ARGB8888);
            m_tinted = SDL_CreateTextureFromSurface(m_renderer, surface);
            SDL_FreeSurface(surface);
            SDL_SetTextureBlendMode(m_tinted, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(m_tinted, SDL_ScaleModeLinear);
        }
        m_sprites = makeSprites();
        // Rounded the same way as in CPixmanSprites, so both peers cover equally large destination
        // squares.
        m_size = int(std::lround(kCell * scale));
    }
    // The textures have to go before the renderer, because destroying a renderer also frees the
    // textures that belong to it. The surface follows last, with m_screen.
    ~CSdlSprites() {
        if (m_tinted) {
            SDL_DestroyTexture(m_tinted);
        }
        SDL_DestroyTexture(m_atlas);
        SDL_DestroyRenderer(m_renderer);
    }

    void frame() {
        // The colour is 0xAARRGGBB; each cast keeps the low byte of the shifted value, giving red,
        // green, blue and alpha in the order SDL takes them.
        SDL_SetRenderDrawColor(m_renderer, uint8_t(kClearColor >> 16), uint8_t(kClearColor >> 8),
                               uint8_t(kClearColor), uint8_t(kClearColor >> 24));
        SDL_RenderClear(m_renderer);
        for (const SSprite& s : m_sprites) {
            // The atlas holds eight cells to a row: cell 10 lies in column 2 of row 1, at (2 *
            // kCell, kCell).
            const SDL_Rect source = {(s.cell % 8) * kCell, (s.cell / 8) * kCell, kCell, kCell};
            const SDL_Rect dest = {s.x, s.y, m_size, m_size};
            SDL_Texture* texture = m_atlas;
            // The second texture carries kTint alone, so this holds only while every sprite's tint
            // is either white or kTint.
            if (m_tinted && s.tint != 0xFFFFFFFFu) {
                texture = m_tinted;
            } else {
                // The modulation stays set on the texture, so it is given anew for each sprite;
                // otherwise a white sprite would keep the tint of the one before it.
                SDL_SetTextureColorMod(m_atlas, uint8_t(s.tint >> 16), uint8_t(s.tint >> 8), uint8_t(s.tint));
                SDL_SetTextureAlphaMod(m_atlas, uint8_t(s.tint >> 24));
            }
            SDL_RenderCopy(m_renderer, texture, &source, &dest);
        }
        // SDL may queue the clear and the copies; the present makes sure they are carried out
        // within this frame.
        SDL_RenderPresent(m_renderer);
    }

private:
    // Multiplies channel by channel and rounds down: 200 by 128 gives 25600 / 255 = 100. The
    // largest result is 255, so no channel spills into the next.
    static uint32_t modulate(uint32_t texel, uint32_t tint) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            out |= (((texel >> shift) & 0xFF) * ((tint >> shift) & 0xFF) / 255) << shift;
        }
        return out;
    }

    CScreen m_screen;
    SDL_Renderer* m_renderer;
    SDL_Texture* m_atlas = nullptr;
    SDL_Texture* m_tinted = nullptr;
    std::vector<SSprite> m_sprites;
    int m_size = kCell;
};

// The sprite scene by pixman in bands on threads threads.
class CPixmanSprites {
public:
    CPixmanSprites(uint32_t threads, float scale) : m_bands(threads), m_textures(threads) {
        m_target = pixmanTargetOf(m_screen.get());
        const std::vector<uint32_t> texels = makeAtlas();
        // The address of texels only serves as a key that, together with the tint, tells the two
        // copies apart. add() copies the texels, so the local vector may go when the constructor
        // ends.
        const uint32_t plain =
            m_textures.add(&texels, 0xFFFFFFFFu, texels.data(), kAtlas, kAtlas, kAtlas, true);
        const uint32_t tinted = m_textures.add(&texels, kTint, texels.data(), kAtlas, kAtlas, kAtlas, true);
        const int32_t size = int32_t(std::lround(kCell * scale));
        // The clear has to be the first op: ops run in list order within each band, so every band
        // is cleared before its sprites are blended.
        m_ops.push_back(pixmanClear(kClearColor, 0, 0, kWidth, kHeight));
        for (const SSprite& s : makeSprites()) {
            SPixmanOp op;
            op.texture = s.tint == 0xFFFFFFFFu ? plain : tinted;
            op.x = s.x;
            op.y = s.y;
            op.width = size;
            op.height = size;
            const double cellX = (s.cell % 8) * kCell;
            const double cellY = (s.cell / 8) * kCell;
            // At 1:1 a whole-pixel offset into the atlas is enough, and the op goes out without a
            // transform.
            if (size == kCell) {
                op.sourceX = int32_t(cellX);
                op.sourceY = int32_t(cellY);
            } else {
                // Source texels per destination pixel, 2/3 at 1.5 scale when the size needs no
                // rounding. Passing s.x - 0.5 as the origin cancels the half pixel inside
                // spanTransform, so its translation is exactly the cell's corner, and sourceX and
                // sourceY stay 0.
                const double step = double(kCell) / size;
                op.transformed = true;
                op.transform = spanTransform(step, step, cellX, cellY, s.x - 0.5, s.y - 0.5, s.x, s.y);
            }
            m_ops.push_back(op);
        }
    }
    // The pixman image only refers to the surface's pixels; it is dropped here, before m_screen
    // frees them.
    ~CPixmanSprites() { pixman_image_unref(m_target); }

    // Each band walks the whole op list clipped to its own rows, so threads share the target but
    // never write the same row. The thread number picks that thread's own source images, whose
    // transform and filter are changed while drawing.
    void frame() {
        m_bands.run(kHeight, [this](uint32_t thread, int32_t top, int32_t bottom) {
            runPixmanOps(m_ops, m_textures, m_target, thread, top, bottom);
        });
    }

private:
    CScreen m_screen;
    CPixmanBands m_bands;
    CPixmanTextures m_textures;
    pixman_image_t* m_target = nullptr;
    std::vector<SPixmanOp> m_ops;
};

// The recorded frames replayed through the stand-in.
class CStandInReplay {
public:
    // The initialisers depend on the members' order: screen, then device, then textures made on
    // that device. The capture is kept by reference and has to outlive this object.
    CStandInReplay(const tov::test::SFrameCapture& capture, uint32_t threads)
        : m_screen(int(capture.width), int(capture.height)),
          m_device(threads, m_screen.get(), tov::test::replayPresentParameters(capture)),
          m_textures(m_device.device(), capture), m_capture(capture) {}
    // To be checked before any frame is drawn, as frame() and emptyFrame() use the device without
    // a test of their own.
    bool isReady() const { return m_device.device() && m_textures.isComplete(); }
    bool frame(size_t index) {
        return tov::test::replayFrame(m_device.device(), m_capture.frames[index], m_textures);
    }
    // The empty frame: a clear of the whole frame and a present.
    void emptyFrame() {
        // A Direct3D clear is limited to the viewport and the scissor rectangle. Replayed frames
        // take turns on this same device and may leave either one narrowed, so both are reset
        // first.
        SViewport whole;
        whole.width = m_capture.width;
        whole.height = m_capture.height;
        m_device.device()->setViewport(&whole);
        m_device.device()->setRenderState(D3DRS_SCISSORTESTENABLE, 0);
        m_device.device()->clear(0, nullptr, D3DCLEAR_TARGET, kClearColor, 1.0f, 0);
        m_device.device()->beginScene();
        m_device.device()->endScene();
        m_device.device()->present(nullptr, nullptr, 0, nullptr);
    }

private:
    CScreen m_screen;
    CStandIn m_device;
    tov::test::CReplayTextures m_textures;
    const tov::test::SFrameCapture& m_capture;
};

// The recorded frames drawn by pixman in bands.
class CPixmanReplay {
public:
    // The bands and the frames get the same thread count, because the band's thread number selects
    // among the images kept per thread.
    CPixmanReplay(const tov::test::SFrameCapture& capture, uint32_t threads)
        : m_screen(int(capture.width), int(capture.height)), m_bands(threads), m_frames(capture, threads),
          m_capture(capture) {
        m_target = pixmanTargetOf(m_screen.get());
    }
    ~CPixmanReplay() { pixman_image_unref(m_target); }
    // The translation into ops is done anew on every call, so it counts as part of this side's
    // frame.
    void frame(size_t index) { run(m_frames.translate(m_capture.frames[index])); }
    // The frame's fill alone.
    void emptyFrame() { run({pixmanClear(kClearColor, 0, 0, m_screen.get()->w, m_screen.get()->h)}); }
    uint32_t skipped() const { return m_frames.skipped(); }

private:
    // The workers read ops by reference. Both callers may pass a temporary, as it lives until the
    // call to run() is over.
    void run(const std::vector<SPixmanOp>& ops) {
        m_bands.run(m_screen.get()->h, [&](uint32_t thread, int32_t top, int32_t bottom) {
            runPixmanOps(ops, m_frames.textures(), m_target, thread, top, bottom);
        });
    }

    CScreen m_screen;
    CPixmanBands m_bands;
    CPixmanFrames m_frames;
    const tov::test::SFrameCapture& m_capture;
    pixman_image_t* m_target = nullptr;
};

// Yields "all 8 cores", "1 core" or "4 cores". The text becomes part of each comparison's name, so
// the command line's filter matches against it too.
std::string coresText(int cores, bool all) {
    return all          ? "all " + std::to_string(cores) + " cores"
           : cores == 1 ? "1 core"
                        : std::to_string(cores) + " cores";
}

void spriteCells(int cores, bool all, const std::regex& filter) {
    const uint32_t threads = uint32_t(cores);
    const struct {
        float scale;
        const char* name;
    } scales[] = {{1.0f, "1:1"}, {0.75f, "0.75 scale"}, {1.5f, "1.5 scale"}};
    for (const auto& s : scales) {
        const std::string comparison = std::string("sprite frame ") + s.name + ", " + coresText(cores, all);
        // Tested before any side is built, so a comparison that is filtered out costs no setup.
        if (!std::regex_search(comparison, filter)) {
            continue;
        }
        CStandInSprites ours(threads, s.scale);
        CPixmanSprites pixman(threads, s.scale);
        CSdlSprites sdl(s.scale, false);
        CSdlSprites sdlTinted(s.scale, true);
        // The order matters: times[i] belongs to sides[i], and the printing below picks the sides
        // by these positions. The functions hold references, so the objects above have to live
        // until runByTurns returns.
        std::vector<STurnSide> sides = {{"ours", [&] { ours.frame(); }},
                                        {"pixman", [&] { pixman.frame(); }},
                                        {"sdl", [&] { sdl.frame(); }},
                                        {"sdl tinted", [&] { sdlTinted.frame(); }}};
        std::unique_ptr<CDriverSprites> driver;
        // CDriverSprites builds its vertices without a scale, so it is comparable with the others
        // only at 1:1.
        if (all && s.scale == 1.0f) {
            driver.reset(new CDriverSprites(threads));
            if (driver->isReady()) {
                sides.push_back({"driver", [&] { driver->frame(); }});
            }
        }
        const TTurnTimes times = runByTurns(sides, kRounds, kTurnSeconds);
        printTurnComparison(comparison, "pixman banded on " + std::to_string(threads) + " threads", times[0],
                            times[1]);
        printTurnComparison(comparison, "SDL software renderer on 1 thread", times[0], times[2]);
        printTurnComparison(comparison, "SDL software renderer, tints up front, on 1 thread", times[0],
                            times[3]);
        // A fifth side exists only if the driver could be created; it is set against the same
        // pixman times as the bare device.
        if (sides.size() > 4) {
            printTurnComparison(comparison + " through the Direct3D 9 driver",
                                "pixman banded on " + std::to_string(threads) + " threads", times[4],
                                times[1]);
        }
    }
}

void frameCells(const tov::test::SFrameCapture& capture, int cores, bool all, const std::regex& filter) {
    const uint32_t threads = uint32_t(cores);
    const std::string where = coresText(cores, all);
    const std::string peer = "pixman banded on " + std::to_string(threads) + " threads";
    CStandInReplay ours(capture, threads);
    CPixmanReplay pixman(capture, threads);
    if (!ours.isReady()) {
        std::fprintf(stderr, "ERR: the recorded frames could not be replayed\n");
        return;
    }
    std::vector<STurnSide> sides;
    std::vector<std::string> names;
    for (size_t i = 0; i < capture.frames.size(); ++i) {
        const std::string name = "game frame " + capture.frames[i].name + ", " + where;
        if (!std::regex_search(name, filter)) {
            continue;
        }
        names.push_back(name);
        // i is captured by value, since the loop has moved on by the time the sides run. It
        // indexes the capture's frames, not names, which leaves out the filtered ones.
        sides.push_back({"ours", [&ours, i] { ours.frame(i); }});
        sides.push_back({"pixman", [&pixman, i] { pixman.frame(i); }});
    }
    const std::string fixed = "frame's fixed cost (clear and present), " + where;
    const bool withFixed = std::regex_search(fixed, filter);
    // Added last on purpose: the printing loop recognises the fixed cost by its being the final
    // name.
    if (withFixed) {
        names.push_back(fixed);
        sides.push_back({"ours", [&ours] { ours.emptyFrame(); }});
        sides.push_back({"pixman", [&pixman] { pixman.emptyFrame(); }});
    }
    if (sides.empty()) {
        return;
    }
    const TTurnTimes times = runByTurns(sides, kRounds, kTurnSeconds);
    for (size_t i = 0; i < names.size(); ++i) {
        printTurnComparison(names[i],
                            i + 1 == names.size() && withFixed ? "pixman's fill of the frame" : peer,
                            times[2 * i], times[2 * i + 1]);
    }
    if (pixman.skipped() > 0) {
        std::printf("pixman left out %u quads that are not screen-aligned\n", pixman.skipped());
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::regex filter = comparisonFilter(argc, argv);
    tov::test::SFrameCapture capture;
    // If the capture cannot be read, the sprite comparisons still run, the game frames are left
    // out and the program returns 1.
    const bool frames = tov::test::readFrameCapture(kFrames, capture);
    std::printf(
        "sprite frames: %d x %d, %d blended %d x %d sprites, seed %u; game frames: %u x %u, %zu frames; "
        "%d rounds by turns\n",
        kWidth, kHeight, kSprites, kCell, kCell, kSeed, capture.width, capture.height, capture.frames.size(),
        kRounds);
    const int allowed = allowedCores();
    // 0 stands for every allowed core. It always passes the test below, while 4 is skipped on a
    // machine that allows only two.
    for (int cores : {1, 4, 0}) {
        if (cores > allowed) {
            continue;
        }
        // Pinned before the cells create their devices and worker threads, and held until the end
        // of this pass. For 0 the real number of cores comes from pin.cores(), which is why the
        // cells are given that and not the loop's value.
        const CCpuPin pin(cores);
        const bool all = cores == 0;
        spriteCells(pin.cores(), all, filter);
        if (frames) {
            frameCells(capture, pin.cores(), all, filter);
        }
    }
    return frames ? 0 : 1;
}
