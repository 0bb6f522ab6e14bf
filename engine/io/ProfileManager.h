#pragma once

#include "engine/core/Array.h"
#include "engine/core/Properties.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {

namespace io {
class IInputFile;
class IOutputFile;
class IVirtualFileSystem;
class IXmlReader;
class IXmlWriter;
} // namespace io

class CProfileManager;

// One player's, the common or the global parameters: a property set with a wide name (empty but
// for players). Reference counted (count 1 when made).
class CProfile : public CProperties {
public:
    // An empty profile of manager (not owned; may be null) with an empty name.
    explicit CProfile(CProfileManager* manager);

    // The player's name; empty for the common, global and defaults profiles.
    const core::CStringW& getName() const { return m_name; }
    // Replaces the name.
    void setName(const core::CStringW& name) { m_name = name; }
    // Saves the file this profile lives in through its manager; false without a manager or when
    // the manager does not keep this profile in a file.
    bool save();
    // Appends, in the other's order, each parameter of other that this profile lacks by name,
    // sharing the other's value object; parameters present keep their values. Null does nothing.
    void copyMissingFrom(const CProfile* other);
    // Replaces the parameters with those read up to the end tag "Parameters" or the end of the
    // input; false for a null reader (the parameters unchanged) or for sets nested too deeply
    // (what was read before stays).
    bool loadParameters(io::IXmlReader* reader);
    // Writes the parameters inside a "Parameters" element, each on a line of its own; false for a
    // null writer.
    bool saveParameters(io::IXmlWriter* writer) const;

protected:
    ~CProfile() override = default;

private:
    core::CStringW m_name;
    // Not counted: the manager outlives the profiles it made.
    CProfileManager* m_manager;
};

// The players' profiles, the common and the global profile and the defaults for new ones, kept
// in the two "profile.dat" files (the user data folder's: the common profile and the players;
// the common data folder's: the global profile). A file is the XML text XORed with the cipher
// key, repeated, and followed by the CRC-32 of the plain text, little-endian; an empty key gives
// the plain text alone. Files are replaced whole and safely: a failed save leaves the old file.
// Reference counted (count 1 when made).
class CProfileManager : public IReferenceCounted {
public:
    // No players, no key, every check passed so far. fileSystem and settings are borrowed, not
    // owned; settings are never read.
    CProfileManager(io::IVirtualFileSystem* fileSystem, CProperties* settings);

    // Copies the key that files are enciphered with (empty: plain files).
    void setCipherKey(const core::CString& key);

    // The profiles the manager owns for its whole life are never null, and no reference is added.
    // The defaults the common profile lacks after loading.
    CProfile* getCommonProfileDefaults() const { return m_commonDefaults; }
    // The defaults every player gets.
    CProfile* getPlayerProfileDefaults() const { return m_playerDefaults; }
    // The settings all players of this user share (the user file).
    CProfile* getCommonProfile() const { return m_commonProfile; }
    // The settings of the machine (the machine-wide file).
    CProfile* getGlobalProfile() const { return m_globalProfile; }
    // The active player, or null; no reference added.
    CProfile* getActiveProfile() const { return m_activeProfile; }

    // Number of players.
    uint32_t getProfileCount() const { return m_profiles.size(); }
    // The player at index (creation and file order), or null past the end; no reference added.
    CProfile* getProfile(uint32_t index) const;
    // The first player named exactly name, or null; no reference added.
    CProfile* findProfile(const core::CStringW& name) const;
    // Whether a player of exactly that name exists.
    bool hasProfile(const core::CStringW& name) const { return findProfile(name) != nullptr; }
    // Appends a player of that name holding the player defaults; false when the name is taken.
    // Neither the active player nor the file changes.
    bool addProfile(const core::CStringW& name);
    // Makes the player at index active; false past the end.
    bool setActiveProfile(uint32_t index);
    // Makes the first player of that name active; false when there is none.
    bool setActiveProfileByName(const core::CStringW& name);
    // Removes the player at index (nothing past the end); afterwards no player is active.
    void deleteProfile(uint32_t index);
    // Removes the first player of that name (nothing when there is none); afterwards no player is
    // active.
    void deleteProfileByName(const core::CStringW& name);

    // False when the last user file read failed its check (true before any read, with an empty
    // key, or without a file).
    bool isFileValid() const { return m_fileValid; }
    // The same for the last machine-wide file read.
    bool isGlobalFileValid() const { return m_globalFileValid; }

