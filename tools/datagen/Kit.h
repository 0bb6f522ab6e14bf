#pragma once

// What every screen is built from: the data set, the layout, the atlases and the helpers that
// turn pictures into scene nodes with their sizes.

#include "tools/datagen/Art.h"
#include "tools/datagen/Atlas.h"
#include "tools/datagen/DataSet.h"
#include "tools/datagen/Scenes.h"

#include <map>
#include <string>
#include <vector>

namespace datagen {

constexpr int kDesignWidth = 1366;
constexpr int kDesignHeight = 768;
// The middle 1024 pixels of the design, all that a 4:3 window shows of it: every control and
// figure of a screen lies there, the sides are scenery.
constexpr int kSafeLeft = (kDesignWidth - 1024) / 2;
constexpr int kSafeRight = kSafeLeft + 1024;
// Where the overlays' panels start, below the main menu's title and greeting, which they open over.
constexpr int kOverlayTop = 224;

// Where a bubble of the size opens over a thing of the width: its top-left corner from the
// thing's origin, centred above the thing and clear of it. The level objects' bubbles and the
// map's level bubble follow it.
inline SPoint bubbleAbove(double thingWidth, double bubbleWidth, double bubbleHeight) {
    return {(thingWidth - bubbleWidth) / 2, -bubbleHeight - 6};
}

// A part of the play interface that stays on the screen over a level; a level keeps its objects
// out of it.
struct SArea {
    const char* name;
    int x, y, w, h;
};
const std::vector<SArea>& interfaceAreas();
// The panel a level opens with, over its field until the first press.
const SArea& startPanelArea();

// Depth sorts the whole tree. A level's field lies in front of 0 and behind kInterfaceDepth, where
// its interface joins it; the game sets parts of the interface up to 3000 further in front (its
// bubbles, the tutorial's hint and arrow, the strikes), so whatever opens over a level, and every
// other screen that opens over one, lies beyond kOverLevelDepth.
constexpr double kInterfaceDepth = 500;
constexpr double kOverLevelDepth = 5000;
// The depth of the root of a screen that opens over others (0 for the others).
double overlayDepth(const std::string& file);

// The map's level badges: open without a medal, gold, silver, bronze.
enum EBadge { BADGE_OPEN = 0, BADGE_GOLD = 1, BADGE_SILVER = 2, BADGE_BRONZE = 3 };
uint32_t badgeColor(EBadge badge);
// Where a badge of size shows its flat colour, clear of its mark: (x, y, w, h) in the badge.
SProbe badgeProbe(const std::string& name, int size, uint32_t color, const std::string& state);

// Font indexes into kFonts.
enum EFont { FONT_DARK = 0, FONT_BOLD = 1, FONT_REGULAR = 2, FONT_WHITE = 3 };

class CKit {
public:
    CKit();

    CDataSet data;
    CLayout layout;
    std::map<std::string, CAtlas> atlases; // by collection name ("MainMenu", "Interface", ...)

    CAtlas& atlas(const std::string& name);

    // A standalone image file (PNG, or JPEG for ".jpg"); its size is remembered for sprites.
    void image(const std::string& path, const CCanvas& picture);
    SFrameSize imageSize(const std::string& path) const;

    // A screen root of class with every transition state and the collections it uses.
    SSceneNode root(const std::string& type, std::vector<std::string> collections) const;
    // A sprite showing a standalone image or a frame (atlas "name", picture) at its size.
    SSceneNode imageSprite(const std::string& name, const std::string& path, double x, double y,
                           double z) const;
    SSceneNode frameSprite(const std::string& name, const std::string& atlasName, const std::string& picture,
                           double x, double y, double z);
    // A picture added to the atlas and shown by a sprite.
    SSceneNode picture(const std::string& name, const std::string& atlasName, const std::string& picture,
                       CCanvas image, double x, double y, double z);
    // A text node: text (may hold %key%), font, box, horizontal alignment (1 left, 2 centre).
    SSceneNode text(const std::string& name, const std::string& content, EFont font, double x, double y,
                    double w, double h, int align = 2) const;
    // A button of the "Button" template whose face (label drawn in, at labelScale; 0: the largest
    // that fits) goes to the atlas.
    SSceneNode button(const std::string& name, const std::string& atlasName, const std::string& label,
                      double x, double y, int w, int h, uint32_t color, int labelScale = 0);
    // The probe of a screen's backdrop picture: its mean colour at the top left, in the state
    // given (empty: in every state).
    void probeBackdrop(const std::string& screen, const CCanvas& picture, const std::string& state = {});
    void probe(const std::string& screen, const std::string& name, int x, int y, uint32_t color);
    // A probe of any size that may hold only in one state of the screen.
    void probe(const std::string& screen, const SProbe& probe);

    // A probe whose colour is the mean of picture's pixels over (x, y, w, h) of the picture, which
    // the screen shows with its top-left corner at (left, top), in the state given (empty: in every
    // state).
    void probePicture(const std::string& screen, const std::string& name, const CCanvas& picture, int left,
                      int top, int x, int y, int w, int h, const std::string& state = {});

    // The templates the menus and levels share ("Button", the map badges, the switches, the
    // volume bar, the player list and its slot).
    std::vector<SSceneNode> sharedTemplates();

private:
    std::map<std::string, SFrameSize> m_imageSizes;
};

} // namespace datagen
