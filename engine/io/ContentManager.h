#pragma once

#include "engine/core/Array.h"
#include "engine/core/CreationParams.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Map.h"
#include "engine/core/Strings.h"
#include "engine/io/ContentObject.h"
#include "engine/io/ContentProcessor.h"
#include "engine/io/Files.h"

#include <cstdint>

namespace tov {

namespace io {
class IVirtualFileSystem;
} // namespace io
namespace video {
class IDriver;
} // namespace video

namespace content {

class IContentProcessorsManager;

// The one place content objects are requested from: by type code and path, resolved against a
// stack of base folders and cached under (type code, interned path). Every content object handed
// out carries one reference for the caller, except findContent's.
class IContentManager : public IEventHandler {
public:
    // The children phase of dispatch: passEventToContent.
    bool passToChildren(int32_t phase, CEvent* event) override { return passEventToContent(phase, event); }
    // Offers a device event to the cached content through the processors of its types. False.
    virtual bool passEventToContent(int32_t phase, CEvent* event) = 0;
    // With sharing off nothing enters the cache and fresh objects are handed out as loaded.
    virtual void setSharingOnLoad(bool sharing) = 0;
    virtual bool getSharingOnLoad() const = 0;
    // The content of type read from file (opened and kept by the caller), named and cached by
    // the file's path; null when no processor builds it.
    virtual IContentObject* requestContentFromFile(uint32_t type, io::IInputFile* file) = 0;
    // The content of type at path (resolved against the top base folder when relative); null for
    // an empty path, a file found nowhere (one ERR line naming it, the first time a path is missed)
    // or content no processor builds.
    virtual IContentObject* requestContent(uint32_t type, const core::CStringW& path, bool relative) = 0;
    // The cached object of type under key's name, borrowed (no reference added); null when absent.
    virtual IContentObject* findContent(uint32_t type, const CCreationParams& key) = 0;
    // Writes object to the disk file path (unchanged by base folders) through type's processor,
    // passing parameter on; false without a processor, when the processor refuses or when the file
    // cannot be written.
    virtual bool saveContent(uint32_t type, IContentObject* object, const core::CStringW& path,
                             uintptr_t parameter) = 0;
    // Caches object under its own type code and key's name with a reference of the cache's own;
    // false, changing nothing, for null, with sharing off, for a never-cached object or when the
    // name is already cached (the first object stays).
    virtual bool addContent(const CCreationParams& key, IContentObject* object) = 0;
    // addContent under the object's own creation parameters.
    virtual bool addContentWithOwnKey(IContentObject* object) = 0;
    // Drops the cache entry under the object's key (whichever object it holds); nothing when none.
    virtual void removeContent(IContentObject* object) = 0;
    // One pass in key order releasing the cached objects that only the cache holds.
    virtual void releaseUnusedContent() = 0;
    // Releases every cached object.
    virtual void clearCache() = 0;
    // Pushes a base folder (normally the path of the file being loaded).
    virtual void pushBaseFolder(const core::CStringW& path) = 0;
    // Removes and returns the top base folder; the first, empty entry stays (empty is returned).
    virtual core::CStringW popBaseFolder() = 0;
    // path resolved beside the top base folder (core::flattenPath).
    virtual core::CStringW resolvePath(const core::CStringW& path) = 0;
    // path expressed relative to the top base folder (core::makeRelativePath).
    virtual core::CStringW makeRelativePath(const core::CStringW& path) = 0;

protected:
    ~IContentManager() override = default;
};

// The content manager of the device's drivers, file system and processors: a device event
// receiver (category 1) that keeps its video driver current and passes driver events on to the
// cached content. Main thread only.
class CContentManager : public IContentManager {
    // Routes events 10 and 11 to the manager's own driver operations.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // Takes a reference to each of the three that is not null. Sharing on, the base-folder stack
    // holding the empty string, an empty cache.
    CContentManager(video::IDriver* videoDriver, io::IVirtualFileSystem* fileSystem,
                    IContentProcessorsManager* processors);