    // loadUserProfiles, loadGlobalProfile, then the common defaults the common profile lacks.
    // Always true.
    bool load();
    // Reads the common profile and appends the players of the user file. False when it cannot be
    // read (nothing changes) or, with an ERR line, when its text breaks off (what was read stays).
    // A file that fails its check is read as plain XML, or, when that holds no "Profiles" root,
    // from its deciphered text, with an ERR line and a copy kept as "profile.dat.bad".
    bool loadUserProfiles();
    // Reads the global profile from the machine-wide file, from its deciphered text even when it
    // fails its check (with an ERR line). False as loadUserProfiles.
    bool loadGlobalProfile();
    // Writes the user file; false, with the old file left and an ERR line naming the file and
    // the reason, when any step fails.
    bool saveUserProfiles();
    // Writes the machine-wide file; false, with the old file left and an ERR line, when any step
    // fails.
    bool saveGlobalProfile();
    // The saves of either file that failed since the manager was made.
    uint32_t getFailedSaveCount() const { return m_failedSaves; }
    // saveUserProfiles for the common profile or a player, saveGlobalProfile for the global
    // profile; false, writing nothing, for any other profile.
    bool saveProfile(const CProfile* profile);

    // The CRC-32 (zlib's) of the bytes that gave previous (0 to start) followed by count bytes.
    static uint32_t updateCrc32(uint32_t previous, const void* bytes, uint32_t count);
    // Copies source from its position to destination, XORed with the key and followed by the
    // check (not with an empty key). False when a write falls short.
    bool writeEnciphered(io::IInputFile* source, io::IOutputFile* destination);
    // Copies source from its start to destination, deciphered, unless plain is set or the key is
    // empty (then unchanged, trailing check included). True when the text passed its check (or
    // none was made) and every write went through.
    bool readDeciphered(io::IInputFile* source, io::IOutputFile* destination, bool plain);

protected:
    // Releases the players in order, then the global, common and both defaults profiles.
    ~CProfileManager() override;

private:
    // The file at path read into a rewound memory file (one reference for the caller), or null
    // when it cannot be opened; checkPassed as readDeciphered gives it.
    io::IInputFile* readProfileFile(const core::CStringW& path, bool plain, bool& checkPassed);
    // Writes source to a temporary file beside path, enciphered when encipher is set, confirms
    // every byte reached it and renames it over path; on failure removes it and gives false.
    bool writeProfileFile(io::IInputFile* source, const core::CStringW& path, bool encipher = true);
    // Copies source from its position in 4096-byte chunks, XORed and checked when encipher is set.
    bool copyChunks(io::IInputFile* source, io::IOutputFile* destination, bool encipher);
    // The XML text of the user file (user) or of the machine-wide file into folder's
    // "profile.dat".
    bool saveFile(const core::CStringW& folder, bool user);
    // Reads folder's "profile.dat" as the user file (user) or the machine-wide file.
    bool loadFile(const core::CStringW& folder, bool user);
    // The text of the user file to parse: the deciphered text when it passes its check, else the
    // plain text, else (damaged) the deciphered text again. Null when the file cannot be read.
    io::IInputFile* readUserText(const core::CStringW& path, bool& damaged);
    // The deciphered text of the machine-wide file, damaged or not. Null when it cannot be read.
    io::IInputFile* readGlobalText(const core::CStringW& path, bool& damaged);
    // Reads the elements of the file's text; false when a text that is not empty breaks off
    // before "Profiles" closes. user selects the user file's elements, else the machine-wide one's.
    // broken tells that a section's parameters could not be read whole.
    bool parseText(io::IInputFile* text, bool user, bool& broken);
    // Reads a section of the user file; false when its parameters could not be read whole.
    bool readUserElement(io::IXmlReader* reader);
    // Keeps the file at path as found beside it, in path + ".bad", before a save replaces it.
    void keepDamagedCopy(const core::CStringW& path, io::IInputFile* asFound);

    core::CString m_cipherKey;
    // Borrowed from the device.
    io::IVirtualFileSystem* m_fileSystem;
    CProfile* m_commonDefaults = nullptr;
    CProfile* m_playerDefaults = nullptr;
    CProfile* m_globalProfile = nullptr;
    CProfile* m_commonProfile = nullptr;
    // One of m_profiles or null; not counted.
    CProfile* m_activeProfile = nullptr;
    // One reference each.
    core::CArray<CProfile*> m_profiles;
    bool m_fileValid = true;
    bool m_globalFileValid = true;
    uint32_t m_failedSaves = 0;
};

} // namespace tov
