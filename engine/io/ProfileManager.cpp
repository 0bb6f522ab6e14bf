/*
 * Keeps the player, common and global profiles in memory and moves them to and from two files.
 * Loading copies a file into a memory file, deciphering and checking it on the way, then parses
 * the XML section by section into profiles. Saving builds the whole XML in memory before a
 * replacing write touches the disk. copyChunks and readDeciphered mirror each other and must
 * change together: the same key order, a CRC over the plain text, and the check bytes last. The
 * manager holds a reference to each profile it made, while the active profile is a borrowed
 * pointer into the player list.
 */
#include "engine/io/ProfileManager.h"

#include "engine/core/Logger.h"
#include "engine/io/DiskFiles.h"
#include "engine/io/Files.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/io/VirtualFilesReader.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"

#include <zlib.h>

namespace tov {

namespace {

const char16_t kFileName[] = u"profile.dat";
const int32_t kTextBlockSize = 65536;
const int32_t kChunkSize = 4096;
const int32_t kCheckSize = 4;

core::CStringW fileIn(const core::CStringW& folder) {
    return folder + u"/" + kFileName;
}

// The caller receives the only reference and must release it.
io::CVirtualFile* newTextFile() {
    return new io::CVirtualFile(kFileName, kTextBlockSize);
}

// The first element of the text is "Profiles". The file is rewound afterwards.
bool startsWithProfilesRoot(io::IVirtualFileSystem* fileSystem, io::IInputFile* text) {
    text->seek(0, false);
    io::IXmlReader* reader = fileSystem->createXmlReader(text);
    text->seek(0, false);
    if (reader == nullptr) {
        return false;
    }
    bool found = false;
    // Nodes before the first element, such as the XML declaration, are passed over; that element
    // alone decides.
    while (reader->read()) {
        if (reader->getNodeType() == io::XML_NODE_ELEMENT) {
            found = reader->getNodeName() == u"Profiles";
            break;
        }
    }
    reader->release();
    return found;
}

// XORs count bytes with the repeating key from position on; position moves past them.
void applyKey(uint8_t* bytes, int32_t count, const core::CString& key, uint32_t& position) {
    const uint8_t* keyBytes = reinterpret_cast<const uint8_t*>(key.c_str());
    const uint32_t keyLength = key.length();
    for (int32_t i = 0; i < count; ++i) {
        bytes[i] ^= keyBytes[position];
        // The position is carried from chunk to chunk because 4096 need not be a multiple of the
        // key length. A 3-byte key is used as 0, 1, 2, 0 and so on. The wrap needs a key of at
        // least one byte, so callers rule out an empty key first.
        position = position + 1 == keyLength ? 0 : position + 1;
    }
}

} // namespace

CProfile::CProfile(CProfileManager* manager) : CProperties(nullptr), m_manager(manager) {}

bool CProfile::save() {
    return m_manager != nullptr && m_manager->saveProfile(this);
}

void CProfile::copyMissingFrom(const CProfile* other) {
    if (other == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < other->getCount(); ++i) {
        const core::CString& name = other->getNameAt(i);
        if (indexOf(name) == -1) {
            add(name, other->getValueAt(i));
        }
    }
}

bool CProfile::loadParameters(io::IXmlReader* reader) {
    return reader != nullptr && loadFromXml(reader, false, u"Parameters");
}

bool CProfile::saveParameters(io::IXmlWriter* writer) const {
    return writer != nullptr && saveToXml(writer, false, u"Parameters", true);
}

CProfileManager::CProfileManager(io::IVirtualFileSystem* fileSystem, CProperties*)
    : m_fileSystem(fileSystem) {
    // Each profile starts with a count of 1, which is the reference the destructor releases.
    m_globalProfile = new CProfile(this);
    m_commonProfile = new CProfile(this);
    m_commonDefaults = new CProfile(this);
    m_playerDefaults = new CProfile(this);
}

CProfileManager::~CProfileManager() {
    for (CProfile* profile : m_profiles) {
        profile->release();
    }
    m_profiles.clear();
    // This pointer holds no reference and may point at a profile just released, so it is dropped
    // without a release.
    m_activeProfile = nullptr;
    releaseAndClear(m_globalProfile);
    releaseAndClear(m_commonProfile);
    releaseAndClear(m_commonDefaults);
    releaseAndClear(m_playerDefaults);
}

void CProfileManager::setCipherKey(const core::CString& key) {
    m_cipherKey = key;
}

CProfile* CProfileManager::getProfile(uint32_t index) const {
    return index < m_profiles.size() ? m_profiles[index] : nullptr;
}

CProfile* CProfileManager::findProfile(const core::CStringW& name) const {
    for (CProfile* profile : m_profiles) {
        if (profile->getName() == name) {
            return profile;
        }
    }
    return nullptr;
}

bool CProfileManager::addProfile(const core::CStringW& name) {
    // Refusing a taken name keeps names unique among the players added here, which lets lookups by
    // name stop at the first match.
    if (hasProfile(name)) {
        return false;
    }
    CProfile* profile = new CProfile(this);
    profile->setName(name);
    profile->copyMissingFrom(m_playerDefaults);
    m_profiles.push_back(profile);
    return true;
}

bool CProfileManager::setActiveProfile(uint32_t index) {
    if (index >= m_profiles.size()) {
        return false;
    }
    m_activeProfile = m_profiles[index];
    return true;
}

bool CProfileManager::setActiveProfileByName(const core::CStringW& name) {
    CProfile* profile = findProfile(name);
    if (profile == nullptr) {
        return false;
    }
    m_activeProfile = profile;
    return true;
}

void CProfileManager::deleteProfile(uint32_t index) {
    if (index >= m_profiles.size()) {
        return;
    }
    CProfile* profile = m_profiles[index];
    // The pointer was fetched first, since the array forgets it here. The release comes last, when
    // neither the list nor the active pointer refers to the profile, because it may destroy it.
    m_profiles.erase(index);
    m_activeProfile = nullptr;
    profile->release();
}

void CProfileManager::deleteProfileByName(const core::CStringW& name) {
    for (uint32_t i = 0; i < m_profiles.size(); ++i) {
        if (m_profiles[i]->getName() == name) {
            deleteProfile(i);
            // Leaving at once matters: the erase has changed the list that the loop is walking.
            return;
        }
    }
}

bool CProfileManager::load() {
    // The results are ignored on purpose of the contract: a missing file just leaves the profiles
    // as they are. The common defaults must come after the user file, because loadParameters
    // replaces the whole set and would discard defaults copied earlier.
    loadUserProfiles();
    loadGlobalProfile();
    m_commonProfile->copyMissingFrom(m_commonDefaults);
    return true;
}

bool CProfileManager::loadUserProfiles() {
    return loadFile(m_fileSystem->getUserDataFolder(), true);
}

bool CProfileManager::loadGlobalProfile() {
    return loadFile(m_fileSystem->getCommonDataFolder(), false);
}

bool CProfileManager::loadFile(const core::CStringW& folder, bool user) {
    // Without a folder the path would name a file at the root of the disk.
    if (folder.empty()) {
        return false;
    }
    const core::CStringW path = fileIn(folder);
    bool damaged = false;
    io::IInputFile* text = user ? readUserText(path, damaged) : readGlobalText(path, damaged);
    if (text == nullptr) {
        return false;
    }
    bool broken = false;
    // Damaged text is parsed too, so whatever sections can still be read are recovered.
    const bool read = parseText(text, user, broken);
    text->release();
    // The key stays out of every line: only the path is named.
    if (damaged) {
        core::getLogger()->log(u"Profile file failed its check: " + path, core::LOG_ERROR);
    } else if (!read) {
        core::getLogger()->log(u"Profile file ends before its closing tag: " + path, core::LOG_ERROR);
    }
    // The parameters have said what broke; what they could not hold stays in the copy.
    if (broken && !damaged) {
        bool ignored = true;
        // Reading with plain set gives the bytes exactly as they are on disk, still enciphered if
        // the file was, so the copy matches the original file.
        io::IInputFile* asFound = readProfileFile(path, true, ignored);
        keepDamagedCopy(path, asFound);
        releaseContent(asFound);
    }
    return read && !broken;
}

void CProfileManager::keepDamagedCopy(const core::CStringW& path, io::IInputFile* asFound) {
    if (asFound != nullptr) {
        // Enciphering is off because the bytes are already in their on-disk form; applying the key
        // again would change them and add a second check.
        writeProfileFile(asFound, path + u".bad", false);
    }
}

io::IInputFile* CProfileManager::readGlobalText(const core::CStringW& path, bool& damaged) {
    bool checkPassed = true;
    io::IInputFile* text = readProfileFile(path, false, checkPassed);
    // Without a key no check is made, so the validity flag keeps its earlier value and damaged
    // stays false.
    if (text != nullptr && !m_cipherKey.empty()) {
        m_globalFileValid = checkPassed;
        damaged = !checkPassed;
    }
    return text;
}

io::IInputFile* CProfileManager::readUserText(const core::CStringW& path, bool& damaged) {
    bool checkPassed = true;
    io::IInputFile* text = readProfileFile(path, false, checkPassed);
    if (text == nullptr) {
        return nullptr;
    }
    if (m_cipherKey.empty()) {
        return text;
    }
    // The flag records the check alone: it stays false even when the file turns out below to be
    // readable plain XML.
    m_fileValid = checkPassed;
    if (checkPassed) {
        return text;
    }
    bool ignored = true;
    // An unenciphered file also fails the check, since applying the key garbles it. The file is
    // therefore read a second time without the key, to see whether it is XML as it stands.
    io::IInputFile* plainText = readProfileFile(path, true, ignored);
    if (plainText == nullptr) {
        text->release();
        return nullptr;
    }
    if (startsWithProfilesRoot(m_fileSystem, plainText)) {
        // Exactly one of the two memory files goes to the caller, so the other is released on each
        // path. Here damaged stays false, and no error is logged for the failed check.
        text->release();
        return plainText;
    }
    // Neither reading holds a whole file: one flipped check byte must not lose every player, so
    // the deciphered text is used, and the file as found is kept before a save replaces it.
    damaged = true;
    keepDamagedCopy(path, plainText);
    plainText->release();
    return text;
}

bool CProfileManager::parseText(io::IInputFile* text, bool user, bool& broken) {
    bool closed = false;
    text->seek(0, false);
    const bool empty = text->getSize() == 0;
    io::IXmlReader* reader = m_fileSystem->createXmlReader(text);
    if (reader == nullptr) {
        return false;
    }
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        // Only this end tag proves that the text is complete; anything after it is ignored.
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == u"Profiles") {
            closed = true;
            break;
        }
        if (type != io::XML_NODE_ELEMENT) {
            continue;
        }
        if (user) {
            // The call stands left of the || so that it runs even when broken is already true.
            // Swapped, the first broken section would keep all later ones from being read.
            broken = !readUserElement(reader) || broken;
        } else if (reader->getNodeName() == u"GlobalProfile") {
            broken = !m_globalProfile->loadParameters(reader) || broken;
        }
    }
    reader->release();
    // An empty text holds no profiles, which is not a break.
    return closed || empty;
}

