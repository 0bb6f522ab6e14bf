#pragma once

#include <string>

namespace tov {
namespace test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Tests that touch the disk work inside one, never in a shared place.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // The folder's path, without a trailing "/".
    const std::string& path() const { return m_path; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace test
} // namespace tov
