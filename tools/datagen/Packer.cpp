/*
 * Builds a packed archive in memory and gathers the files for it from a folder. The map ties the
 * two together: readFolder fills it and packArchive walks it in key order, so the same files and
 * password give the same bytes.
 */
#include "tools/datagen/Packer.h"

#include "tools/datagen/DataSet.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace datagen {

namespace {

constexpr uint32_t kHeaderSize = 16;

// Lowest byte first, whatever the machine: 0x01020304 is stored as 04 03 02 01.
void putU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void putU16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

} // namespace

std::string packArchive(const std::map<std::string, std::string>& files, const std::string& password) {
    // The explicit length keeps the zero byte, at which a plain C string would end.
    std::string archive("TCA\0", 4);
    archive.resize(kHeaderSize, '\0');
    std::string directory;
    for (const auto& file : files) {
        putU16(directory, static_cast<uint32_t>(file.first.size()));
        directory += file.first;
        // Taken before the file's bytes are appended, so it is the offset from the archive's
        // start, header included. Files of 5 and 3 bytes get offsets 16 and 21, and the directory
        // starts at 24.
        putU32(directory, static_cast<uint32_t>(archive.size()));
        putU32(directory, static_cast<uint32_t>(file.second.size()));
        archive += file.second;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    std::string header;
    putU32(header, directoryOffset);
    putU32(header, static_cast<uint32_t>(files.size()));
    // Fills bytes 4 to 11; bytes 12 to 15 stay zero.
    archive.replace(4, 8, header);
    if (!password.empty()) {
        // The password repeats from its first byte at offset 16, and the same XOR applied again
        // restores the bytes.
        for (size_t position = kHeaderSize; position < archive.size(); ++position) {
            archive[position] =
                static_cast<char>(archive[position] ^ password[(position - kHeaderSize) % password.size()]);
        }
    }
    return archive;
}

bool readFolder(const std::string& folder, std::map<std::string, std::string>& files) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file()) {
            continue;
        }
        const std::string path = it->path().string();
        std::string name = std::filesystem::relative(it->path(), folder).generic_string();
        std::string bytes;
        if (!readDiskFile(path, bytes)) {
            std::fprintf(stderr, "Could not read %s\n", path.c_str());
            return false;
        }
        files.emplace(std::move(name), std::move(bytes));
    }
    // A failed step also ends the loop, so only this check tells it from a finished walk.
    if (error) {
        std::fprintf(stderr, "Could not read the folder %s\n", folder.c_str());
        return false;
    }
    return true;
}

} // namespace datagen
