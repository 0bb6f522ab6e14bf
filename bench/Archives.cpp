// Reading every file of a packed archive (masked with a 59-character password) and of a zip
// archive of deflated entries, against reading the same bytes from plain files and, for the zip
// archive, against zlib inflating the same streams itself.

#include "bench/BenchSupport.h"
#include "engine/io/DiskFiles.h"
#include "engine/io/VirtualFilesReaderTca.h"
#include "engine/io/VirtualFilesReaderZip.h"
#include "tests/support/ArchiveSupport.h"
#include "tests/support/PackedArchiveWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tov;

// 59 characters, the length of the archive password the game mounts its data with.
const char* const kPassword = "Bench-password-of-fifty-nine-characters-0123456789abcdefgh";

// Game-like files: scene and configuration XML (compresses well) and picture-like bytes
// (compresses a little), 1 KB to 512 KB, about 24 MB in all.
std::vector<std::pair<std::string, std::string>> makeFiles() {
    // The fixed seed makes every run of the program build the same files, so rates from one run
    // can be set against those of another.
    std::mt19937 random(4242);
    std::vector<std::pair<std::string, std::string>> files;
    size_t total = 0;
    // The loop stops once 24 MB is reached, not at a set number of files. The total may end above
    // 24 MB, but by less than the size of the last file, which is at most 512 KB.
    for (int i = 0; total < (24u << 20); ++i) {
        // The shift is 0 to 9, so sizes are powers of two: a shift of 0 gives 1024 bytes and 9
        // gives 524288. Each size is as likely as the next, so small files are as many as large
        // ones while the large ones hold most of the bytes.
        const size_t size = size_t(1024) << (random() % 10);
        std::string data;
        data.reserve(size);
        // File 0 is picture-like, 1 and 2 are text, 3 is picture-like again: two files in three
        // are text.
        const bool text = i % 3 != 0;
        while (data.size() < size) {
            if (text) {
                data += "<Node Class=\"SpriteNode\" Name=\"item_" + std::to_string(random() % 5000) +
                        "\" Position=\"" + std::to_string(random() % 1366) + ", " +
                        std::to_string(random() % 768) + "\"/>\n";
            } else {
                // Smooth runs with noise, as decoded pictures tend to be.
                const char base = static_cast<char>(random());
                // The 64 bytes of a run differ from base by 0 to 3, so neighbours are close but
                // seldom repeat exactly.
                for (int k = 0; k < 64; ++k) {
                    data += static_cast<char>(base + static_cast<char>(random() % 4));
                }
            }
        }
        // Text grows by whole lines and so usually passes size; the cut brings it to the exact
        // length, often in the middle of a line. Picture-like data grows by 64 bytes, which
        // divides every size, so nothing is cut there.
        data.resize(size);
        total += size;
        // The running number keeps the names unique within the archives. The data is moved out
        // here, so the total above is taken from size.
        files.emplace_back((text ? "scenes/file_" : "images/file_") + std::to_string(i) +
                               (text ? ".xml" : ".raw"),
                           std::move(data));
    }
    return files;
}

// Every file of the reader, each read whole; the bytes read.
size_t readEveryFile(io::IVirtualFilesReader* reader, std::vector<uint8_t>& buffer) {
    size_t total = 0;
    for (uint32_t i = 0; i < reader->getFileCount(); ++i) {
        // A file that does not open adds nothing to the total, which is how main notices it: the
        // total then falls short of the bytes written.
        io::IInputFile* file = reader->openFileAt(i);
        if (!file) {
            continue;
        }
        const int32_t size = file->getSize();
        // The caller's buffer is used for one file after another and keeps its capacity, so once
        // it has held the largest file no more memory is allocated.
        buffer.resize(static_cast<size_t>(size));
        total += static_cast<size_t>(file->read(buffer.data(), size));
        file->release();
    }
    return total;
}

// Opens the archive, reads it whole and closes it again, so each timed call pays for building the
// reader as well as for reading the files.
size_t readArchive(const std::string& path, bool packed, std::vector<uint8_t>& buffer) {
    io::CDiskInputFile* file = new io::CDiskInputFile(test::widePath(path));
    // The cast gives both branches a common type; pointers to two different reader classes would
    // not convert to one another.
    io::IVirtualFilesReader* reader =
        packed ? static_cast<io::IVirtualFilesReader*>(new io::CVirtualFilesReaderTca(file, kPassword))
               : new io::CVirtualFilesReaderZip(file);
    // Gives up this function's own reference as soon as the reader has the file; from here on the
    // file's life is the reader's concern.
    file->release();
    const size_t total = readEveryFile(reader, buffer);
    reader->release();
    return total;
}

size_t readPlainFiles(const std::vector<std::string>& paths, std::vector<uint8_t>& buffer) {
    size_t total = 0;
    for (const std::string& path : paths) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            continue;
        }
        // The position at the end of the file is its size. Without the seek back to the start,
        // fread would find nothing left to read.
        std::fseek(file, 0, SEEK_END);
        buffer.resize(static_cast<size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        total += std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
    }
    return total;
}

// Where one deflated stream lies in the zip archive and how long it inflates.
struct SStream {
    long position;
    uInt compressedSize;
    uInt size;
};