bool CProfileManager::readUserElement(io::IXmlReader* reader) {
    const core::CStringW& element = reader->getNodeName();
    if (element == u"CommonProfile") {
        return m_commonProfile->loadParameters(reader);
    }
    if (element != u"Profile") {
        return true;
    }
    // Copied: the reader moves on while the parameters are read.
    const core::CStringW name(reader->getAttributeValue(u"Name"));
    const bool active = reader->getAttributeValue(u"Active") == u"true";
    // A nameless or already known player is skipped without counting as broken. Loading the file
    // again therefore does not overwrite players in memory. The skipped section's inner elements
    // then pass through parseText one by one.
    if (name.empty() || !addProfile(name)) {
        return true;
    }
    // addProfile appends, so the last entry is the profile just made.
    CProfile* profile = m_profiles.back();
    const bool read = profile->loadParameters(reader);
    // loadParameters replaced the set, including the defaults addProfile had copied, so those the
    // file does not mention are filled in again. Values from the file win, because only missing
    // names are added.
    profile->copyMissingFrom(m_playerDefaults);
    // If several players are marked active, the last one read wins.
    if (active) {
        m_activeProfile = profile;
    }
    return read;
}

bool CProfileManager::saveUserProfiles() {
    return saveFile(m_fileSystem->getUserDataFolder(), true);
}

