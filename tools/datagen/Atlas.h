#pragma once

// Atlas sheets: named pictures packed into a few PNG sheets and the atlas collection that cuts
// them out again. Frames are entered into the content cache under their names, which the
// generator makes look like paths from the data's root ("gfx/<collection>/<picture>"), so that a
// file anywhere reaches a frame by the relative path to that name.

#include "tools/datagen/Canvas.h"

#include <map>
#include <string>
#include <vector>

namespace datagen {

class CDataSet;

struct SFrameSize {
    int width = 0;
    int height = 0;
};

class CAtlas {
public:
    // The collection "atlasCollection/atlasCollection" + name + ".xml"; its sheets go to
    // "atlases/" + folder + "_" + n + ".png"; frames are named "gfx/" + folder + "/" + picture.
    CAtlas(std::string name, std::string folder);

    // Adds the picture and returns its frame name; a picture name given twice keeps the first.
    std::string add(const std::string& picture, CCanvas image);
    // The frame name of a picture added before (empty when none).
    std::string frame(const std::string& picture) const;
    SFrameSize size(const std::string& picture) const;
    // The names of the pictures, in the order they were added.
    std::vector<std::string> pictureNames() const;
    // A picture added before (null when none); owned by the atlas.
    const CCanvas* picture(const std::string& name) const;
    const std::string& collectionPath() const { return m_collectionPath; }
    bool empty() const { return m_pictures.empty(); }

    // Packs the pictures in a fixed order and writes the sheets and the collection.
    void write(CDataSet& data) const;

private:
    struct SPicture {
        std::string name;
        CCanvas image;
    };

    std::string m_folder;
    std::string m_collectionPath;
    std::vector<SPicture> m_pictures;
    std::map<std::string, size_t> m_index;
};

} // namespace datagen
