// The sample-data generator: "tov_datagen OUT" makes the data into OUT/files, its layout into
// OUT/layout.xml, the players' scripts of the levels into OUT/scripts.xml, the archive OUT/data.tca and a settings file OUT/game.cfg that keeps the
// defaults; "tov_datagen --pack FOLDER ARCHIVE" packs a folder of data files into an archive.

#include "tools/datagen/Generator.h"
#include "tools/datagen/Packer.h"

#include "game/shell/GameSecrets.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

int pack(const std::string& folder, const std::string& archive) {
    std::map<std::string, std::string> files;
    if (!datagen::readFolder(folder, files)) {
        return 1;
    }
    if (!datagen::writeDiskFile(archive, datagen::packArchive(files, game::kDefaultArchivePassword))) {
        std::fprintf(stderr, "Could not write %s\n", archive.c_str());
        return 1;
    }
    std::printf("Packed %zu files into %s\n", files.size(), archive.c_str());
    return 0;
}

int generate(const std::string& out) {
    datagen::SSampleData sample;
    datagen::generateSampleData(sample);
    for (const std::string& problem : sample.problems) {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
    if (!sample.problems.empty()) {
        return 1;
    }
    const std::string files = out + "/files";
    std::error_code error;
    std::filesystem::remove_all(files, error);
    if (!sample.kit.data.writeTo(files) ||
        !datagen::writeDiskFile(out + "/" + datagen::kLayoutFileName, sample.layout) ||
        !datagen::writeDiskFile(out + "/" + datagen::kScriptsFileName, sample.scripts) ||
        !datagen::writeDiskFile(out + "/game.cfg", datagen::kGameConfigText)) {
        return 1;
    }
    std::printf("What the campaign's levels use:\n%s", datagen::coverageText(sample.coverage).c_str());
    std::printf("Wrote %zu files into %s\n", sample.kit.data.files().size(), files.c_str());
    // Packed from what reached the disk, as from any folder of data files.
    return pack(files, out + "/data.tca");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--pack") == 0) {
        return pack(argv[2], argv[3]);
    }
    if (argc == 2 && argv[1][0] != '-') {
        return generate(argv[1]);
    }
    std::fprintf(stderr, "usage: tov_datagen OUT | tov_datagen --pack FOLDER ARCHIVE\n");
    return 2;
}
