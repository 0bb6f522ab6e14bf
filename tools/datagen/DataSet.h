#pragma once

// The generated data as a table: every written file by its path (relative, "/" separated), the
// paths each file names, the dictionary keys each file uses, the texts of the dictionary and the
// frame names the atlas collections enter into the content cache. The self-check runs on it
// before anything reaches the disk.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace datagen {

class CDataSet {
public:
    // Stores bytes under path; false (the first file kept) when path is written already.
    bool addFile(const std::string& path, std::string bytes);
    // Notes that the file from names path: a written file, or a frame an atlas collection enters.
    void addReference(const std::string& from, const std::string& path);
    // Notes that from uses the dictionary key.
    void useKey(const std::string& from, const std::string& key);
    // A frame that the collection at collection enters into the cache under name.
    void addFrame(const std::string& collection, const std::string& name);
    // A text of the dictionary; false when the key has one already.
    bool addText(const std::string& key, const std::string& text);
    // Notes a node of the scene file by its path of names below the root ("a/b"), or a state of
    // one ("a/b@state"; "@state" for the root's).
    void addNodePath(const std::string& file, const std::string& path);
    bool hasNodePath(const std::string& file, const std::string& path) const;

    bool hasFile(const std::string& path) const { return m_files.count(path) != 0; }
    bool hasFrame(const std::string& name) const { return m_frames.count(name) != 0; }
    // The bytes of path; empty when not written.
    const std::string& file(const std::string& path) const;
    const std::map<std::string, std::string>& files() const { return m_files; }
    const std::map<std::string, std::string>& texts() const { return m_texts; }
    const std::set<std::string>& usedKeys() const { return m_keys; }

    // What is wrong, one line each: a named path that is neither a file nor a frame, a fixed path
    // that is not written, a used key without a text, a required cue the pack lacks. Empty when
    // the data holds together.
    std::vector<std::string> check(const std::vector<std::string>& fixedPaths,
                                   const std::vector<std::string>& requiredCues,
                                   const std::set<std::string>& packedCues) const;
    // What the code looks up that a scene file lacks, one line each: lookups maps a scene file
    // to the node and state paths (as addNodePath notes them) that must be in it.
    std::vector<std::string>
    checkLookups(const std::vector<std::pair<std::string, std::vector<std::string>>>& lookups) const;

    // Writes every file under folder, making the folders on the way; false (with a message on
    // standard error) when a file cannot be written.
    bool writeTo(const std::string& folder) const;

private:
    std::map<std::string, std::string> m_files;
    std::multimap<std::string, std::string> m_references; // path -> the file that names it
    std::multimap<std::string, std::string> m_keyUses;    // key -> the file that uses it
    std::set<std::string> m_keys;
    std::map<std::string, std::string> m_frames; // frame name -> collection
    std::map<std::string, std::string> m_texts;
    std::map<std::string, std::set<std::string>> m_nodePaths; // scene file -> its node paths
};

// Writes bytes to the file at path (its folders made first); false when it cannot.
bool writeDiskFile(const std::string& path, const std::string& bytes);
// The whole file at path; false when it cannot be read.
bool readDiskFile(const std::string& path, std::string& bytes);

} // namespace datagen