    bool passEventToContent(int32_t phase, CEvent* event) override;
    void setSharingOnLoad(bool sharing) override { m_sharingOnLoad = sharing; }
    bool getSharingOnLoad() const override { return m_sharingOnLoad; }
    IContentObject* requestContentFromFile(uint32_t type, io::IInputFile* file) override;
    // A missing image, texture or atlas texture is tried once more with the file name's extension
    // made ".timg" (appended when it has none), still named and cached by the requested path.
    IContentObject* requestContent(uint32_t type, const core::CStringW& path, bool relative) override;
    IContentObject* findContent(uint32_t type, const CCreationParams& key) override;
    // The object is written to memory first: a refused or failed save leaves the target as it was.
    bool saveContent(uint32_t type, IContentObject* object, const core::CStringW& path,
                     uintptr_t parameter) override;
    bool addContent(const CCreationParams& key, IContentObject* object) override;
    bool addContentWithOwnKey(IContentObject* object) override;
    void removeContent(IContentObject* object) override;
    // Types in ascending code order, names in ascending id order; an object whose last other
    // holder goes during the pass is released in the same pass when its entry comes later.
    void releaseUnusedContent() override;
    void clearCache() override;
    void pushBaseFolder(const core::CStringW& path) override;
    core::CStringW popBaseFolder() override;
    core::CStringW resolvePath(const core::CStringW& path) override;
    core::CStringW makeRelativePath(const core::CStringW& path) override;

    // Drops the video driver (null). False, so dispatch goes on to passEventToContent.
    virtual bool onVideoDriverReleased(CEventVideoDriverReleased* event);
    // Holds the event's driver with a reference of its own. False, as above.
    virtual bool onVideoDriverCreated(CEventVideoDriverCreated* event);

    // The typed request: requestContent with T's type code (SContentTypeOf), the result converted
    // to T. One reference for the caller; null when nothing loaded or when the content is not of
    // class T (its reference is then dropped).
    template <class T> T* createContent(const core::CStringW& path, bool relative) {
        return toContentClass<T>(requestContent(SContentTypeOf<T>::value, path, relative));
    }
    // The same over requestContentFromFile.
    template <class T> T* createContentFromFile(io::IInputFile* file) {
        return toContentClass<T>(requestContentFromFile(SContentTypeOf<T>::value, file));
    }

    // The video driver held, not referenced for the caller; may be null.
    video::IDriver* getVideoDriver() const { return m_videoDriver; }

protected:
    // Clears the cache, then releases the processors manager, the video driver and the file system.
    ~CContentManager() override;

private:
    using TypeCacheMap = core::CMap<uint32_t, ContentCacheMap>;

    template <class T> static T* toContentClass(IContentObject* object) {
        // Tested by class: a file may hold content of another class than the one asked for (a
        // scene file's root may be a plain node).
        T* typed = dynamic_cast<T*>(object);
        if (object != nullptr && typed == nullptr) {
            object->release();
        }
        return typed;
    }

    // The processor's object for file under key, offered to the cache (cached tells whether the
    // cache took it); null without a processor or when the processor builds nothing.
    IContentObject* loadThroughProcessor(uint32_t type, io::IInputFile* file, const CCreationParams& key,
                                         bool& cached);
    // Loads file's content under key and hands it out; null when nothing was loaded.
    IContentObject* loadAndHandOut(uint32_t type, io::IInputFile* file, const CCreationParams& key);
    // What a request hands out for object by its content flags; fresh tells whether it was just
    // loaded, cached whether the cache then took it.
    IContentObject* handOut(IContentObject* object, bool fresh, bool cached);
    // The file at path, or for an image, texture or atlas texture its ".timg" twin; null when
    // neither opens.
    io::IInputFile* openContentFile(uint32_t type, const core::CStringW& path);
    // Copies what staged holds into the disk file path through a temporary file beside it; the
    // old file stays when anything fails.
    bool writeStagedFile(io::IOutputFile* staged, const core::CStringW& path);

    video::IDriver* m_videoDriver = nullptr;
    io::IVirtualFileSystem* m_fileSystem = nullptr;
    bool m_sharingOnLoad = true;
    IContentProcessorsManager* m_processors = nullptr;
    core::CArray<core::CStringW> m_baseFolders;
    TypeCacheMap m_cache;
    // The name ids of the paths found nowhere so far, each said once: a request repeated every
    // frame must not repeat its line.
    core::CMap<int32_t, bool> m_missingFiles;
};

} // namespace content
} // namespace tov
