/*
 * Packs named pictures into PNG sheets and writes the XML collection that tells where each one
 * lies. add() gathers the pictures in m_pictures and keeps their positions in m_index, which the
 * lookups by name go through; nothing is placed until write(). That method sorts by height, lays
 * the frames out in shelves, sorts the placements again by name, copies the pixels and hands
 * sheets, collection, references and frame names to the CDataSet. A picture added after write() is
 * missing from what was written.
 */
#include "tools/datagen/Atlas.h"

#include "tools/datagen/DataSet.h"
#include "tools/datagen/Xml.h"

#include <algorithm>

namespace datagen {

namespace {

constexpr int kSheetWidth = 1024;
constexpr int kMaxSheetHeight = 2048;
// Blank pixels around every frame, so that filtering never samples a neighbour.
constexpr int kGap = 2;

// Where a frame landed: picture is an index into m_pictures, not a rank in the sorted order, so it
// stays right when the placements are sorted again.
struct SPlacement {
    size_t picture;
    int sheet;
    int x;
    int y;
};

// Doubles from 1, so 1000 gives 1024, 16 stays 16, and zero or less gives 1.
int roundUpToPowerOfTwo(int value) {
    int result = 1;
    while (result < value) {
        result *= 2;
    }
    return result;
}

} // namespace

CAtlas::CAtlas(std::string name, std::string folder)
    : m_folder(std::move(folder)), m_collectionPath("atlasCollection/atlasCollection" + name + ".xml") {}

std::string CAtlas::add(const std::string& picture, CCanvas image) {
    if (m_index.count(picture) == 0) {
        // The size before the push is the index the new picture gets, so this line must come
        // before push_back.
        m_index.emplace(picture, m_pictures.size());
        m_pictures.push_back({picture, std::move(image)});
    }
    return "gfx/" + m_folder + "/" + picture;
}

std::string CAtlas::frame(const std::string& picture) const {
    return m_index.count(picture) != 0 ? "gfx/" + m_folder + "/" + picture : std::string();
}

std::vector<std::string> CAtlas::pictureNames() const {
    std::vector<std::string> names;
    for (const SPicture& picture : m_pictures) {
        names.push_back(picture.name);
    }
    return names;
}

// The pointer goes into the vector m_pictures, so a later add() that makes the vector grow leaves
// it dangling.
const CCanvas* CAtlas::picture(const std::string& name) const {
    const auto found = m_index.find(name);
    return found != m_index.end() ? &m_pictures[found->second].image : nullptr;
}

SFrameSize CAtlas::size(const std::string& picture) const {
    const auto found = m_index.find(picture);
    if (found == m_index.end()) {
        return {};
    }
    const CCanvas& image = m_pictures[found->second].image;
    return {image.width(), image.height()};
}

void CAtlas::write(CDataSet& data) const {
    // Tallest first (then by name): shelves of rows, a new sheet when one is full.
    std::vector<size_t> order(m_pictures.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Names are unique through m_index, so no two pictures compare equal and the same pictures
    // always pack the same way, although std::sort is not stable.
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const int ha = m_pictures[a].image.height();
        const int hb = m_pictures[b].image.height();
        return ha != hb ? ha > hb : m_pictures[a].name < m_pictures[b].name;
    });
    std::vector<SPlacement> placements;
    std::vector<int> sheetHeights(1, 0);
    int x = kGap;
    int y = kGap;
    int shelf = 0;
    for (size_t index : order) {
        const CCanvas& image = m_pictures[index].image;
        // A frame past the sheet's edge would be cut off where the game draws it.
        if (image.width() + 2 * kGap > kSheetWidth || image.height() + 2 * kGap > kMaxSheetHeight) {
            data.addFault(m_collectionPath + ": the picture " + m_pictures[index].name + " (" +
                          std::to_string(image.width()) + " x " + std::to_string(image.height()) +
                          ") is larger than a sheet");
        }
        // With frames 500 wide, x goes 2, 504, 1006; the third would end past 1024 and opens a new
        // shelf.
        if (x + image.width() + kGap > kSheetWidth) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        // Tested after the shelf change, since that is what moves y down.
        if (y + image.height() + kGap > kMaxSheetHeight) {
            sheetHeights.push_back(0);
            x = kGap;
            y = kGap;
            shelf = 0;
        }
        const int sheet = static_cast<int>(sheetHeights.size()) - 1;
        placements.push_back({index, sheet, x, y});
        sheetHeights[sheet] = std::max(sheetHeights[sheet], y + image.height() + kGap);
        x += image.width() + kGap;
        shelf = std::max(shelf, image.height());
    }

    SXmlElement root("AtlasTextureCollection", true);
    std::vector<CCanvas> sheets;
    for (size_t sheet = 0; sheet < sheetHeights.size(); ++sheet) {
        // The floor of 16 gives an atlas without pictures one small sheet.
        sheets.emplace_back(kSheetWidth, roundUpToPowerOfTwo(std::max(sheetHeights[sheet], 16)));
        const std::string path = "atlases/" + m_folder + "_" + std::to_string(sheet) + ".png";
        root.add("a").set("f", "../" + path);
        data.addReference(m_collectionPath, path);
    }
    std::sort(placements.begin(), placements.end(), [this](const SPlacement& a, const SPlacement& b) {
        return m_pictures[a.picture].name < m_pictures[b.picture].name;
    });
    for (const SPlacement& placement : placements) {
        const SPicture& picture = m_pictures[placement.picture];
        sheets[placement.sheet].copy(picture.image, placement.x, placement.y);
        const std::string name = "gfx/" + m_folder + "/" + picture.name;
        // The rectangle is left;top;right;bottom, with right and bottom one past the last pixel.
        root.add("t")
            .set("n", name)
            .set("i", std::to_string(placement.sheet))
            .set("r", std::to_string(placement.x) + ";" + std::to_string(placement.y) + ";" +
                          std::to_string(placement.x + picture.image.width()) + ";" +
                          std::to_string(placement.y + picture.image.height()));
        data.addFrame(m_collectionPath, name);
    }
    for (size_t sheet = 0; sheet < sheets.size(); ++sheet) {
        data.addFile("atlases/" + m_folder + "_" + std::to_string(sheet) + ".png", sheets[sheet].png());
    }
    data.addFile(m_collectionPath, writeXmlDocument(root));
}

} // namespace datagen
