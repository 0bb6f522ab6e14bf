#pragma once

#include "engine/core/Array.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ContentObject.h"
#include "engine/io/ContentProcessor.h"
#include "engine/io/ContentProcessorsManager.h"
#include "engine/io/VirtualFileSystem.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tov {
namespace test {

// A file system whose readable files live in memory by exact path. Every openFile is recorded;
// openWriteFile hands out growable memory files that are kept, by path, for the test to read,
// and that renameFile moves and deleteFile drops.
class CMemoryFileSystem : public io::CVirtualFileSystem {
public:
    CMemoryFileSystem() : io::CVirtualFileSystem(nullptr) {}

    // A memory file named path over a copy of the bytes stored under path, else of those last
    // written to it; null when none.
    io::IInputFile* openFile(const core::CStringW& path) override;
    // A memory file named path, kept for written(); null while failWrites is set.
    io::IOutputFile* openWriteFile(const core::CStringW& path, bool append) override;
    // Moves the file last written to oldPath to newPath; false when there is none.
    bool renameFile(const core::CStringW& oldPath, const core::CStringW& newPath) override;
    // Drops every file written to path; false when there is none.
    bool deleteFile(const core::CStringW& path) override;

    // The bytes last written to path; "none" when it was never opened for writing.
    std::string written(const std::u16string& path);

    // Readable files by path.
    std::map<std::u16string, std::string> files;
    // The paths openFile was asked for, in order.
    std::vector<std::u16string> opened;
    // The paths openWriteFile was asked for, in order.
    std::vector<std::u16string> openedForWriting;
    bool failWrites = false;

protected:
    ~CMemoryFileSystem() override;

private:
    std::vector<std::pair<std::u16string, io::IOutputFile*>> m_writeFiles;
};

// A content object of any type code and flags with a text payload, counted while alive. It may
// hold a reference to another object (released with it), and clones itself unless told not to.
class CFakeContent : public content::IContentObject {
public:
    CFakeContent(const content::CCreationParams& params, uint32_t type, uint32_t flags, std::string text,
                 bool cloneable = true);

    // A copy (same parameters, type, flags and text, no held object) with one reference; null
    // when not cloneable.
    content::IContentObject* clone() const override;
    uint32_t getContentType() const override { return m_type; }

    // Holds object with a reference until this object dies.
    void hold(IReferenceCounted* object);
    const std::string& getText() const { return m_text; }
    // The content name as UTF-16.
    std::u16string getName() const;
    bool isClone() const { return m_isClone; }

    // Objects alive now.
    static inline int live = 0;

protected:
    ~CFakeContent() override;

private:
    uint32_t m_type;
    std::string m_text;
    bool m_cloneable;
    bool m_isClone = false;
    IReferenceCounted* m_held = nullptr;
};

// A fake atlas frame: what a typed request converts to.
class CFakeAtlasFrame : public CFakeContent {
public:
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_ATLAS_TEXTURE;
    using CFakeContent::CFakeContent;
};

// A processor of one type code that builds CFakeContent objects from a file's bytes, records its
// calls in a log shared by the test, and follows video driver events by holding the driver.
class CFakeProcessor : public content::IContentProcessor {
public:
    // Objects get contentFlags; the category mask is given (0 or EVENT_CATEGORY_DEVICE).
    CFakeProcessor(uint32_t type, uint32_t contentFlags, std::vector<std::string>* log = nullptr,
                   uint32_t categoryMask = 0, int32_t priority = 0);

    int32_t getEventPriority() const override { return m_priority; }
    uint32_t getContentType() const override { return m_type; }
    // Runs onLoad first (when set); then a new CFakeContent (or CFakeAtlasFrame for 'atex') whose
    // text is the file's bytes, or null when buildsNothing.
    content::IContentObject* loadContent(content::CContentManager* manager, io::IInputFile* file,
                                         const content::CCreationParams& params) override;
    // Writes the object's text (writing it half first when failHalfway) and answers saveResult.
    bool saveContent(content::CContentManager* manager, content::IContentObject* object,
                     io::IOutputFile* file, uintptr_t parameter) override;
    // Logs "<letters> content event <id>: <cached count> cached, driver held: <yes|no>" (held:
    // whether the processor already holds the event's driver, for event 11).
    void onContentEvent(CEvent* event, content::ContentCacheMap& cache) override;
    // Log "<letters> handles <id>"; release and hold the driver as the built-in processors do.
    bool onVideoDriverReleased(CEventVideoDriverReleased* event) override;
    bool onVideoDriverCreated(CEventVideoDriverCreated* event) override;
    bool onAudioDriverReleased(CEventAudioDriverReleased* event) override;
    bool onAudioDriverCreated(CEventAudioDriverCreated* event) override;

    video::IDriver* getVideoDriver() const { return m_videoDriver; }

    std::function<void(content::CContentManager*, io::IInputFile*, const content::CCreationParams&)> onLoad;
    bool buildsNothing = false;
    bool cloneable = true;
    bool saveResult = true;
    bool failHalfway = false;
    int loads = 0;
    // The paths of the files loaded from, in order.
    std::vector<std::u16string> loadedFiles;
    uintptr_t lastSaveParameter = 0;

protected:
    ~CFakeProcessor() override;

private:
    void note(const std::string& line);

    uint32_t m_type;
    uint32_t m_contentFlags;
    std::vector<std::string>* m_log;
    int32_t m_priority;
    video::IDriver* m_videoDriver = nullptr;
};

// A processors registry without built-in processors: the first registered processor of a type
// answers.
class CFakeProcessorsManager : public content::IContentProcessorsManager {
public:
    CFakeProcessorsManager() = default;
    content::IContentProcessor* getProcessor(uint32_t type) override;
    void registerProcessor(content::IContentProcessor* processor) override;

protected:
    ~CFakeProcessorsManager() override;

private:
    core::CArray<content::IContentProcessor*> m_processors;
};

// The four letters of a type code.
std::string contentTypeLetters(uint32_t type);

} // namespace test
} // namespace tov
