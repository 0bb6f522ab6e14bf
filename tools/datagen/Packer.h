#pragma once

// The packed archive the game mounts as "data.tca": a 16-byte header, the stored files in name
// order, then the directory, everything after the header masked with the archive password.

#include <map>
#include <string>

namespace datagen {

// The archive of the files (name -> bytes), masked with password (none when empty). Names are
// stored as given, byte for byte.
std::string packArchive(const std::map<std::string, std::string>& files, const std::string& password);

// The files under folder by their "/" separated paths below it; false (with a message on
// standard error) when one cannot be read.
bool readFolder(const std::string& folder, std::map<std::string, std::string>& files);

} // namespace datagen
