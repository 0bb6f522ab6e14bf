#pragma once

#include "engine/core/CreationParams.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Map.h"
#include "engine/io/ContentObject.h"
#include "engine/io/Files.h"

#include <cstdint>

namespace tov {

class CEventVideoDriverReleased;
class CEventVideoDriverCreated;
class CEventAudioDriverReleased;
class CEventAudioDriverCreated;

namespace content {

class CContentManager;

// A content manager's cached objects of one type: content name id to object, one counted
// reference each.
using ContentCacheMap = core::CMap<int32_t, IContentObject*>;

// Builds the content objects of one type code from opened files, writes them back and looks
// after the cached objects of its type when the device replaces a driver. Reference counted.
// The category mask is 0 unless the processor wants device events (EVENT_CATEGORY_DEVICE).
class IContentProcessor : public IEventHandler {
    // Routes events 10 to 13 to the four driver operations below.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // The order key by which a content manager passes events to cached content; 0 by default.
    virtual int32_t getEventPriority() const { return 0; }
    // The type code of the objects the processor builds.
    virtual uint32_t getContentType() const = 0;
    // A new object read from file (opened and kept by the caller) carrying params, with one
    // reference for the caller; null when the file holds none.
    virtual IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                        const CCreationParams& params) = 0;
    // Writes object into file (kept by the caller); parameter's meaning is the processor's (for
    // images a pointer to the quality). False when nothing could be written.
    virtual bool saveContent(CContentManager* manager, IContentObject* object, io::IOutputFile* file,
                             uintptr_t parameter) = 0;
    // Reacts to a device event on behalf of manager's cached objects of the type; may release
    // entries and erase them from cache.
    virtual void onContentEvent(CEvent* event, ContentCacheMap& cache) = 0;

    // The device is about to release its video driver; the default does nothing and gives false.
    virtual bool onVideoDriverReleased(CEventVideoDriverReleased* event);
    // A new video driver is in the event; the default does nothing and gives false.
    virtual bool onVideoDriverCreated(CEventVideoDriverCreated* event);
    // The device is about to release its audio driver; the default does nothing and gives false.
    virtual bool onAudioDriverReleased(CEventAudioDriverReleased* event);
    // A new audio driver is in the event; the default does nothing and gives false.
    virtual bool onAudioDriverCreated(CEventAudioDriverCreated* event);

protected:
    ~IContentProcessor() override = default;
};

} // namespace content
} // namespace tov
