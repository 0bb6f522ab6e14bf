/*
 * Stands in for the file system, content objects, processors and processors manager, and records
 * what the code under test does with them. Reads look in the files a test stored, then in those
 * written through the file system, so saved content can be loaded again. A fake processor turns a
 * file's bytes into the text of a fake object and writes that text back on saving. Switches on the
 * fakes bring about failures, and the counters, path lists and log show the order of events.
 */
#include "tests/support/ContentSupport.h"

#include "engine/io/MemoryFiles.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/video/Driver.h"
#include "tests/support/XmlSupport.h"

#include <cstring>

namespace tov {
namespace test {

namespace {

// A memory file named name over a copy of bytes, freed with the file.
io::IInputFile* namedMemoryFile(const std::string& bytes, const core::CStringW& name) {
    // An empty text still gets a block of one byte, while the file's length stays 0.
    uint8_t* block = new uint8_t[bytes.size() ? bytes.size() : 1];
    std::memcpy(block, bytes.data(), bytes.size());
    return new io::CMemoryFile(block, static_cast<int32_t>(bytes.size()), name, true);
}

} // namespace

io::IInputFile* CMemoryFileSystem::openFile(const core::CStringW& path) {
    // Noted before the lookup, so paths that turn out to be missing are listed too.
    opened.push_back(units(path));
    auto found = files.find(units(path));
    if (found != files.end()) {
        return namedMemoryFile(found->second, path);
    }
    // Stored files win over written ones of the same path. The word "none" marks a missing file
    // here, so a test cannot use it as the whole content of a written one.
    const std::string bytes = written(units(path));
    return bytes == "none" ? nullptr : namedMemoryFile(bytes, path);
}

io::IOutputFile* CMemoryFileSystem::openWriteFile(const core::CStringW& path, bool) {
    openedForWriting.push_back(units(path));
    if (failWrites) {
        return nullptr;
    }
    io::IOutputFile* file = createVirtualFile(path, 256);
    // This reference belongs to m_writeFiles and keeps the bytes readable for written() after the
    // caller has released the file. deleteFile() or the destructor drops it.
    file->addRef();
    m_writeFiles.emplace_back(units(path), file);
    return file;
}

bool CMemoryFileSystem::renameFile(const core::CStringW& oldPath, const core::CStringW& newPath) {
    // Renames just the newest file of that path. One already under the new path stays in the list,
    // and written() then finds whichever of the two was opened last. Stored files are not touched.
    for (auto entry = m_writeFiles.rbegin(); entry != m_writeFiles.rend(); ++entry) {
        if (entry->first == units(oldPath)) {
            entry->first = units(newPath);
            return true;
        }
    }
    return false;
}

bool CMemoryFileSystem::deleteFile(const core::CStringW& path) {
    bool found = false;
    // Unlike a rename, this takes out every written file of the path, so an older version cannot
    // show up again. erase gives the next entry, hence no step forward in that branch.
    for (auto entry = m_writeFiles.begin(); entry != m_writeFiles.end();) {
        if (entry->first == units(path)) {
            entry->second->release();
            entry = m_writeFiles.erase(entry);
            found = true;
        } else {
            ++entry;
        }
    }
    return found;
}

std::string CMemoryFileSystem::written(const std::u16string& path) {
    for (auto entry = m_writeFiles.rbegin(); entry != m_writeFiles.rend(); ++entry) {
        if (entry->first == path) {
            // The list holds output files and fileBytes reads an input file, so the virtual file
            // has to offer both interfaces.
            return fileBytes(dynamic_cast<io::IInputFile*>(entry->second));
        }
    }
    return "none";
}

CMemoryFileSystem::~CMemoryFileSystem() {
    for (auto& entry : m_writeFiles) {
        entry.second->release();
    }
}

CFakeContent::CFakeContent(const content::CCreationParams& params, uint32_t type, uint32_t flags,
                           std::string text, bool cloneable)
    : IContentObject(params, flags), m_type(type), m_text(std::move(text)), m_cloneable(cloneable) {
    // Clones pass through this constructor too, so live returns to its starting value only when
    // the copies are gone as well.
    ++live;
}

CFakeContent::~CFakeContent() {
    releaseAndClear(m_held);
    --live;
}

// The copy shares the parameters, flags and text, but not the object given to hold().
content::IContentObject* CFakeContent::clone() const {
    if (!m_cloneable) {
        return nullptr;
    }
    CFakeContent* copy =
        new CFakeContent(getCreationParams(), m_type, getContentFlags(), m_text, m_cloneable);
    copy->m_isClone = true;
    return copy;
}

void CFakeContent::hold(IReferenceCounted* object) {
    assignReference(m_held, object);
}

std::u16string CFakeContent::getName() const {
    return units(getCreationParams().getName());
}

CFakeProcessor::CFakeProcessor(uint32_t type, uint32_t contentFlags, std::vector<std::string>* log,
                               uint32_t categoryMask, int32_t priority)
    : m_type(type), m_contentFlags(contentFlags), m_log(log), m_priority(priority) {
    setEventCategoryMask(categoryMask);
}

CFakeProcessor::~CFakeProcessor() {
    releaseAndClear(m_videoDriver);
}

void CFakeProcessor::note(const std::string& line) {
    if (m_log) {
        m_log->push_back(contentTypeLetters(m_type) + " " + line);
    }
}

content::IContentObject* CFakeProcessor::loadContent(content::CContentManager* manager, io::IInputFile* file,
                                                     const content::CCreationParams& params) {
    ++loads;
    loadedFiles.push_back(units(file->getPath()));
    // The hook runs before anything is read or refused, so it also sees loads that build nothing.
    if (onLoad) {
        onLoad(manager, file, params);
    }
    if (buildsNothing) {
        return nullptr;
    }
    // The hook may have moved the read position, and the text has to be the whole file.
    file->seek(0, false);
    const std::string text = fileBytes(file);
    if (m_type == content::CONTENT_TYPE_ATLAS_TEXTURE) {
        return new CFakeAtlasFrame(params, m_type, m_contentFlags, text, cloneable);
    }
    return new CFakeContent(params, m_type, m_contentFlags, text, cloneable);
}

bool CFakeProcessor::saveContent(content::CContentManager*, content::IContentObject* object,
                                 io::IOutputFile* file, uintptr_t parameter) {
    lastSaveParameter = parameter;
    // The cast is unchecked: only a CFakeContent may be saved here.
    const std::string& text = static_cast<CFakeContent*>(object)->getText();
    // With failHalfway a text of 5 bytes leaves 2 in the file and the save reports false. With
    // saveResult false alone, the whole text is written before the failure is reported.
    const size_t count = failHalfway ? text.size() / 2 : text.size();
    file->write(text.data(), static_cast<int32_t>(count));
    return saveResult && !failHalfway;
}

void CFakeProcessor::onContentEvent(CEvent* event, content::ContentCacheMap& cache) {
    bool held = false;
    if (event->getTypeId() == CEventVideoDriverCreated::getStaticTypeId()) {
        // "yes" shows that onVideoDriverCreated() had already taken this very driver when the
        // content event came; for other event types the answer is "no".
        held = m_videoDriver != nullptr &&
               m_videoDriver == static_cast<CEventVideoDriverCreated*>(event)->getDriver();
    }
    note("content event " + std::to_string(event->getTypeId()) + ": " + std::to_string(cache.size()) +
         " cached, driver held: " + (held ? "yes" : "no"));
}

bool CFakeProcessor::onVideoDriverReleased(CEventVideoDriverReleased* event) {
    note("handles " + std::to_string(event->getTypeId()));
    // The driver is let go on release and the next one taken on creation, so between the two
    // events none is held.
    releaseAndClear(m_videoDriver);
    return false;
}

bool CFakeProcessor::onVideoDriverCreated(CEventVideoDriverCreated* event) {
    note("handles " + std::to_string(event->getTypeId()));
    assignReference(m_videoDriver, event->getDriver());
    return false;
}

bool CFakeProcessor::onAudioDriverReleased(CEventAudioDriverReleased* event) {
    note("handles " + std::to_string(event->getTypeId()));
    return false;
}

bool CFakeProcessor::onAudioDriverCreated(CEventAudioDriverCreated* event) {
    note("handles " + std::to_string(event->getTypeId()));
    return false;
}

content::IContentProcessor* CFakeProcessorsManager::getProcessor(uint32_t type) {
    for (content::IContentProcessor* processor : m_processors) {
        if (processor->getContentType() == type) {
            return processor;
        }
    }
    return nullptr;
}

void CFakeProcessorsManager::registerProcessor(content::IContentProcessor* processor) {
    // The first processor of a type stays. A null or a second one of that type is ignored without
    // taking a reference, which keeps the releases in the destructor matched.
    if (processor && !getProcessor(processor->getContentType())) {
        processor->addRef();
        m_processors.push_back(processor);
    }
}

CFakeProcessorsManager::~CFakeProcessorsManager() {
    for (content::IContentProcessor* processor : m_processors) {
        processor->release();
    }
}

std::string contentTypeLetters(uint32_t type) {
    std::string letters(4, ' ');
    // Copies the bytes in memory order: on a little-endian machine 0x64636261 gives "abcd".
    std::memcpy(&letters[0], &type, 4);
    return letters;
}

} // namespace test
} // namespace tov