// Opens the archive once and goes straight to the known stream positions, so this side reads no
// zip directory: it measures the reading and inflating alone.
size_t inflateStreams(const std::string& path, const std::vector<SStream>& streams,
                      std::vector<uint8_t>& input, std::vector<uint8_t>& output) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    size_t total = 0;
    for (const SStream& s : streams) {
        input.resize(s.compressedSize);
        output.resize(s.size);
        std::fseek(file, s.position, SEEK_SET);
        if (std::fread(input.data(), 1, input.size(), file) != input.size()) {
            continue;
        }
        z_stream z;
        // Zeroed allocator fields make zlib use its own default allocation functions; they must be
        // set before inflateInit2 reads them.
        std::memset(&z, 0, sizeof(z));
        z.next_in = input.data();
        z.avail_in = s.compressedSize;
        z.next_out = output.data();
        z.avail_out = s.size;
        // Negative window bits mean raw deflate data: zip entries carry no zlib header or checksum
        // trailer. MAX_WBITS allows the largest window, so a stream made with any window size
        // inflates.
        inflateInit2(&z, -MAX_WBITS);
        // The output has room for the entire entry, so one call with Z_FINISH can complete it. A
        // stream that does not reach its end adds nothing to the total.
        if (inflate(&z, Z_FINISH) == Z_STREAM_END) {
            total += z.total_out;
        }
        inflateEnd(&z);
    }
    std::fclose(file);
    return total;
}

} // namespace

int main(int argc, char** argv) {
    static test::CTempFolder folder;
    const auto files = makeFiles();
    std::vector<test::SPackedEntry> packed;
    std::vector<test::SZipEntry> zipped;
    // Static, like the other data the timed functions use: lambdas without captures can name
    // static locals, and these outlive every run.
    static std::vector<std::string> plainPaths;
    size_t bytes = 0;
    // The same bytes go into the packed archive, the zip archive and a plain file, so every side
    // reads equal content.
    for (const auto& [name, data] : files) {
        packed.emplace_back(name, data);
        test::SZipEntry entry(name, data);
        // Method 8 is deflate in the zip format.
        entry.method = 8;
        zipped.push_back(entry);
        // Plain files are named by number alone, since the archive names contain a folder part
        // such as "scenes/".
        const std::string plain = folder.file(std::to_string(plainPaths.size()) + ".bin");
        test::writeDiskFile(plain, data);
        plainPaths.push_back(plain);
        bytes += data.size();
    }
    static const std::string packedPath = folder.file("data.tca");
    static const std::string zipPath = folder.file("data.zip");
    test::writeDiskFile(packedPath, test::writePackedArchive(packed, test::SPackedArchiveOptions(kPassword)));
    test::writeDiskFile(zipPath, test::writeZipArchive(zipped));

    // The streams as the zip reader found them, so that zlib inflates exactly what it does.
    static std::vector<SStream> streams;
    {
        io::CDiskInputFile* file = new io::CDiskInputFile(test::widePath(zipPath));
        io::IVirtualFilesReader* reader = new io::CVirtualFilesReaderZip(file);
        file->release();
        for (uint32_t i = 0; i < reader->getFileCount(); ++i) {
            // The cast holds because this reader is a zip reader. The numbers are copied out, so
            // streams does not depend on the entries once the reader is released.
            const auto* entry = static_cast<const io::SZipFileEntry*>(reader->getEntry(i));
            streams.push_back({static_cast<long>(entry->dataPosition), entry->header.compressedSize,
                               entry->header.uncompressedSize});
        }
        reader->release();
    }
    std::vector<uint8_t> check;
    // Both archives are read once before anything is registered. Only byte counts are compared,
    // not contents; a mismatch ends the program with 1 and no benchmark runs.
    const size_t packedRead = readArchive(packedPath, true, check);
    const size_t zipRead = readArchive(zipPath, false, check);
    std::printf("archives: %zu files, %zu bytes; packed read %zu, zip read %zu\n", files.size(), bytes,
                packedRead, zipRead);
    if (packedRead != bytes || zipRead != bytes) {
        return 1;
    }

    // Every side is given the same bytes and file count for one iteration, so the printed rates
    // can be compared directly.
    const int64_t total = static_cast<int64_t>(bytes);
    const int64_t count = static_cast<int64_t>(files.size());
    static std::vector<uint8_t> buffer;
    static std::vector<uint8_t> input;
    bench::addSide("packed archive", bench::kOurs, total, count, "files",
                   [] { benchmark::DoNotOptimize(readArchive(packedPath, true, buffer)); });
    // The plain-file side is registered under both comparisons, because the report pairs a peer
    // with ours only when the name before the last slash is the same.
    bench::addSide("packed archive", "plain-files", total, count, "files",
                   [] { benchmark::DoNotOptimize(readPlainFiles(plainPaths, buffer)); });
    bench::addSide("zip archive", bench::kOurs, total, count, "files",
                   [] { benchmark::DoNotOptimize(readArchive(zipPath, false, buffer)); });
    bench::addSide("zip archive", "plain-files", total, count, "files",
                   [] { benchmark::DoNotOptimize(readPlainFiles(plainPaths, buffer)); });
    bench::addSide("zip archive", "zlib", total, count, "files",
                   [] { benchmark::DoNotOptimize(inflateStreams(zipPath, streams, input, buffer)); });
    return bench::runComparisons(argc, argv);
}
