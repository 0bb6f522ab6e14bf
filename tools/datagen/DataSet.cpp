/*
 * Keeps the generated files in memory by path, next to records of the references, text keys,
 * frames and node paths they use or provide. The add calls and useKey fill these records, and the
 * two checks compare them and return each mismatch as a sentence. writeTo then puts the files on
 * disk; it runs no check itself, so the caller has to finish adding, check, and write in that
 * order. The two disk functions at the end work without a data set.
 */
#include "tools/datagen/DataSet.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace datagen {

namespace {

// Lets file return a reference for an unknown path that outlives the call.
const std::string kNothing;

// Creates the folders above the last slash; what follows it is taken as the file's name.
// "out/a/b.png" makes "out" and "out/a". The search starts at 1 so that a leading slash does not
// yield an empty name.
bool makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0777) != 0) {
            struct stat info;
            // mkdir also fails for a folder that exists, so failure counts only when no folder is
            // there afterwards.
            if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// A path already held keeps its first bytes, and the result is false.
bool CDataSet::addFile(const std::string& path, std::string bytes) {
    return m_files.emplace(path, std::move(bytes)).second;
}

void CDataSet::addReference(const std::string& from, const std::string& path) {
    // Stored by target, since check looks up the target and needs the source just for its message.
    m_references.emplace(path, from);
}

void CDataSet::useKey(const std::string& from, const std::string& key) {
    m_keyUses.emplace(key, from);
    m_keys.insert(key);
}

void CDataSet::addFrame(const std::string& collection, const std::string& name) {
    m_frames.emplace(name, collection);
}

bool CDataSet::addText(const std::string& key, const std::string& text) {
    return m_texts.emplace(key, text).second;
}

// An unknown path and a file without bytes both give an empty string.
const std::string& CDataSet::file(const std::string& path) const {
    const auto found = m_files.find(path);
    return found == m_files.end() ? kNothing : found->second;
}

// Goes through all four comparisons without stopping at the first problem, so one run reports
// everything; an empty result means they all held.
std::vector<std::string> CDataSet::check(const std::vector<std::string>& fixedPaths,
                                         const std::vector<std::string>& requiredCues,
                                         const std::set<std::string>& packedCues) const {
    std::vector<std::string> problems;
    for (const auto& reference : m_references) {
        // A reference may be met by a frame as well as by a file, as frames are named like paths.
        if (!hasFile(reference.first) && !hasFrame(reference.first)) {
            problems.push_back(reference.second + " names " + reference.first + ", which is not written");
        }
    }
    for (const std::string& path : fixedPaths) {
        if (!hasFile(path)) {
            problems.push_back("the game reads " + path + ", which is not written");
        }
    }
    for (const auto& use : m_keyUses) {
        if (m_texts.count(use.first) == 0) {
            problems.push_back(use.second + " uses the key " + use.first + ", which has no text");
        }
    }
    for (const std::string& cue : requiredCues) {
        if (packedCues.count(cue) == 0) {
            problems.push_back("the sound pack lacks the cue " + cue);
        }
    }
    return problems;
}

void CDataSet::addNodePath(const std::string& file, const std::string& path) {
    // The file's set is created on its first path.
    m_nodePaths[file].insert(path);
}

bool CDataSet::hasNodePath(const std::string& file, const std::string& path) const {
    // find rather than the index operator, which would insert an entry and is not available on a
    // const map.
    const auto found = m_nodePaths.find(file);
    return found != m_nodePaths.end() && found->second.count(path) != 0;
}

std::vector<std::string>
CDataSet::checkLookups(const std::vector<std::pair<std::string, std::vector<std::string>>>& lookups) const {
    std::vector<std::string> problems;
    for (const auto& lookup : lookups) {
        for (const std::string& path : lookup.second) {
            // A file with no recorded node paths has each of its lookups reported.
            if (!hasNodePath(lookup.first, path)) {
                problems.push_back(lookup.first + " lacks " + path + ", which the game looks up");
            }
        }
    }
    return problems;
}

bool CDataSet::writeTo(const std::string& folder) const {
    for (const auto& entry : m_files) {
        const std::string path = folder + "/" + entry.first;
        // Stops at the first failure; files written before it stay on disk.
        if (!writeDiskFile(path, entry.second)) {
            std::fprintf(stderr, "Could not write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

bool writeDiskFile(const std::string& path, const std::string& bytes) {
    if (!makeFolders(path)) {
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A failed open needs no test of its own: it sets the stream's fail state, the write does
    // nothing, and the result is false.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// When the file cannot be opened, bytes keeps its old contents; otherwise they are replaced.
bool readDiskFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace datagen