bool CProfileManager::saveGlobalProfile() {
    return saveFile(m_fileSystem->getCommonDataFolder(), false);
}

bool CProfileManager::saveProfile(const CProfile* profile) {
    if (profile == nullptr) {
        return false;
    }
    // The common profile and the players share one file, so saving any of them writes them all.
    // The cast only serves the pointer search; the profile is not changed. The two defaults
    // profiles match neither test and give false.
    if (profile == m_commonProfile || m_profiles.indexOf(const_cast<CProfile*>(profile)) != -1) {
        return saveUserProfiles();
    }
    if (profile == m_globalProfile) {
        return saveGlobalProfile();
    }
    return false;
}

bool CProfileManager::saveFile(const core::CStringW& folder, bool user) {
    if (folder.empty()) {
        ++m_failedSaves;
        core::getLogger()->log(core::CStringW(u"Could not save the profile file ") + kFileName +
                                   u": there is no data folder to keep it in",
                               core::LOG_ERROR);
        return false;
    }
    io::CVirtualFile* text = newTextFile();
    io::IXmlWriter* writer = m_fileSystem->createXmlWriter(text);
    if (writer == nullptr) {
        text->release();
        return false;
    }
    writer->writeXmlHeader();
    writer->writeElement(u"Profiles", false);
    writer->writeLineBreak();
    // A pair whose value is null is left out, so the sections without a name write no attributes.
    const auto writeSection = [writer](const char16_t* element, const CProfile* profile,
                                       const char16_t* name = nullptr, const char16_t* active = nullptr) {
        writer->writeElement(element, false, u"Name", name, u"Active", active);
        writer->writeLineBreak();
        profile->saveParameters(writer);
        writer->writeClosingTag(element);
        writer->writeLineBreak();
    };
    if (user) {
        writeSection(u"CommonProfile", m_commonProfile);
        for (const CProfile* profile : m_profiles) {
            // Players are written in list order, which becomes their index order when the file is
            // loaded into an empty list. Only the active one gets the Active attribute that
            // readUserElement looks for.
            writeSection(u"Profile", profile, profile->getName().c_str(),
                         profile == m_activeProfile ? u"true" : nullptr);
        }
    } else {
        writeSection(u"GlobalProfile", m_globalProfile);
    }
    // parseText needs this closing tag to accept the text as whole.
    writer->writeClosingTag(u"Profiles");
    writer->writeLineBreak();
    writer->release();
    text->seek(0, false);
    const bool written = writeProfileFile(text, fileIn(folder));
    // The size is taken before the release, because the failure message below still needs it.
    const int64_t size = text->getSize();
    text->release();
    if (!written) {
        ++m_failedSaves;
        // The old file stays as it was; the player's changes live on in memory only.
        const std::string reason = io::describeWriteProblem(folder, size + kCheckSize);
        // Named as the disk knows it, for the player to find.
        core::getLogger()->log(u"Could not save the profile file " + io::withForwardSlashes(fileIn(folder)) +
                                   u": " + reason.c_str(),
                               core::LOG_ERROR);
    }
    return written;
}

