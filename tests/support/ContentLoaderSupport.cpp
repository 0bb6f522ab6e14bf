/*
 * Wires the real content managers to a memory file system and a recording video driver, and turns
 * generated sounds, images and XML into plain bytes for it. Requests go through the content
 * manager, which reaches the processors given to it at construction. Replacing a driver is played
 * through as two events, released and then created, each offered to the processors before the
 * content manager.
 */
#include "tests/support/ContentLoaderSupport.h"

#include "engine/core/EventHandler.h"
#include "engine/platform/DeviceEvents.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/ImageFixtures.h"

namespace tov {
namespace test {

// The processors need the file system, driver and node factory, and the manager needs the
// processors, so the members have to stay declared in this order.
SLoaderWorld::SLoaderWorld(audio::IAudioDriver* audio)
    : fileSystem(new CMemoryFileSystem()), driver(new CRecordingDriver()),
      nodeFactory(new scene::CNodeFactory()), processors(new content::CContentProcessorsManager(
                                                  driver.get(), audio, fileSystem.get(), nodeFactory.get())),
      manager(new content::CContentManager(driver.get(), fileSystem.get(), processors.get())) {}

SLoaderWorld::~SLoaderWorld() {
    // The cached content goes before the processors that made it.
    manager.set(nullptr);
}

content::IContentObject* SLoaderWorld::request(uint32_t type, const char16_t* path, bool relative) {
    return manager->requestContent(type, core::CStringW(path), relative);
}

content::IContentObject* SLoaderWorld::find(uint32_t type, const char16_t* path) {
    return manager->findContent(type, content::CCreationParams(manager.get(), core::CStringW(path)));
}

void SLoaderWorld::deliver(CEvent* event) {
    for (IEventHandler* receiver :
         {static_cast<IEventHandler*>(processors.get()), static_cast<IEventHandler*>(manager.get())}) {
        // A receiver whose mask lacks the event's category is passed over, and one whose dispatch
        // returns true keeps the event from the next.
        if ((receiver->getEventCategoryMask() & event->getCategory()) != 0 &&
            receiver->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, event)) {
            return;
        }
    }
}

// Only the receivers learn of next: the driver member goes on holding the recording driver made at
// construction.
void SLoaderWorld::replaceVideoDriver(video::IDriver* next) {
    core::CRefHolder<CEventVideoDriverReleased> released(new CEventVideoDriverReleased());
    deliver(released.get());
    core::CRefHolder<CEventVideoDriverCreated> created(new CEventVideoDriverCreated(next));
    deliver(created.get());
}

void SLoaderWorld::replaceAudioDriver(audio::IAudioDriver* next) {
    core::CRefHolder<CEventAudioDriverReleased> released(new CEventAudioDriverReleased());
    deliver(released.get());
    core::CRefHolder<CEventAudioDriverCreated> created(new CEventAudioDriverCreated(next));
    deliver(created.get());
}

std::vector<SXmlNode> elementsOf(const std::string& bytes) {
    // The writer's text is UTF-16LE; without its header the reader needs the mark to know it.
    const bool marked = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    // The mark is added only where it is missing, as a second one would reach the reader as text.
    core::CRefHolder<io::CXmlReader> reader(readerOf(marked ? bytes : "\xFF\xFE" + bytes));
    std::vector<SXmlNode> elements;
    for (const SXmlNode& node : readNodes(reader.get())) {
        if (node.type == io::XML_NODE_ELEMENT || node.type == io::XML_NODE_ELEMENT_END) {
            elements.push_back(node);
        }
        // The first end node with the root's name ends the list, so no element inside the root may
        // share that name. Stopping here also keeps out the repeated last node.
        if (node.type == io::XML_NODE_ELEMENT_END && !elements.empty() &&
            node.name == elements.front().name) {
            break;
        }
    }
    return elements;
}

std::string wavFileBytes(uint32_t frames) {
    const std::vector<uint8_t> wav = makeRampWav(frames, 1);
    return std::string(wav.begin(), wav.end());
}

std::string pngFileBytes(uint32_t width, uint32_t height, uint32_t seed) {
    const Bytes png = writePng(samplePngRecipe(PNG_FIXTURE_RGB, 8, width, height, false, false, seed));
    return std::string(png.begin(), png.end());
}

} // namespace test
} // namespace tov
