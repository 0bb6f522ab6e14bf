/*
 * Serves content by type code and path from a two-level cache, by type and then by name id, and
 * fills it on a miss through the type's processor. A request resolves its path, looks in the
 * cache, opens the file, lets the processor build the object, offers it to the cache and ends in
 * handOut, which settles the caller's reference. The cache owns one reference per entry. Saving
 * goes through a file in memory that replaces the target only once it is complete. Driver events
 * update the manager's own driver before the processors of the cached types see them.
 */
#include "engine/io/ContentManager.h"

#include "engine/core/Logger.h"
#include "engine/core/Paths.h"
#include "engine/io/ContentProcessorsManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/video/Driver.h"

namespace tov {
namespace content {

TOV_BEGIN_EVENT_HANDLER_MAP(CContentManager, IEventHandler)
TOV_EVENT_HANDLER(CEventVideoDriverReleased, onVideoDriverReleased)
TOV_EVENT_HANDLER(CEventVideoDriverCreated, onVideoDriverCreated)
TOV_END_EVENT_HANDLER_MAP()

namespace {

// Saved content is gathered in memory in blocks of this many bytes.
constexpr int32_t STAGING_BLOCK_SIZE = 64 * 1024;

// One processor's turn at a device event over the cached objects of its type.
struct SContentEventTarget {
    IContentProcessor* processor;
    // Points into m_cache itself, so what the processor changes is the live cache.
    ContentCacheMap* cache;
    int32_t priority;
    // Ascending, so a processor of priority 0 handles the event before one of priority 1.
    bool operator<(const SContentEventTarget& other) const { return priority < other.priority; }
};

bool hasTimgTwin(uint32_t type) {
    return type == CONTENT_TYPE_IMAGE || type == CONTENT_TYPE_ATLAS_TEXTURE || type == CONTENT_TYPE_TEXTURE;
}

// Only the file name's extension is replaced: a dot in a folder name ("data.old/pic") is kept.
core::CStringW timgTwinOf(const core::CStringW& path) {
    // In "ui/pic.png" the dot at 6 lies after the slash at 2, giving "ui/pic.timg"; in
    // "data.old/pic" the dot at 4 lies before the slash at 8, so the whole path is kept and
    // becomes "data.old/pic.timg".
    const int32_t dot = path.findLast(u'.');
    const int32_t slash = path.findLast(u'/');
    const int32_t backslash = path.findLast(u'\\');
    const int32_t separator = slash > backslash ? slash : backslash;
    core::CStringW twin = dot > separator ? path.slice(0, dot) : path;
    twin += u".timg";
    return twin;
}

} // namespace

CContentManager::CContentManager(video::IDriver* videoDriver, io::IVirtualFileSystem* fileSystem,
                                 IContentProcessorsManager* processors)
    : m_videoDriver(IReferenceCounted::addRefIfNotNull(videoDriver)),
      m_fileSystem(IReferenceCounted::addRefIfNotNull(fileSystem)),
      m_processors(IReferenceCounted::addRefIfNotNull(processors)) {
    setEventCategoryMask(EVENT_CATEGORY_DEVICE);
    // This bottom entry is what lets resolvePath and makeRelativePath read back() without testing
    // for an empty stack.
    m_baseFolders.push_back(core::CStringW());
}

CContentManager::~CContentManager() {
    // The cached objects go first, while the manager still holds the processors, driver and file
    // system.
    clearCache();
    releaseAndClear(m_processors);
    releaseAndClear(m_videoDriver);
    releaseAndClear(m_fileSystem);
}

bool CContentManager::onVideoDriverReleased(CEventVideoDriverReleased*) {
    releaseAndClear(m_videoDriver);
    return false;
}

bool CContentManager::onVideoDriverCreated(CEventVideoDriverCreated* event) {
    assignReference(m_videoDriver, event->getDriver());
    return false;
}

bool CContentManager::passEventToContent(int32_t, CEvent* event) {
    if (!m_processors) {
        return false;
    }
    // The cache is walked in type code order, which says nothing about priority, so the turns are
    // gathered first and sorted before any processor runs.
    core::CArray<SContentEventTarget> targets;
    for (TypeCacheMap::CIterator entry = m_cache.begin(); entry != m_cache.end(); ++entry) {
        ContentCacheMap& cache = entry.getNode()->getValue();
        if (cache.size() == 0) {
            continue;
        }
        IContentProcessor* processor = m_processors->getProcessor(entry.getNode()->getKey());
        if (processor) {
            targets.push_back({processor, &cache, processor->getEventPriority()});
        }
    }
    targets.sort();
    // The inner maps stay where they are while processors work on them: map nodes never move and
    // inner maps are never erased.
    for (const SContentEventTarget& target : targets) {
        // A processor may request content here. A type that had nothing cached when the targets
        // were gathered gets no turn for this event.
        target.processor->onContentEvent(event, *target.cache);
    }
    return false;
}

IContentObject* CContentManager::requestContentFromFile(uint32_t type, io::IInputFile* file) {
    if (!file) {
        return nullptr;
    }
    const CCreationParams key(this, file->getPath());
    // On a hit the file is not read at all; only its path matters.
    if (IContentObject* found = findContent(type, key)) {
        return handOut(found, false, true);
    }
    return loadAndHandOut(type, file, key);
}

IContentObject* CContentManager::requestContent(uint32_t type, const core::CStringW& path, bool relative) {
    if (path.empty()) {
        return nullptr;
    }
    // Resolving comes before the key is made, so one file requested relatively from two base
    // folders can share a cache entry.
    const core::CStringW resolved = relative ? resolvePath(path) : path;
    const CCreationParams key(this, resolved);
    if (IContentObject* found = findContent(type, key)) {
        return handOut(found, false, true);
    }
    io::IInputFile* file = openContentFile(type, resolved);
    if (!file) {
        // The insert succeeds only for an id not yet in the map. Later misses stay quiet but still
        // try to open the file, so one that appears afterwards loads normally. The type is not
        // part of the id: a path missed as one type is not reported again for another.
        if (m_missingFiles.insert(key.getNameId(), true).second) {
            core::getLogger()->log(u"Content file not found: " + resolved, core::LOG_ERROR);
        }
        return nullptr;
    }
    // Named by the requested path, not by the ".timg" twin that may have opened.
    IContentObject* result = loadAndHandOut(type, file, key);
    // Ends the request's own hold on the file; content that goes on reading from it needs a
    // reference of its own.
    file->release();
    return result;
}

io::IInputFile* CContentManager::openContentFile(uint32_t type, const core::CStringW& path) {
    if (!m_fileSystem) {
        return nullptr;
    }
    io::IInputFile* file = m_fileSystem->openFile(path);
    // The requested path wins whenever it opens; the twin is tried only after it fails.
    if (!file && hasTimgTwin(type)) {
        file = m_fileSystem->openFile(timgTwinOf(path));
    }
    return file;
}

IContentObject* CContentManager::loadAndHandOut(uint32_t type, io::IInputFile* file,
                                                const CCreationParams& key) {
    bool cached = false;
    IContentObject* object = loadThroughProcessor(type, file, key, cached);
    return object ? handOut(object, true, cached) : nullptr;
}

IContentObject* CContentManager::loadThroughProcessor(uint32_t type, io::IInputFile* file,
                                                      const CCreationParams& key, bool& cached) {
    cached = false;
    IContentProcessor* processor = m_processors ? m_processors->getProcessor(type) : nullptr;
    if (!processor) {
        return nullptr;
    }
    IContentObject* object = processor->loadContent(this, file, key);
    // The entry is filed under the object's own creation parameters, not under key, so a processor
    // must build the object with the parameters it was given or the next request will miss it.
    if (object && addContentWithOwnKey(object)) {
        // The cache's reference is the object's only one until it is handed out.
        object->release();
        cached = true;
    }
    return object;
}

// Every path must leave the caller one reference. A fresh shared object that was cached arrives
// with the cache's one and leaves with two. If the cache refused it, the added reference and the
// release below cancel out and the processor's passes to the caller. Content without the share
// flag is cloned, and the cached object stays behind as the model.
IContentObject* CContentManager::handOut(IContentObject* object, bool fresh, bool cached) {
    // addContent refuses everything while sharing is off, so the object still carries the
    // processor's reference. Cache hits are not fresh and go on to the flags.
    if (fresh && !m_sharingOnLoad) {
        return object;
    }
    const uint32_t flags = object->getContentFlags();
    if ((flags & CONTENT_FLAG_UNCACHED) != 0) {
        return object;
    }
    IContentObject* result;
    if ((flags & CONTENT_FLAG_SHARE) != 0) {
        object->addRef();
        result = object;
    } else {
        result = object->clone();
    }
    // Has to follow the addRef or clone above; released earlier, the object could be gone before
    // it was used.
    if (fresh && !cached) {
        // The cache refused it (its name was taken meanwhile): the processor's reference would
        // otherwise be left to nobody.
        object->release();
    }
    return result;
}

IContentObject* CContentManager::findContent(uint32_t type, const CCreationParams& key) {
    // Uses find rather than the index operator, which would create an empty inner map for each
    // type merely asked about.
    TypeCacheMap::CIterator entry = m_cache.find(type);
    if (entry == m_cache.end()) {
        return nullptr;
    }
    ContentCacheMap& cache = entry.getNode()->getValue();
    ContentCacheMap::CIterator found = cache.find(key.getNameId());
    return found == cache.end() ? nullptr : found.getNode()->getValue();
}

bool CContentManager::saveContent(uint32_t type, IContentObject* object, const core::CStringW& path,
                                  uintptr_t parameter) {
    IContentProcessor* processor = m_processors ? m_processors->getProcessor(type) : nullptr;
    if (!processor || !m_fileSystem) {
        return false;
    }
    // Opening the target first would empty it even when the processor then refuses or fails
    // half-way; the staged copy is named like the target, which is what processors report.
    io::IOutputFile* staged = m_fileSystem->createVirtualFile(path, STAGING_BLOCK_SIZE);
    if (!staged) {
        return false;
    }
    // The order matters: the target is touched only after the processor has reported success.
    const bool saved =
        processor->saveContent(this, object, staged, parameter) && writeStagedFile(staged, path);
    staged->release();
    return saved;
}

bool CContentManager::writeStagedFile(io::IOutputFile* staged, const core::CStringW& path) {
    // The same object seen through its reading side, so no extra reference is held and the
    // caller's release of staged covers both. The rewind is needed because the processor's writing
    // moved the position.
    io::IInputFile* source = dynamic_cast<io::IInputFile*>(staged);
    if (!source || !source->seek(0, false)) {
        return false;
    }
    // A failed write must not cost the file it was to replace.
    return io::writeFileReplacing(m_fileSystem, path, source->getSize(), [source](io::IOutputFile* target) {
        uint8_t buffer[4096];
        for (;;) {
            // A staged file of 10000 bytes is copied as 4096, 4096 and 1808; the next read gives 0
            // and ends the loop. A short write counts as failure.
            const int32_t count = source->read(buffer, sizeof(buffer));
            if (count <= 0) {
                return true;
            }
            if (target->write(buffer, count) != count) {
                return false;
            }
        }
    });
}

bool CContentManager::addContent(const CCreationParams& key, IContentObject* object) {
    if (!object || !m_sharingOnLoad || (object->getContentFlags() & CONTENT_FLAG_UNCACHED) != 0) {
        return false;
    }
    // An inner map, once made, stays even when it empties.
    ContentCacheMap& cache = m_cache[object->getContentType()];
    // The reference is added only after the insert succeeds, so a refused object's count is
    // unchanged.
    if (!cache.insert(key.getNameId(), object).second) {
        return false;
    }
    object->addRef();
    return true;
}

bool CContentManager::addContentWithOwnKey(IContentObject* object) {
    return object ? addContent(object->getCreationParams(), object) : false;
}

void CContentManager::removeContent(IContentObject* object) {
    if (!object) {
        return;
    }
    // The entry is looked up by the object's current type code and name, so both must still be
    // what they were when it was cached. Only the cache's reference is dropped; the caller keeps
    // its own.
    TypeCacheMap::CIterator entry = m_cache.find(object->getContentType());
    if (entry == m_cache.end()) {
        return;
    }
    ContentCacheMap& cache = entry.getNode()->getValue();
    ContentCacheMap::CIterator found = cache.find(object->getCreationParams().getNameId());
    if (found == cache.end()) {
        return;
    }
    // The entry goes before the release, so a destructor that asks the cache finds it gone.
    IContentObject* cached = found.getNode()->getValue();
    cache.erase(found);
    cached->release();
}

void CContentManager::releaseUnusedContent() {
    for (TypeCacheMap::CIterator entry = m_cache.begin(); entry != m_cache.end(); ++entry) {
        ContentCacheMap& cache = entry.getNode()->getValue();
        for (ContentCacheMap::CIterator item = cache.begin(); item != cache.end();) {
            IContentObject* object = item.getNode()->getValue();
            // A count of 1 is the cache's own reference. An object freed up only after its entry
            // was passed waits for the next call.
            if (object->getReferenceCount() == 1) {
                item = cache.erase(item);
                object->release();
            } else {
                ++item;
            }
        }
    }
}

// Objects still referenced elsewhere live on. The record of missing paths is kept, so those
// already reported stay quiet.
void CContentManager::clearCache() {
    for (TypeCacheMap::CIterator entry = m_cache.begin(); entry != m_cache.end(); ++entry) {
        core::releaseAllValues(entry.getNode()->getValue());
    }
}

// Each push needs its pop, also when a load fails, or later relative requests resolve against the
// wrong folder.
void CContentManager::pushBaseFolder(const core::CStringW& path) {
    m_baseFolders.push_back(path);
}

core::CStringW CContentManager::popBaseFolder() {
    if (m_baseFolders.size() <= 1) {
        return core::CStringW();
    }
    // Copied before the erase, which destroys the stored string.
    const core::CStringW top = m_baseFolders.back();
    m_baseFolders.erase(m_baseFolders.size() - 1);
    return top;
}

core::CStringW CContentManager::resolvePath(const core::CStringW& path) {
    return core::flattenPath(m_baseFolders.back(), path);
}

core::CStringW CContentManager::makeRelativePath(const core::CStringW& path) {
    return core::makeRelativePath(m_baseFolders.back(), path);
}

} // namespace content
} // namespace tov