io::IInputFile* CProfileManager::readProfileFile(const core::CStringW& path, bool plain, bool& checkPassed) {
    io::IInputFile* file = m_fileSystem->openFile(path);
    if (file == nullptr) {
        return nullptr;
    }
    io::CVirtualFile* text = newTextFile();
    // The text is returned even when the check fails, leaving the caller to decide what to do with
    // it. If the file cannot be opened, checkPassed keeps the caller's value.
    checkPassed = readDeciphered(file, text, plain);
    file->release();
    text->seek(0, false);
    return text;
}

bool CProfileManager::writeProfileFile(io::IInputFile* source, const core::CStringW& path, bool encipher) {
    source->seek(0, false);
    const bool enciphered = encipher && !m_cipherKey.empty();
    // XOR keeps the length, so only the check adds bytes: 1000 bytes of text make 1004 on disk
    // with a key, and 1000 without.
    const int32_t expected = source->getSize() + (enciphered ? kCheckSize : 0);
    return io::writeFileReplacing(m_fileSystem, path, expected, [&](io::IOutputFile* file) {
        return copyChunks(source, file, enciphered);
    });
}

uint32_t CProfileManager::updateCrc32(uint32_t previous, const void* bytes, uint32_t count) {
    // zlib's crc32 returns its starting value for a null buffer, so an empty block with null bytes
    // would otherwise lose the running checksum.
    if (count == 0) {
        return previous;
    }
    return static_cast<uint32_t>(crc32(previous, static_cast<const Bytef*>(bytes), count));
}

