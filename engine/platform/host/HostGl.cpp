/*
 * Puts OpenGL on a window or off screen through EGL, behind plain integer handles. The calls build
 * on each other: opening a drawable picks the display and lists its configs, setting a pixel
 * format makes the surface, a context is created for that format, and functions can be looked up
 * once a context is current. Drawables and contexts live in maps of one layer object. Choosing a
 * config and deciding which functions are offered are free functions over plain data, so they need
 * no display. getHostGl returns the EGL layer unless setHostGl has put another in its place.
 */
#include "engine/platform/host/HostGl.h"

#include "engine/platform/host/HostSdlWindowSystem.h"

// The native types stay opaque here: the X11 display and window are passed as pointers.
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <SDL_syswm.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace tov {
namespace host {

namespace {

// The functions the driver looks up, with the core version that brought each and the
// extensions that offer it.
struct SOfferedFunction {
    const char* name;
    // Major times 100 plus minor, the form parseGlVersion returns: 103 is 1.3 and 302 is 3.2.
    uint32_t version;
    // One of them in the context's list is enough; null slots are skipped.
    const char* extensions[2];
};

// Marks a name that no core version brings, so that the extensions alone decide. The names with an
// ARB suffix are such: core OpenGL has glActiveTexture, but not glActiveTextureARB.
constexpr uint32_t kNever = 0xFFFFFFFFu;

// The first entry with a matching name settles the answer, so a name belongs here once, with its
// extensions side by side. A name that is not listed counts as not offered even when the driver
// has it, so a newly used function needs an entry before getProcAddress can return it.
const SOfferedFunction kOfferedFunctions[] = {
    {"glActiveTextureARB", kNever, {"GL_ARB_multitexture", nullptr}},
    {"glClientActiveTextureARB", kNever, {"GL_ARB_multitexture", nullptr}},
    {"glGenProgramsARB", kNever, {"GL_ARB_vertex_program", "GL_ARB_fragment_program"}},
    {"glBindProgramARB", kNever, {"GL_ARB_vertex_program", "GL_ARB_fragment_program"}},
    {"glProgramStringARB", kNever, {"GL_ARB_vertex_program", "GL_ARB_fragment_program"}},
    {"glDeleteProgramsARB", kNever, {"GL_ARB_vertex_program", "GL_ARB_fragment_program"}},
    {"glProgramLocalParameter4fvARB", kNever, {"GL_ARB_vertex_program", "GL_ARB_fragment_program"}},
    {"glCreateShaderObjectARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glShaderSourceARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glCompileShaderARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glCreateProgramObjectARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glAttachObjectARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glLinkProgramARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glUseProgramObjectARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glDeleteObjectARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glGetInfoLogARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glGetObjectParameterivARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glGetUniformLocationARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glUniform4fvARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glUniform1ivARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glUniform1fvARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glUniform2fvARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glUniform3fvARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glUniformMatrix2fvARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glUniformMatrix3fvARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glUniformMatrix4fvARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glGetActiveUniformARB", kNever, {"GL_ARB_shader_objects", nullptr}},
    {"glPointParameterfARB", kNever, {"GL_ARB_point_parameters", nullptr}},
    {"glPointParameterfvARB", kNever, {"GL_ARB_point_parameters", nullptr}},
    {"glStencilFuncSeparate", 200, {nullptr, nullptr}},
    {"glStencilOpSeparate", 200, {nullptr, nullptr}},
    {"glStencilFuncSeparateATI", kNever, {"GL_ATI_separate_stencil", nullptr}},
    {"glStencilOpSeparateATI", kNever, {"GL_ATI_separate_stencil", nullptr}},
    {"glCompressedTexImage2D", 103, {nullptr, nullptr}},
    {"glBindFramebufferEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glDeleteFramebuffersEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glGenFramebuffersEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glCheckFramebufferStatusEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glFramebufferTexture2DEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glBindRenderbufferEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glDeleteRenderbuffersEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glGenRenderbuffersEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glRenderbufferStorageEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glFramebufferRenderbufferEXT", kNever, {"GL_EXT_framebuffer_object", nullptr}},
    {"glDrawBuffersARB", kNever, {"GL_ARB_draw_buffers", nullptr}},
    {"glDrawBuffersATI", kNever, {"GL_ATI_draw_buffers", nullptr}},
    {"glGenBuffersARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glBindBufferARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glBufferDataARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glDeleteBuffersARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glBufferSubDataARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glGetBufferSubDataARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glMapBufferARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glUnmapBufferARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glIsBufferARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glGetBufferParameterivARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glGetBufferPointervARB", kNever, {"GL_ARB_vertex_buffer_object", nullptr}},
    {"glProvokingVertex", 302, {"GL_ARB_provoking_vertex", nullptr}},
    {"glProvokingVertexEXT", kNever, {"GL_EXT_provoking_vertex", nullptr}},
};

// True when the blank-separated list holds name as a whole word.
bool listsExtension(const char* extensions, const char* name) {
    if (!extensions || !name) {
        return false;
    }
    const size_t length = std::strlen(name);
    // A hit inside a longer word does not count: "GL_ARB_multi" is found in "GL_ARB_multitexture"
    // but is followed by "t". The search then goes on one character later, since the whole word
    // may still come. The test against the start of the list also keeps at[-1] from reading before
    // it.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// The channel sizes a request names.
void getChannelSizes(const SGlPixelFormat& request, int32_t& red, int32_t& green, int32_t& blue) {
    // One non-zero channel is enough for all three to be taken as given, so red 8 with the others
    // 0 asks for no green and no blue. Otherwise colorBits decides: 16 means 5-6-5, 15 means
    // 5-5-5, and everything else, such as 0, 24 or 32, means 8-8-8.
    if (request.redBits || request.greenBits || request.blueBits) {
        red = request.redBits;
        green = request.greenBits;
        blue = request.blueBits;
    } else if (request.colorBits == 16) {
        red = 5;
        green = 6;
        blue = 5;
    } else if (request.colorBits == 15) {
        red = green = blue = 5;
    } else {
        red = green = blue = 8;
    }
}

// One opened target. configs and infos run in parallel, and a pixel format number is an index into
// them plus 1, which leaves 0 to mean no format.
struct SDrawable {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool onWindow = false;
    // The X11 window id the window surface is made on.
    unsigned long nativeWindow = 0;
    // 0 when the window's visual is not known; chooseGlConfig then accepts configs of every
    // visual.
    int32_t visualId = 0;
    // The size serves the pbuffer only; a window surface follows its window.
    int32_t width = 1;
    int32_t height = 1;
    std::vector<EGLConfig> configs;
    std::vector<SGlConfigInfo> infos;
    // Stays 0 until setPixelFormat succeeds and does not change after that.
    int32_t format = 0;
    EGLSurface surface = EGL_NO_SURFACE;
};

// The display is kept beside the context because deleteContext is given no drawable, and the one
// the context was made for may be closed by then.
struct SContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

// The layer over EGL: a window surface on an X11 window of the SDL window system, a pbuffer of
// the surfaceless platform everywhere else (no X server, SDL's dummy or offscreen drivers).
class CEglHostGl final : public IHostGl {
public:
    HostGlDrawable openDrawable(uint32_t window, int32_t width, int32_t height) override {
        SDrawable drawable;
        void* x11Display = nullptr;
        if (findX11Window(window, x11Display, drawable.nativeWindow, drawable.visualId)) {
            drawable.display = initialize(EGL_PLATFORM_X11_KHR, x11Display);
            drawable.onWindow = drawable.display != EGL_NO_DISPLAY;
        }
        // Reached without an X11 window, and also when there is one but its display does not
        // initialise. In the second case nativeWindow and visualId stay filled in, but onWindow is
        // false and so they are not used.
        if (!drawable.onWindow) {
            drawable.display = initialize(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
        }
        if (drawable.display == EGL_NO_DISPLAY) {
            return 0;
        }
        drawable.width = width > 0 ? width : 1;
        drawable.height = height > 0 ? height : 1;
        // A display without configs does not make opening fail: the lists stay empty, and
        // choosePixelFormat then returns 0 for every request.
        listConfigs(drawable);
        const HostGlDrawable handle = m_nextHandle++;
        m_drawables[handle] = std::move(drawable);
        return handle;
    }

    bool closeDrawable(HostGlDrawable handle) override {
        const auto found = m_drawables.find(handle);
        if (found == m_drawables.end()) {
            return false;
        }
        if (found->second.surface != EGL_NO_SURFACE) {
            // EGL keeps a destroyed surface alive while it is current, so it is released first.
            // That leaves the calling thread with no current context, but the context itself stays
            // in m_contexts and can be made current on another drawable. Only the calling thread
            // is looked at.
            if (eglGetCurrentSurface(EGL_DRAW) == found->second.surface) {
                eglMakeCurrent(found->second.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglDestroySurface(found->second.display, found->second.surface);
        }
        m_drawables.erase(found);
        return true;
    }

    int32_t choosePixelFormat(HostGlDrawable handle, const SGlPixelFormat& request) override {
        const SDrawable* drawable = findDrawable(handle);
        if (!drawable) {
            return 0;
        }
        const int32_t index =
            chooseGlConfig(drawable->infos, request, drawable->onWindow, drawable->visualId);
        // chooseGlConfig counts from 0 and returns -1 when nothing fits, while formats count from
        // 1: index 4 becomes format 5, and -1 becomes 0.
        return index < 0 ? 0 : index + 1;
    }

    bool offersMultisampleChoice() const override { return true; }

    bool setPixelFormat(HostGlDrawable handle, int32_t format) override {
        SDrawable* drawable = findDrawable(handle);
        // A drawable takes a format once; a second call fails even with the same number. When
        // making the surface fails, format is still 0, so the caller may try another one.
        if (!drawable || drawable->format != 0 || format < 1 ||
            static_cast<size_t>(format) > drawable->configs.size()) {
            return false;
        }
        const EGLConfig config = drawable->configs[static_cast<size_t>(format) - 1];
        if (drawable->onWindow) {
            // For the X11 platform this call takes a pointer to the window id, not the id itself.
            // nativeWindow is therefore an unsigned long, the type behind an X11 window id.
            drawable->surface =
                eglCreatePlatformWindowSurface(drawable->display, config, &drawable->nativeWindow, nullptr);
        } else {
            const EGLint attributes[] = {EGL_WIDTH, drawable->width, EGL_HEIGHT, drawable->height, EGL_NONE};
            drawable->surface = eglCreatePbufferSurface(drawable->display, config, attributes);
        }
        if (drawable->surface == EGL_NO_SURFACE) {
            return false;
        }
        drawable->format = format;
        return true;
    }

    bool describePixelFormat(HostGlDrawable handle, int32_t format, SGlPixelFormat& description) override {
        const SDrawable* drawable = findDrawable(handle);
        if (!drawable || format < 1 || static_cast<size_t>(format) > drawable->infos.size()) {
            return false;
        }
        const SGlConfigInfo& info = drawable->infos[static_cast<size_t>(format) - 1];
        // The reset clears whatever the caller had in the description. The values come from the
        // list read at opening, so this works before a format is set. colorBits leaves alpha out:
        // 8 bits in each of the four channels give 24.
        description = SGlPixelFormat();
        description.flags = GL_FORMAT_SUPPORT_OPENGL | GL_FORMAT_DOUBLE_BUFFER |
                            (info.window ? GL_FORMAT_DRAW_TO_WINDOW : 0u);
        description.redBits = static_cast<uint8_t>(info.red);
        description.greenBits = static_cast<uint8_t>(info.green);
        description.blueBits = static_cast<uint8_t>(info.blue);
        description.alphaBits = static_cast<uint8_t>(info.alpha);
        description.colorBits = static_cast<uint8_t>(info.red + info.green + info.blue);
        description.depthBits = static_cast<uint8_t>(info.depth);
        description.stencilBits = static_cast<uint8_t>(info.stencil);
        description.samples = static_cast<uint8_t>(info.samples);
        return true;
    }

    bool offersContextAttributes() const override { return true; }

    HostGlContext createContext(HostGlDrawable drawable) override {
        return createContextWithAttributes(drawable, 0, nullptr);
    }

    HostGlContext createContextWithAttributes(HostGlDrawable handle, HostGlContext share,
                                              const int32_t* attributes) override {
        const SDrawable* drawable = findDrawable(handle);
        // The config comes from the drawable's format, so setPixelFormat must have succeeded
        // before. EGL creates contexts for the API bound to the calling thread, which is OpenGL ES
        // by default, so the binding has to come before eglCreateContext.
        if (!drawable || drawable->format == 0 || !eglBindAPI(EGL_OPENGL_API)) {
            return 0;
        }
        const EGLConfig config = drawable->configs[static_cast<size_t>(drawable->format) - 1];
        EGLContext shared = EGL_NO_CONTEXT;
        if (share != 0) {
            const auto found = m_contexts.find(share);
            // An unknown share handle fails the call; the caller does not get a context that
            // silently shares nothing.
            if (found == m_contexts.end()) {
                return 0;
            }
            shared = found->second.context;
        }
        EGLContext context = EGL_NO_CONTEXT;
        if (attributes) {
            std::vector<EGLint> list;
            // The caller's list is name and value pairs ended by a 0 in place of a name, while
            // EGL's ends with EGL_NONE, so it is copied: {name, 0, 0} becomes {name, 0, EGL_NONE}.
            // A value of 0 does not end it. Names and values go through unchanged, so they must be
            // the ones EGL knows.
            for (const int32_t* at = attributes; *at != 0; at += 2) {
                list.push_back(at[0]);
                list.push_back(at[1]);
            }
            list.push_back(EGL_NONE);
            context = eglCreateContext(drawable->display, config, shared, list.data());
        } else {
            // The fixed-function pipeline needs the compatibility profile; older stacks give
            // their default context instead.
            const EGLint compatibility[] = {EGL_CONTEXT_MAJOR_VERSION,
                                            4,
                                            EGL_CONTEXT_MINOR_VERSION,
                                            5,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                            EGL_NONE};
            context = eglCreateContext(drawable->display, config, shared, compatibility);
            if (context == EGL_NO_CONTEXT) {
                context = eglCreateContext(drawable->display, config, shared, nullptr);
            }
        }
        // Only the path without attributes has tried twice by now; a request with attributes that
        // the driver refuses ends here at once.
        if (context == EGL_NO_CONTEXT) {
            return 0;
        }
        // Drawables and contexts draw from the same counter, so a handle of one kind passed as the
        // other is not found. Counting starts at 1, which leaves 0 for failure.
        const HostGlContext id = m_nextHandle++;
        m_contexts[id] = SContext{drawable->display, context};
        return id;
    }

    bool makeCurrent(HostGlDrawable handle, HostGlContext contextId) override {
        // Two zeros release the thread's current context, and having none to release counts as
        // success. A single zero falls through and fails below, because 0 is never a key of either
        // map.
        if (handle == 0 && contextId == 0) {
            const EGLDisplay current = eglGetCurrentDisplay();
            return current == EGL_NO_DISPLAY ||
                   eglMakeCurrent(current, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
        }
        const SDrawable* drawable = findDrawable(handle);
        const auto context = m_contexts.find(contextId);
        if (!drawable || drawable->surface == EGL_NO_SURFACE || context == m_contexts.end()) {
            return false;
        }
        return eglMakeCurrent(drawable->display, drawable->surface, drawable->surface,
                              context->second.context) == EGL_TRUE;
    }

    bool deleteContext(HostGlContext contextId) override {
        const auto found = m_contexts.find(contextId);
        if (found == m_contexts.end()) {
            return false;
        }
        const bool deleted = eglDestroyContext(found->second.display, found->second.context) == EGL_TRUE;
        // The entry goes even when EGL reports a failure, so the handle cannot be used again
        // either way. A context that is still current is destroyed by EGL only once it is
        // released.
        m_contexts.erase(found);
        return deleted;
    }

    HostGlFunction getProcAddress(const char* name) override {
        // glGetString answers for the current context, so without one there is nothing to judge
        // the name by. What is offered may differ between contexts, so a pointer should be looked
        // up with the context current that will use it.
        if (!name || eglGetCurrentContext() == EGL_NO_CONTEXT) {
            return nullptr;
        }
        // EGL hands out a pointer for any name at all; only what the context offers is real.
        const uint32_t version = parseGlVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        // A core profile context returns null here. listsExtension then finds nothing, and only
        // functions that the version brings are offered.
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!isGlFunctionOffered(name, version, extensions)) {
            return nullptr;
        }
        return reinterpret_cast<HostGlFunction>(eglGetProcAddress(name));
    }

    bool offersSwapInterval() const override { return true; }

    bool setSwapInterval(int32_t interval) override {
        // The interval applies to the surface current on the calling thread, so makeCurrent must
        // come first; without a current display the call returns false.
        const EGLDisplay display = eglGetCurrentDisplay();
        return display != EGL_NO_DISPLAY && eglSwapInterval(display, interval) == EGL_TRUE;
    }

    bool swapBuffers(HostGlDrawable handle) override {
        const SDrawable* drawable = findDrawable(handle);
        // Fails until setPixelFormat has made the surface. On a pbuffer eglSwapBuffers has no
        // effect, as there is no window to show the picture in.
        return drawable && drawable->surface != EGL_NO_SURFACE &&
               eglSwapBuffers(drawable->display, drawable->surface) == EGL_TRUE;
    }

private:
    // The pointer goes into the map's own entry. Adding other drawables leaves it valid;
    // closeDrawable on this handle ends it.
    SDrawable* findDrawable(HostGlDrawable handle) {
        const auto found = m_drawables.find(handle);
        return found == m_drawables.end() ? nullptr : &found->second;
    }

    // An initialised display of the platform; kept for the process, as EGL shares it anyway.
    EGLDisplay initialize(EGLenum platform, void* nativeDisplay) {
        const auto key = std::make_pair(platform, nativeDisplay);
        const auto found = m_displays.find(key);
        if (found != m_displays.end()) {
            return found->second;
        }
        EGLDisplay display = eglGetPlatformDisplay(platform, nativeDisplay, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
            display = EGL_NO_DISPLAY;
        }
        // Failures are stored as well: a platform that did not initialise once gives
        // EGL_NO_DISPLAY on every later call, without another try.
        m_displays[key] = display;
        return display;
    }

    static void listConfigs(SDrawable& drawable) {
        EGLint count = 0;
        // The first call only asks for the number of configs, the second fills the list. The
        // second resize cuts the list to what was really written, so that no empty config is read
        // below.
        if (eglGetConfigs(drawable.display, nullptr, 0, &count) != EGL_TRUE || count <= 0) {
            return;
        }
        drawable.configs.resize(static_cast<size_t>(count));
        eglGetConfigs(drawable.display, drawable.configs.data(), count, &count);
        drawable.configs.resize(static_cast<size_t>(count));
        for (EGLConfig config : drawable.configs) {
            const auto read = [&](EGLint attribute) {
                // value stays 0 when the attribute cannot be read, so such a config counts as
                // lacking it.
                EGLint value = 0;
                eglGetConfigAttrib(drawable.display, config, attribute, &value);
                return static_cast<int32_t>(value);
            };
            SGlConfigInfo info;
            info.red = read(EGL_RED_SIZE);
            info.green = read(EGL_GREEN_SIZE);
            info.blue = read(EGL_BLUE_SIZE);
            info.alpha = read(EGL_ALPHA_SIZE);
            info.depth = read(EGL_DEPTH_SIZE);
            info.stencil = read(EGL_STENCIL_SIZE);
            info.samples = read(EGL_SAMPLES);
            const int32_t surfaces = read(EGL_SURFACE_TYPE);
            info.window = (surfaces & EGL_WINDOW_BIT) != 0;
            info.pbuffer = (surfaces & EGL_PBUFFER_BIT) != 0;
            info.opengl = (read(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) != 0;
            info.visualId = read(EGL_NATIVE_VISUAL_ID);
            drawable.infos.push_back(info);
        }
    }

    // The X11 display, window and visual behind a window of SDL's window system; false for
    // every other window (none, another window system, SDL without X11).
    static bool findX11Window(uint32_t window, void*& display, unsigned long& nativeWindow,
                              int32_t& visualId) {
#if defined(SDL_VIDEO_DRIVER_X11)
        // The cast gives null when another window system is in use, such as the one held in memory
        // for tests; its windows then get a pbuffer.
        const CSdlWindowSystem* sdl = dynamic_cast<const CSdlWindowSystem*>(&getWindowSystem());
        SDL_Window* sdlWindow = sdl && window != 0 ? sdl->getSdlWindow(window) : nullptr;
        if (!sdlWindow) {
            return false;
        }
        SDL_SysWMinfo info;
        // SDL reads the version from info to know which layout the caller was built with, so it
        // must be filled in before the call.
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
            return false;
        }
        display = info.info.x11.display;
        nativeWindow = info.info.x11.window;
        XWindowAttributes attributes;
        // A visual that cannot be read does not fail the search; it is stored as 0, which lifts
        // the visual test in chooseGlConfig.
        visualId = XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) &&
                           attributes.visual
                       ? static_cast<int32_t>(XVisualIDFromVisual(attributes.visual))
                       : 0;
        return true;
#else
        (void)window;
        (void)display;
        (void)nativeWindow;
        (void)visualId;
        return false;
#endif
    }

    std::map<HostGlDrawable, SDrawable> m_drawables;
    std::map<HostGlContext, SContext> m_contexts;
    std::map<std::pair<EGLenum, void*>, EGLDisplay> m_displays;
    uint32_t m_nextHandle = 1;
};

IHostGl* g_layer = nullptr;

} // namespace

uint32_t parseGlVersion(const char* text) {
    // atof stops at the first character that does not belong to the number, so "4.6.0" reads as
    // 4.6 and gives 406. Adding 0.5 makes up for binary fractions: 4.6 - 4 times 10 is slightly
    // below 6 and would otherwise be cut to 5. Only one digit of the minor number counts, and text
    // that does not start with a number gives 0.
    if (!text) {
        return 0;
    }
    const double value = std::atof(text);
    const double major = std::floor(value);
    const double minor = std::floor((value - major) * 10.0 + 0.5);
    return static_cast<uint32_t>(major * 100.0 + minor);
}

// Alpha and samples must match exactly like the colours, so a request without alpha does not get a
// config that has it; depth and stencil are minimums. An X11 window already has its visual, and
// EGL refuses a surface whose config has a different one.
int32_t chooseGlConfig(const std::vector<SGlConfigInfo>& configs, const SGlPixelFormat& request,
                       bool forWindow, int32_t visualId) {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    getChannelSizes(request, red, green, blue);
    int32_t best = -1;
    for (size_t i = 0; i < configs.size(); ++i) {
        const SGlConfigInfo& c = configs[i];
        // Exact colour sizes: systems list their deepest colour first, which the engine's
        // 8-bit pixel paths cannot take.
        const bool fits = c.opengl && (forWindow ? c.window : c.pbuffer) && c.red == red &&
                          c.green == green && c.blue == blue && c.alpha == request.alphaBits &&
                          c.samples == request.samples && c.depth >= request.depthBits &&
                          c.stencil >= request.stencilBits &&
                          (!forWindow || visualId == 0 || c.visualId == visualId);
        if (!fits) {
            continue;
        }
        const SGlConfigInfo* chosen = best < 0 ? nullptr : &configs[static_cast<size_t>(best)];
        // The least depth that fits wins, then the least stencil, and on a full tie the config
        // listed first. Asked for depth 24 and stencil 0, the depth and stencil pairs 32/0, 24/8,
        // 24/0 move best from 0 to 1 to 2.
        if (!chosen || c.depth < chosen->depth || (c.depth == chosen->depth && c.stencil < chosen->stencil)) {
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

bool isGlFunctionOffered(const char* name, uint32_t version, const char* extensions) {
    if (!name) {
        return false;
    }
    for (const SOfferedFunction& function : kOfferedFunctions) {
        if (std::strcmp(function.name, name) != 0) {
            continue;
        }
        // A version that is high enough settles it without a look at the extensions.
        // glProvokingVertex in a 3.1 context has 301 against 302, so GL_ARB_provoking_vertex
        // decides; glStencilFuncSeparate below 200 has no extension to fall back on and is not
        // offered.
        if (function.version != kNever && version >= function.version) {
            return true;
        }
        for (const char* extension : function.extensions) {
            if (extension && listsExtension(extensions, extension)) {
                return true;
            }
        }
        return false;
    }
    return false;
}

IHostGl& getHostGl() {
    // A replacement comes first, so the EGL layer is not even made while one is set.
    if (g_layer) {
        return *g_layer;
    }
    // Never destroyed: contexts may outlive static destruction order.
    static CEglHostGl* s_egl = new CEglHostGl();
    return *s_egl;
}

// Only the pointer is kept: the layer stays the caller's and must live until it is replaced. Null
// brings the EGL layer back, and passing the returned pointer in again restores the earlier state.
// Handles belong to the layer that gave them out, so those of one layer mean nothing to the next.
IHostGl* setHostGl(IHostGl* layer) {
    IHostGl* previous = g_layer;
    g_layer = layer;
    return previous;
}

} // namespace host
} // namespace tov
