#pragma once

#include "engine/audio/AudioDriver.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ContentProcessorsManager.h"
#include "engine/scene/NodeFactory.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/XmlSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {

class CEvent;

namespace test {

// The device's content services as the built-in processors see them: a memory file system, a
// recording video driver, an optional audio driver, a node factory, the processors manager over
// them and one content manager, with driver events delivered in the device's order.
struct SLoaderWorld {
    // audio may be null (no sounds load).
    explicit SLoaderWorld(audio::IAudioDriver* audio = nullptr);
    ~SLoaderWorld();
    SLoaderWorld(const SLoaderWorld&) = delete;
    SLoaderWorld& operator=(const SLoaderWorld&) = delete;

    // Stores a file of the memory file system.
    void addFile(const std::u16string& path, const std::string& bytes) { fileSystem->files[path] = bytes; }
    // A request through the content manager (one reference for the caller, or null).
    content::IContentObject* request(uint32_t type, const char16_t* path, bool relative = false);
    // The cached object of type under path, borrowed; null when absent.
    content::IContentObject* find(uint32_t type, const char16_t* path);
    // The event delivered as the device does: the processors manager (-1), then the content
    // manager (1), each in phase 1.
    void deliver(CEvent* event);
    // Events 10 then 11 with next (the device replacing its video driver).
    void replaceVideoDriver(video::IDriver* next);
    // Events 12 then 13 with next.
    void replaceAudioDriver(audio::IAudioDriver* next);

    core::CRefHolder<CMemoryFileSystem> fileSystem;
    core::CRefHolder<CRecordingDriver> driver;
    core::CRefHolder<scene::CNodeFactory> nodeFactory;
    core::CRefHolder<content::CContentProcessorsManager> processors;
    core::CRefHolder<content::CContentManager> manager;
};

// The element and end-element nodes of the XML writer's bytes (with or without its header), up
// to the end of the root element (the reader hands the last node out twice).
std::vector<SXmlNode> elementsOf(const std::string& bytes);

// A mono WAV file of a ramp of frames frames (makeRampWav), as bytes.
std::string wavFileBytes(uint32_t frames);

// A PNG file of width x height RGB pixels drawn from seed, as bytes.
std::string pngFileBytes(uint32_t width, uint32_t height, uint32_t seed = 1);

} // namespace test
} // namespace tov