bool CProfileManager::writeEnciphered(io::IInputFile* source, io::IOutputFile* destination) {
    return copyChunks(source, destination, !m_cipherKey.empty());
}

bool CProfileManager::copyChunks(io::IInputFile* source, io::IOutputFile* destination, bool encipher) {
    uint8_t chunk[kChunkSize];
    uint32_t keyPosition = 0;
    uint32_t crc = 0;
    for (;;) {
        const int32_t count = source->read(chunk, kChunkSize);
        if (count <= 0) {
            break;
        }
        if (encipher) {
            // The checksum must come before applyKey, which overwrites the chunk in place; the
            // reader checks the plain text, so the order there is reversed.
            crc = updateCrc32(crc, chunk, static_cast<uint32_t>(count));
            applyKey(chunk, count, m_cipherKey, keyPosition);
        }
        if (destination->write(chunk, count) != count) {
            return false;
        }
    }
    if (encipher) {
        // Lowest byte first, independent of the machine's byte order: a CRC of 0x12345678 is
        // stored as 78 56 34 12.
        const uint8_t check[kCheckSize] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                           static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
        if (destination->write(check, kCheckSize) != kCheckSize) {
            return false;
        }
    }
    return true;
}

bool CProfileManager::readDeciphered(io::IInputFile* source, io::IOutputFile* destination, bool plain) {
    // In this branch true means only that the writes went through; no check is compared.
    if (plain || m_cipherKey.empty()) {
        return copyChunks(source, destination, false);
    }
    uint8_t chunk[kChunkSize];
    uint32_t keyPosition = 0;
    uint32_t crc = 0;
    bool written = true;
    const int32_t size = source->getSize();
    // A file too short for a check is all data, compared with a check of 0.
    const int32_t dataSize = size < kCheckSize ? size : size - kCheckSize;
    int32_t done = 0;
    while (done < dataSize) {
        // The limit keeps the check bytes out of the data. With full reads, a 10000-byte file has
        // 9996 data bytes, taken as 4096, 4096 and 1804. The sizes count from the file's start, so
        // source must arrive at position 0.
        const int32_t wanted = dataSize - done < kChunkSize ? dataSize - done : kChunkSize;
        const int32_t count = source->read(chunk, wanted);
        if (count <= 0) {
            break;
        }
        done += count;
        applyKey(chunk, count, m_cipherKey, keyPosition);
        crc = updateCrc32(crc, chunk, static_cast<uint32_t>(count));
        // The write stands before the && so that later chunks are still written and checksummed
        // after a short write, while the failure is remembered.
        written = destination->write(chunk, count) == count && written;
    }
    // Zeros remain when no bytes are left for a check. An empty file thus passes, as its CRC is
    // also 0, and parseText accepts it as holding no profiles.
    uint8_t check[kCheckSize] = {0, 0, 0, 0};
    source->read(check, kCheckSize);
    // Each byte is widened to unsigned before shifting; as a signed int, a top byte of 0x80 or
    // more would not fit after the shift by 24.
    const uint32_t stored = static_cast<uint32_t>(check[0]) | static_cast<uint32_t>(check[1]) << 8 |
                            static_cast<uint32_t>(check[2]) << 16 | static_cast<uint32_t>(check[3]) << 24;
    // Comparing done with dataSize catches a source that stopped early, whatever its CRC came to.
    return written && done == dataSize && crc == stored;
}

} // namespace tov
