#include "tools/datagen/Campaign.h"
#include "tools/datagen/Generator.h"
#include "tools/datagen/Packer.h"

#include "game/play/GamePlayScene.h"
#include "game/shell/GameController.h"
#include "game/shell/GameSecrets.h"
#include "game/story/AwardStats.h"
#include "game/story/DialogScene.h"
#include "game/units/EnemyControllerNode.h"
#include "game/units/EnemyNode.h"
#include "game/units/HumanControllerNode.h"

#include "engine/audio/SoundManager.h"
#include "engine/gui/ButtonNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/ProfileManager.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/RenderList.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Font.h"
#include "engine/video/JpegCodec.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using tov::core::CRefHolder;

// The nearest and the farthest depth at which the nodes draw, as a frame collects them.
std::pair<float, float> drawnDepths(const std::vector<tov::scene::CBaseNode*>& nodes) {
    tov::scene::CRenderList list;
    for (tov::scene::CBaseNode* node : nodes) {
        node->collectRenderEntries(list);
    }
    std::pair<float, float> range(1e9f, -1e9f);
    for (uint32_t i = 0; i < list.size(); ++i) {
        range.first = std::min(range.first, list[i].depth);
        range.second = std::max(range.second, list[i].depth);
    }
    return range;
}

// The shown texts below node that the engine lays out larger than their box, as "name: text".
void collectOverflowingTexts(const tov::scene::CBaseNode* node, std::vector<std::string>& found) {
    if (node == nullptr || !node->isVisible()) {
        return;
    }
    const auto* text = tov::castTo<const tov::scene::CTextNode>(node);
    if (text != nullptr && text->getFont() != nullptr && !text->getDisplayText().empty()) {
        const tov::core::CVector3d box = node->getBounds();
        if (text->getTextHeight() > box.y || text->getTextWidth() > box.x) {
            found.push_back(std::string(node->getName().getString().c_str()) + ": " +
                            tov::core::CString(text->getDisplayText()).c_str());
        }
    }
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        collectOverflowingTexts(node->getChild(i), found);
    }
}

std::vector<std::string> overflowingTexts(const tov::scene::CBaseNode* node) {
    std::vector<std::string> found;
    collectOverflowingTexts(node, found);
    return found;
}

// A part that draws, by name, with its box on the screen.
struct SDrawnBox {
    std::string name;
    float left, top, right, bottom;
};

// The shown parts below node that draw: texts with a text, sprites with a picture and buttons (a
// button's face is its own).
void collectDrawnBoxes(const tov::scene::CBaseNode* node, std::vector<SDrawnBox>& boxes) {
    if (node == nullptr || !node->isVisible()) {
        return;
    }
    const auto* text = tov::castTo<const tov::scene::CTextNode>(node);
    const auto* sprite = tov::castTo<const tov::scene::CSpriteNode>(node);
    const bool button = tov::castTo<const tov::scene::CButtonNode>(node) != nullptr;
    if (button || (text != nullptr && !text->getDisplayText().empty()) ||
        (sprite != nullptr && sprite->getAtlasTexture() != nullptr)) {
        const tov::core::CVector3d bounds = node->getBounds();
        tov::core::CVector3d from(0.0f, 0.0f, 0.0f);
        tov::core::CVector3d to(bounds.x, bounds.y, 0.0f);
        node->getAbsoluteTransform().applyToPoint(from);
        node->getAbsoluteTransform().applyToPoint(to);
        boxes.push_back({node->getName().getString().c_str(), from.x, from.y, to.x, to.y});
    }
    if (button) {
        return;
    }
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        collectDrawnBoxes(node->getChild(i), boxes);
    }
}

// The pairs of shown parts below node whose boxes overlap, as "a / b"; the backdrop part named
// lies under all the others.
std::vector<std::string> overlappingParts(const tov::scene::CBaseNode* node, const std::string& backdrop) {
    std::vector<SDrawnBox> boxes;
    collectDrawnBoxes(node, boxes);
    std::vector<std::string> found;
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const SDrawnBox& a = boxes[i];
            const SDrawnBox& b = boxes[j];
            if (a.name != backdrop && b.name != backdrop && a.left < b.right && b.left < a.right &&
                a.top < b.bottom && b.top < a.bottom) {
                found.push_back(a.name + " / " + b.name);
            }
        }
    }
    return found;
}

// ---- What a screen shows, audited as a player reads it -------------------------------------

// A rectangle on the window, in pixels.
struct SBox {
    float left, top, right, bottom;
    bool intersects(const SBox& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool contains(const SBox& other) const {
        return left <= other.left + 0.5f && top <= other.top + 0.5f && other.right <= right + 0.5f &&
               other.bottom <= bottom + 0.5f;
    }
};

// The node's local rectangle (x0, y0)-(x1, y1) on the window.
SBox windowBox(const tov::scene::CBaseNode* node, float x0, float y0, float x1, float y1) {
    tov::core::CVector3d from(x0, y0, 0.0f);
    tov::core::CVector3d to(x1, y1, 0.0f);
    node->getAbsoluteTransform().applyToPoint(from);
    node->getAbsoluteTransform().applyToPoint(to);
    return {std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y)};
}

bool shownOnScreen(const tov::scene::CBaseNode* node) {
    for (const tov::scene::CBaseNode* at = node; at != nullptr; at = at->getParent()) {
        if (!at->isVisible()) {
            return false;
        }
    }
    return true;
}

// The names from the node's scene down to it, "/" separated.
std::string pathOf(const tov::scene::CBaseNode* node) {
    std::string path;
    for (const tov::scene::CBaseNode* at = node; at != nullptr && at->getParent() != nullptr;
         at = at->getParent()) {
        if (tov::castTo<const tov::scene::CSceneManager>(at->getParent()) != nullptr) {
            break;
        }
        const std::string name = at->getName().getString().c_str();
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// Whether node lies below above.
bool holds(const tov::scene::CBaseNode* above, const tov::scene::CBaseNode* node) {
    for (const tov::scene::CBaseNode* at = node->getParent(); at != nullptr; at = at->getParent()) {
        if (at == above) {
            return true;
        }
    }
    return false;
}

// The scene (a direct child of the scene manager) the node belongs to.
const tov::scene::CBaseNode* sceneOf(const tov::scene::CBaseNode* node) {
    const tov::scene::CBaseNode* at = node;
    while (at != nullptr && at->getParent() != nullptr &&
           tov::castTo<const tov::scene::CSceneManager>(at->getParent()) == nullptr) {
        at = at->getParent();
    }
    return at;
}

// The pictures of the sample data by the names the content cache gives them: atlas frames from
// the kit, standalone images decoded from their files (a JPEG is opaque throughout).
class CPictures {
public:
    explicit CPictures(const datagen::SSampleData& sample) : m_sample(sample) {}

    // The picture of the frame or file name; null when the sample has none of that name.
    const datagen::CCanvas* find(const std::string& name) {
        const auto cached = m_decoded.find(name);
        if (cached != m_decoded.end()) {
            return cached->second.get();
        }
        for (const auto& atlas : m_sample.kit.atlases) {
            for (const std::string& picture : atlas.second.pictureNames()) {
                if (name == atlas.second.frame(picture)) {
                    return atlas.second.picture(picture);
                }
            }
        }
        std::unique_ptr<datagen::CCanvas>& decoded = m_decoded[name];
        const std::string& bytes = m_sample.kit.data.file(name);
        if (bytes.empty()) {
            return nullptr;
        }
        CRefHolder<tov::io::CMemoryFile> file(tov::test::memoryFileOf(bytes));
        const bool jpeg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
        CRefHolder<tov::video::CSoftwareImage> image(
            jpeg ? tov::video::decodeJpegImageWithAlpha(file.get(), tov::content::CCreationParams())
                 : tov::video::decodePngImage(file.get(), tov::content::CCreationParams()));
        if (!image) {
            return nullptr;
        }
        const tov::core::CSize& size = image->getSize();
        decoded.reset(new datagen::CCanvas(size.width, size.height));
        for (int32_t y = 0; y < size.height; ++y) {
            for (int32_t x = 0; x < size.width; ++x) {
                decoded->blend(x, y,
                               image->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).color);
            }
        }
        return decoded.get();
    }

private:
    const datagen::SSampleData& m_sample;
    std::map<std::string, std::unique_ptr<datagen::CCanvas>> m_decoded;
};

// A sprite as a frame draws it: where on the window, and its picture.
struct SDrawnSprite {
    const tov::scene::CSpriteNode* sprite;
    SBox box;
    const datagen::CCanvas* picture;
};

SDrawnSprite drawnSprite(const tov::scene::CSpriteNode* sprite, CPictures& pictures) {
    const tov::core::CVector3d& bounds = sprite->getBounds();
    const tov::core::CVector2d& pivot = sprite->getImagePivotPoint();
    const std::string name = tov::test::utf8(sprite->getAtlasTexture()->getCreationParams().getName());
    return {sprite, windowBox(sprite, -pivot.x, -pivot.y, bounds.x - pivot.x, bounds.y - pivot.y),
            pictures.find(name)};
}

// Whether the sprite's picture is opaque all over the part of the window given.
bool opaqueOver(const SDrawnSprite& drawn, const SBox& part) {
    if (drawn.picture == nullptr) {
        return false;
    }
    const float width = drawn.box.right - drawn.box.left;
    const float height = drawn.box.bottom - drawn.box.top;
    const bool stretched = drawn.sprite->getImageStretchX() == tov::scene::IMAGE_STRETCH_STRETCH;
    const float sx =
        stretched ? drawn.picture->width() / width : drawn.picture->width() / std::max(width, 1.0f);
    const float sy = drawn.picture->height() / std::max(height, 1.0f);
    for (float y = std::floor(part.top) + 0.5f; y < part.bottom; y += 1.0f) {
        for (float x = std::floor(part.left) + 0.5f; x < part.right; x += 1.0f) {
            const int px = static_cast<int>((x - drawn.box.left) * sx);
            const int py = static_cast<int>((y - drawn.box.top) * sy);
            if ((drawn.picture->pixel(px, py) >> 24) != 0xFF) {
                return false;
            }
        }
    }
    return true;
}

// Where the text's lines draw on the window; empty for a text without lines.
SBox inkBox(const tov::scene::CTextNode* text) {
    const float lineHeight = text->getFont()->getLineHeight();
    SBox box{1e9f, 1e9f, -1e9f, -1e9f};
    for (uint32_t line = 0; line < text->getLineCount(); ++line) {
        const float left = text->getLineLeft(line);
        const float top = text->getLineTop(line);
        const float width = text->getFont()->getTextExtent(text->getLine(line), tov::core::CVector2d()).x;
        const SBox part = windowBox(text, left, top, left + width, top + lineHeight);
        box = {std::min(box.left, part.left), std::min(box.top, part.top), std::max(box.right, part.right),
               std::max(box.bottom, part.bottom)};
    }
    return box;
}

// What is wrong with the screen the scene manager draws now, one line each: a shown text of the
// current scene that does not fit its box or whose backing (the frontmost picture drawn under it,
// of any scene) is not opaque all under it, and two shown controls of the current scene that
// overlap unless one holds the other (the scenes under it are covered: a dialogue over them).
std::vector<std::string> auditScreen(tov::scene::CSceneManager* manager,
                                     const tov::scene::CSceneNode* current, CPictures& pictures) {
    manager->callUpdateAbsoluteTransform();
    tov::scene::CRenderList list;
    // As a frame collects them: the manager's children, each scene with what it holds.
    for (uint32_t i = 0; i < manager->getChildCount(); ++i) {
        manager->getChild(i)->collectRenderEntries(list);
    }
    std::vector<tov::scene::CRenderEntry> entries;
    for (uint32_t i = 0; i < list.size(); ++i) {
        entries.push_back(list[i]);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const tov::scene::CRenderEntry& a, const tov::scene::CRenderEntry& b) {
                         return a.depth < b.depth;
                     });
    std::vector<std::string> problems;
    std::vector<SDrawnSprite> under;
    for (const tov::scene::CRenderEntry& entry : entries) {
        if (!shownOnScreen(entry.node)) {
            continue;
        }
        if (const auto* sprite = tov::castTo<const tov::scene::CSpriteNode>(entry.node)) {
            if (sprite->getAtlasTexture() != nullptr) {
                under.push_back(drawnSprite(sprite, pictures));
            }
            continue;
        }
        const auto* text = tov::castTo<const tov::scene::CTextNode>(entry.node);
        if (text == nullptr || sceneOf(text) != current || text->getFont() == nullptr ||
            text->getDisplayText().empty() || text->getLineCount() == 0) {
            continue;
        }
        const std::string shown =
            pathOf(text) + " \"" + tov::core::CString(text->getDisplayText()).c_str() + "\"";
        const tov::core::CVector3d& box = text->getBounds();
        if (text->getTextWidth() > box.x + 0.5f || text->getTextHeight() > box.y + 0.5f) {
            problems.push_back(shown + " (" + std::to_string(int(text->getTextWidth())) + " x " +
                               std::to_string(int(text->getTextHeight())) + ") does not fit its box (" +
                               std::to_string(int(box.x)) + " x " + std::to_string(int(box.y)) + ")");
        }
        const SBox ink = inkBox(text);
        const SDrawnSprite* backing = nullptr;
        for (const SDrawnSprite& drawn : under) {
            if (drawn.box.intersects(ink)) {
                backing = &drawn;
            }
        }
        if (backing == nullptr) {
            problems.push_back(shown + " lies on nothing");
        } else if (!backing->box.contains(ink) || !opaqueOver(*backing, ink)) {
            problems.push_back(shown + " lies on " + pathOf(backing->sprite) + ", not opaque all under it");
        }
    }
    // The controls a pointer reaches: every shown control that holds no other, where its drawn
    // parts (its template's and its own) take the pointer.
    std::vector<std::pair<const tov::scene::CControlNode*, SBox>> controls;
    std::function<bool(const tov::scene::CBaseNode*, SBox&)> parts = [&](const tov::scene::CBaseNode* node,
                                                                         SBox& box) {
        if (!node->isVisible()) {
            return false;
        }
        bool any = false;
        const auto* sprite = tov::castTo<const tov::scene::CSpriteNode>(node);
        if (sprite != nullptr && sprite->getAtlasTexture() != nullptr) {
            const SBox drawn = drawnSprite(sprite, pictures).box;
            box = {std::min(box.left, drawn.left), std::min(box.top, drawn.top),
                   std::max(box.right, drawn.right), std::max(box.bottom, drawn.bottom)};
            any = true;
        }
        const auto* control = tov::castTo<const tov::scene::CControlNode>(node);
        if (control != nullptr && control->getTemplateRoot() != nullptr) {
            any = parts(control->getTemplateRoot(), box) || any;
        }
        for (uint32_t i = 0; i < node->getChildCount(); ++i) {
            any = parts(node->getChild(i), box) || any;
        }
        return any;
    };
    // Collects the shown controls below node; true when it found one.
    std::function<bool(const tov::scene::CBaseNode*)> collect = [&](const tov::scene::CBaseNode* node) {
        if (!node->isVisible()) {
            return false;
        }
        bool below = false;
        for (uint32_t i = 0; i < node->getChildCount(); ++i) {
            below = collect(node->getChild(i)) || below;
        }
        const auto* control = tov::castTo<const tov::scene::CControlNode>(node);
        if (control == nullptr || !control->getCanBeHit() ||
            tov::castTo<const tov::scene::CSceneNode>(node) != nullptr) {
            return below;
        }
        SBox box{1e9f, 1e9f, -1e9f, -1e9f};
        if (!below && parts(node, box)) {
            controls.push_back({control, box});
            return true;
        }
        return below;
    };
    collect(current);
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const tov::scene::CControlNode* a = controls[i].first;
            const tov::scene::CControlNode* b = controls[j].first;
            if (holds(a, b) || holds(b, a) || !controls[i].second.intersects(controls[j].second)) {
                continue;
            }
            const auto describe = [](const SBox& box) {
                return "(" + std::to_string(int(box.left)) + ", " + std::to_string(int(box.top)) + ")-(" +
                       std::to_string(int(box.right)) + ", " + std::to_string(int(box.bottom)) + ")";
            };
            problems.push_back("the controls " + pathOf(a) + " " + describe(controls[i].second) + " and " +
                               pathOf(b) + " " + describe(controls[j].second) + " overlap");
        }
    }
    return problems;
}

// The game started on the sample data as the run command gives it: data.tca packed with the
// default password, the sample game.cfg and an empty "assets", with the null drivers.
class SampleGame : public ::testing::Test {
protected:
    void SetUp() override {
        m_sample.reset(new datagen::SSampleData());
        datagen::SSampleData& sample = *m_sample;
        datagen::generateSampleData(sample);
        ASSERT_TRUE(sample.problems.empty());
        m_world.game().writeFile(
            "data.tca", datagen::packArchive(sample.kit.data.files(), game::kDefaultArchivePassword));
        m_world.game().writeFile("game.cfg", datagen::kGameConfigText);
        // The world's own stand-in logos scene would come first from "assets"; the folder stays, empty.
        m_world.game().removeFile("assets");
        std::filesystem::create_directories(m_world.game().file("assets"));
        // The game's own classes only: every scene of the data must be one the game knows.
        m_world.start(false);
    }

    std::string currentClass() const {
        const tov::scene::CSceneNode* scene = m_world.current();
        return scene != nullptr ? tov::core::CString(scene->getClassName()).c_str() : "none";
    }

    // Ticks of 30 ms until the current scene is of the class, at most ms of game time.
    bool runUntil(const std::string& sceneClass, uint32_t ms) {
        for (uint32_t elapsed = 0; elapsed < ms; elapsed += 30) {
            if (currentClass() == sceneClass) {
                return true;
            }
            m_world.tick(30);
        }
        return currentClass() == sceneClass;
    }

    // Presses the control at path below the current scene; false when it is not there.
    bool press(const std::string& path) {
        tov::scene::CBaseNode* control = tov::test::findPath(m_world.current(), path);
        if (control == nullptr) {
            return false;
        }
        m_world.press(control);
        return true;
    }

    // The window point of (x, y) in the node's own design coordinates, where a frame draws it.
    tov::core::CVector3d screenPoint(const tov::scene::CBaseNode* node, float x, float y) {
        m_world.manager()->callUpdateAbsoluteTransform();
        tov::core::CVector3d point(x, y, 0.0f);
        node->getAbsoluteTransform().applyToPoint(point);
        return point;
    }

    // A left click at that point of the node.
    void clickOn(const tov::scene::CBaseNode* node, float x, float y) {
        const tov::core::CVector3d point = screenPoint(node, x, y);
        m_world.click(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
    }

    // A new player named at the first start, past the first cartoon; null when the start failed.
    tov::CProfile* newPlayer() {
        if (!runUntil("GSelectPlayerInputNameScene", 20000) || !press("Scene/OkButton") ||
            !runUntil("GSelectPlayerScene", 3000)) {
            return nullptr;
        }
        tov::CProfile* player = m_world.profiles()->getActiveProfile();
        if (player != nullptr) {
            player->setBool("Cartoon", true);
        }
        return player;
    }

    // The open level started from the map, where the newest open level is under the arrow.
    bool startFromMap(int level) {
        return m_world.open("scenes/MapScene.tscn") != nullptr && runUntil("GMapScene", 1000) &&
               press("Scene/" + std::to_string(level)) && runUntil("GGamePlayScene", 10000);
    }

    // The start clicks: a press takes the start panel away, a click on the field starts the level.
    bool startLevel() {
        auto* level = tov::castTo<game::GGamePlayScene>(m_world.current());
        if (level == nullptr || !press("Scene")) {
            return false;
        }
        m_world.click(4, 700);
        return level->isLevelRunning();
    }

    // What is wrong with the screen now (auditScreen), each line after the step's name.
    std::vector<std::string> audit(const std::string& step) {
        if (!m_pictures) {
            m_pictures.reset(new CPictures(*m_sample));
        }
        std::vector<std::string> problems = auditScreen(m_world.manager(), m_world.current(), *m_pictures);
        for (std::string& problem : problems) {
            problem = step + ": " + problem;
        }
        return problems;
    }

    std::unique_ptr<datagen::SSampleData> m_sample;
    std::unique_ptr<CPictures> m_pictures;
    tov::test::CShellTestWorld m_world;
};

TEST_F(SampleGame, GoesThroughTheLogosAndTheIntroToTheMainMenuWithoutAnError) {
    tov::test::CLogCapture log;
    // A first start has no player: the main menu opens the player screens over itself.
    EXPECT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    const std::string lines = log.take();
    EXPECT_NE(lines.find("INF: 1111 22 333"), std::string::npos);
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
}

// The intro comes in while the logos' last slide is still drawn and lies in front of it; its
// title fits, and so do the texts of its level look while a level loads.
TEST_F(SampleGame, TheIntroLiesOverTheLogosAndItsTextsFitTheirBoxes) {
    ASSERT_TRUE(runUntil("GIntroScene", 20000)) << currentClass();
    tov::scene::CSceneManager* manager = m_world.manager();
    manager->callUpdateAbsoluteTransform();
    std::vector<tov::scene::CBaseNode*> logos;
    for (uint32_t i = 0; i < manager->getChildCount(); ++i) {
        tov::scene::CBaseNode* child = manager->getChild(i);
        if (child != m_world.current()) {
            logos.push_back(child);
        }
    }
    ASSERT_FALSE(logos.empty()) << "the logos left before the intro came";
    EXPECT_GT(drawnDepths({m_world.current()}).first, drawnDepths(logos).second);
    EXPECT_EQ(overflowingTexts(m_world.current()), std::vector<std::string>());
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    for (int level = 1; level <= 3; ++level) {
        player->setInt(("Level" + std::to_string(level)).c_str(), 4);
        ASSERT_TRUE(m_world.open("scenes/MapScene.tscn") != nullptr && runUntil("GMapScene", 1000));
        ASSERT_TRUE(press("Scene/" + std::to_string(level)));
        ASSERT_TRUE(runUntil("GIntroScene", 1000)) << level << " " << currentClass();
        const tov::scene::CBaseNode* intro = m_world.current();
        for (const char* shown : {"Scene/level", "Scene/text", "Scene/podlojka", "Scene/Progress1"}) {
            EXPECT_TRUE(tov::test::findPath(intro, shown)->isVisible()) << level << " " << shown;
        }
        EXPECT_EQ(overflowingTexts(intro), std::vector<std::string>()) << level;
        ASSERT_TRUE(runUntil("GGamePlayScene", 10000)) << level << " " << currentClass();
    }
}

// A new player names themselves and takes the main menu's game button to the first cartoon, skips
// it to the map, looks at the awards, goes back to the main menu and through the map into level 1.
TEST_F(SampleGame, ANewPlayerGoesThroughTheCartoonAndTheMapIntoLevelOne) {
    tov::test::CLogCapture log;
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerScene", 3000)) << currentClass();
    EXPECT_EQ(m_world.activePlayer(), "Player");
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GChoiceLevelScene", 3000)) << currentClass();
    ASSERT_TRUE(press("Scene/GameButton"));
    ASSERT_TRUE(runUntil("GCartoonScene", 5000)) << currentClass();
    // Skipping the cartoon leads to the map; its back button to the main menu, whose game button
    // now opens the map directly.
    ASSERT_TRUE(press("SkipButton"));
    ASSERT_TRUE(runUntil("GMapScene", 5000)) << currentClass();
    ASSERT_TRUE(press("AchivmentsButton"));
    ASSERT_TRUE(runUntil("GAchivmentsScene", 3000)) << currentClass();
    ASSERT_TRUE(press("ExitButton"));
    ASSERT_TRUE(runUntil("GMapScene", 3000)) << currentClass();
    ASSERT_TRUE(press("BackButton"));
    ASSERT_TRUE(runUntil("GChoiceLevelScene", 5000)) << currentClass();
    ASSERT_TRUE(press("Scene/GameButton"));
    ASSERT_TRUE(runUntil("GMapScene", 3000)) << currentClass();
    // Level 1 is open and under the arrow: one press starts it.
    ASSERT_TRUE(press("Scene/1"));
    EXPECT_TRUE(runUntil("GGamePlayScene", 10000)) << currentClass();
    for (int tick = 0; tick < 2000; ++tick) {
        m_world.tick(30);
    }
    EXPECT_EQ(currentClass(), "GGamePlayScene");
    const std::string lines = log.take();
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
}

// The main menu's screens open and close again: the options, the credits, the quit question and
// the player selection.
TEST_F(SampleGame, TheMenuScreensOpenAndCloseAgain) {
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerScene", 3000)) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GChoiceLevelScene", 3000)) << currentClass();
    tov::test::CLogCapture log;
    struct Case {
        const char* open;
        const char* screen;
        const char* close;
    };
    const Case cases[] = {{"Scene/OptionsButton", "GOptionsScene", "Scene/BackButton"},
                          {"Scene/AuthorsButton", "GAuthorsScene", "Scene/OkButton"},
                          {"Scene/QuitButton", "GQuitScene", "Scene/NoButton"},
                          {"Scene/ChangeLoginButton", "GSelectPlayerScene", "Scene/OkButton"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(press(c.open)) << c.open;
        EXPECT_TRUE(runUntil(c.screen, 3000)) << c.open << " " << currentClass();
        EXPECT_TRUE(press(c.close)) << c.close;
        EXPECT_TRUE(runUntil("GChoiceLevelScene", 3000)) << c.close << " " << currentClass();
    }
    const std::string lines = log.take();
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
}

// The options' switches are hit where they are drawn and a click there turns them: the tutorial
// switch goes off, shows its off face and the player keeps it.
TEST_F(SampleGame, TheOptionsSwitchesAreHitWhereTheyAreDrawn) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GChoiceLevelScene", 3000)) << currentClass();
    ASSERT_TRUE(press("Scene/OptionsButton"));
    ASSERT_TRUE(runUntil("GOptionsScene", 3000)) << currentClass();
    ASSERT_TRUE(player->getBool("TutorialActive"));
    const auto findSwitch = [this](const char* name) {
        return tov::castTo<tov::scene::CControlNode>(
            m_world.current()->findChildByName(tov::core::CName(name), -1));
    };
    for (const char* name : {"FullscreenButton", "CursorButton", "TutorialButton"}) {
        tov::scene::CControlNode* control = findSwitch(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_NE(control->findNodeAtPoint(screenPoint(control, 60.0f, 26.0f)), nullptr) << name;
    }
    // Held across the click, which reaches the scene's handlers.
    tov::scene::CControlNode* tutorial = findSwitch("TutorialButton");
    tutorial->addRef();
    const tov::core::CRefHolder<tov::scene::CControlNode> held(tutorial);
    clickOn(tutorial, 60.0f, 26.0f);
    m_world.tick(30);
    EXPECT_EQ(currentClass(), "GOptionsScene");
    EXPECT_FALSE(player->getBool("TutorialActive"));
    EXPECT_EQ(tutorial->getTemplateName().getString(), "OnOffRedButton");
}

// A press that changes the screen plays its click to its end, as every other press does: the
// screen that comes stops the sounds of the ones before, not the click that brought it.
TEST_F(SampleGame, APressThatChangesTheScreenPlaysItsClick) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    struct Case {
        const char* name;
        const char* screen;
        bool cartoonSeen;
        const char* button;
        const char* next;
    };
    const Case cases[] = {
        {"main menu PLAY, the first time", "scenes/MainMenuScene.tscn", false, "Scene/GameButton",
         "GCartoonScene"},
        {"main menu PLAY", "scenes/MainMenuScene.tscn", true, "Scene/GameButton", "GMapScene"},
        {"map BACK", "scenes/MapScene.tscn", true, "BackButton", "GChoiceLevelScene"},
        {"map level 1", "scenes/MapScene.tscn", true, "Scene/1", "GIntroScene"},
        {"results CONTINUE", "scenes/LevelResultsScene.tscn", true, "Scene/ContinueButton", "GMapScene"},
    };
    const tov::core::CName click("ButtonClick");
    for (const Case& c : cases) {
        player->setBool("Cartoon", c.cartoonSeen);
        ASSERT_NE(m_world.open(c.screen), nullptr) << c.name;
        // The screen comes to rest, and the sounds of its arrival go.
        for (int tick = 0; tick < 40; ++tick) {
            m_world.tick(30);
        }
        m_world.sounds()->stopGroup(0);
        m_world.tick(30);
        tov::scene::CBaseNode* button = tov::test::findPath(m_world.current(), c.button);
        ASSERT_NE(button, nullptr) << c.name;
        const tov::core::CVector3d bounds = button->getBounds();
        clickOn(button, bounds.x / 2, bounds.y / 2);
        ASSERT_TRUE(m_world.sounds()->isCuePlaying(click)) << c.name << ": no click";
        EXPECT_TRUE(runUntil(c.next, 5000)) << c.name << ": " << currentClass();
        EXPECT_TRUE(m_world.sounds()->isCuePlaying(click)) << c.name << ": the click was cut off";
        // A level that loads comes before the next screen.
        if (currentClass() == "GIntroScene") {
            ASSERT_TRUE(runUntil("GGamePlayScene", 10000)) << c.name << ": " << currentClass();
        }
    }
}

// Levels 2 and 3, once open, load from the map with their enemy's template and the warriors',
// run a minute once started, and their enemy comes on the road in its template's figure.
TEST_F(SampleGame, OpenLevelsLoadFromTheMapWithTheirTemplates) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    // Each level with its first enemy's template; level 2 has none.
    const std::pair<int, const char*> levels[] = {{2, nullptr}, {3, "goblin"}};
    for (const auto& entry : levels) {
        const int level = entry.first;
        tov::test::CLogCapture log;
        player->setInt(("Level" + std::to_string(level)).c_str(), 4);
        ASSERT_TRUE(startFromMap(level)) << level << " " << currentClass();
        ASSERT_TRUE(startLevel()) << level;
        auto* playScene = tov::castTo<game::GGamePlayScene>(m_world.current());
        ASSERT_NE(playScene, nullptr) << level;
        EXPECT_EQ(overflowingTexts(playScene->getInterfaceNode()), std::vector<std::string>()) << level;
        // A minute of the level's ticks; the tutorial's hint shows after a moment.
        for (int tick = 0; tick < 2000; ++tick) {
            m_world.tick(30);
            if (tick == 60) {
                EXPECT_TRUE(tov::test::findPath(playScene->getInterfaceNode(), "tutorial_list")->isVisible())
                    << level;
                EXPECT_EQ(overflowingTexts(playScene->getInterfaceNode()), std::vector<std::string>())
                    << level;
            }
        }
        const std::string lines = log.take();
        EXPECT_EQ(lines.find("ERR"), std::string::npos) << level << lines;
        EXPECT_EQ(currentClass(), "GGamePlayScene") << level;
        tov::scene::CTemplateCollectionNode* templates = m_world.manager()->getTemplateCollection();
        ASSERT_NE(templates, nullptr) << level;
        for (const char* name : {"warrior", "warrior_snow", "building_place", "Map_gold_button"}) {
            EXPECT_NE(templates->findTemplate(tov::core::CName(name)), nullptr) << level << " " << name;
        }
        auto* scene = tov::castTo<game::GGamePlayScene>(m_world.current());
        ASSERT_NE(scene, nullptr) << level;
        const game::CEnemyControllerNode* enemies = scene->getEnemyController();
        ASSERT_NE(enemies, nullptr) << level;
        if (entry.second == nullptr) {
            EXPECT_EQ(enemies->getEnemyCount(), 0u) << level;
        } else {
            EXPECT_NE(templates->findTemplate(tov::core::CName(entry.second)), nullptr) << level;
            ASSERT_EQ(enemies->getEnemyCount(), 1u) << level;
            const tov::scene::CBaseNode* figure = enemies->getEnemy(0)->getTemplateRoot();
            for (const char* part : {"worker", "timing", "g1", "n1", "blast", "zone", "frost", "anim"}) {
                EXPECT_NE(tov::test::findPath(figure, part), nullptr) << level << " " << part;
            }
        }
        // From level 3 on the home's button beside it trains a warrior for 5 food.
        tov::scene::CBaseNode* recruit = tov::test::findPath(scene, "Scene/add_warrior_button");
        ASSERT_NE(recruit, nullptr) << level;
        EXPECT_EQ(recruit->isVisible(), level >= 3) << level;
        if (level >= 3) {
            const int32_t food = scene->getFood();
            m_world.press(recruit);
            EXPECT_EQ(scene->getHumanController()->getWarriorCount(), 1u);
            EXPECT_EQ(scene->getFood(), food - 5);
        }
    }
}

// The map's level buttons carry no image of their own: their badges show all the same, open and
// won alike; so do the options' switches.
TEST_F(SampleGame, ButtonsWithoutAnImageOfTheirOwnShowTheirTemplatesPicture) {
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerScene", 3000)) << currentClass();
    tov::CProfile* player = m_world.profiles()->getActiveProfile();
    ASSERT_NE(player, nullptr);
    player->setInt("Level1", 1);
    player->setInt("Level2", 4);
    struct Case {
        const char* file;
        const char* button;
    };
    const Case cases[] = {{"scenes/MapScene.tscn", "Scene/1"},
                          {"scenes/MapScene.tscn", "Scene/2"},
                          {"scenes/OptionsScene.tscn", "Scene/FullscreenButton"}};
    for (const Case& c : cases) {
        ASSERT_NE(m_world.open(c.file), nullptr) << c.file;
        auto* button =
            tov::castTo<tov::scene::CControlNode>(tov::test::findPath(m_world.current(), c.button));
        ASSERT_NE(button, nullptr) << c.button;
        const tov::scene::CControlNode* root = button->getTemplateRoot();
        ASSERT_NE(root, nullptr) << c.button;
        bool shown = false;
        for (uint32_t i = 0; i < root->getChildCount(); ++i) {
            const auto* face = tov::castTo<const tov::scene::CSpriteNode>(root->getChild(i));
            shown = shown || (face != nullptr && face->getAtlasTexture() != nullptr);
        }
        EXPECT_TRUE(shown) << c.button;
    }
}

// Level 1 as a player plays it: the first press takes the start panel away, a click on the field
// starts the level, the building site opens the build panel and the farm's button there has a
// worker build the farm, which wins the level with gold before the gold time runs out. The
// interface lies over the field, the results over the level, and every text shown fits its box.
TEST_F(SampleGame, LevelOneIsWonWithGoldByBuildingTheFarm) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    tov::test::CLogCapture log;
    ASSERT_TRUE(startFromMap(1)) << currentClass();
    auto* level = tov::castTo<game::GGamePlayScene>(m_world.current());
    ASSERT_NE(level, nullptr);
    tov::scene::CBaseNode* ui = level->getInterfaceNode();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(tov::test::findPath(ui, "start_panel")->isVisible());
    m_world.manager()->callUpdateAbsoluteTransform();
    std::vector<tov::scene::CBaseNode*> field;
    tov::scene::CBaseNode* levelScene = level->getLevelSceneNode();
    for (uint32_t i = 0; i < levelScene->getChildCount(); ++i) {
        if (levelScene->getChild(i) != ui) {
            field.push_back(levelScene->getChild(i));
        }
    }
    EXPECT_GT(drawnDepths({ui}).first, drawnDepths(field).second);
    EXPECT_EQ(overflowingTexts(ui), std::vector<std::string>());
    ASSERT_TRUE(startLevel());
    EXPECT_FALSE(tov::test::findPath(ui, "start_panel")->isVisible());
    // The site, named by its road point once the level has bound it.
    tov::scene::CBaseNode* objects = tov::test::findPath(level, "Scene/level_objects");
    ASSERT_TRUE(objects != nullptr && objects->getChildCount() == 1);
    tov::scene::CBaseNode* site = objects->getChild(0);
    // Under the pointer the site's bubble opens above it, clear of its picture.
    m_world.hover(site, true);
    m_world.tick(30);
    const tov::scene::CBaseNode* bubble = tov::test::findPath(ui, "simple_bubble");
    ASSERT_TRUE(bubble != nullptr && bubble->isVisible());
    EXPECT_LE(bubble->getPosition().y + bubble->getBounds().y, site->getPosition().y);
    EXPECT_EQ(overflowingTexts(ui), std::vector<std::string>());
    m_world.press(site);
    EXPECT_EQ(tov::test::currentState(tov::test::findPath(ui, "active_panel")), "open");
    tov::scene::CBaseNode* farmButton = tov::test::findPath(ui, "active_panel/farm_build");
    ASSERT_NE(farmButton, nullptr);
    // The kinds level 1 does not offer show their locks over their buttons.
    tov::scene::CBaseNode* millLock = tov::test::findPath(ui, "active_panel/close_mill");
    ASSERT_TRUE(millLock != nullptr && millLock->isVisible());
    m_world.manager()->callUpdateAbsoluteTransform();
    EXPECT_GT(drawnDepths({millLock}).first,
              drawnDepths({tov::test::findPath(ui, "active_panel/mill_build")}).second);
    // The interface's buttons wear their templates in the level: they are drawn and hit.
    const auto* farmControl = tov::castTo<tov::scene::CControlNode>(farmButton);
    ASSERT_TRUE(farmControl != nullptr && farmControl->getTemplateRoot() != nullptr);
    EXPECT_GT(farmControl->getTemplateRoot()->getChildCount(), 0u);
    // A click where the open panel shows the farm's button presses it.
    clickOn(farmButton, 55.0f, 30.0f);
    EXPECT_EQ(level->getFocusedObject() != nullptr ? level->getFocusedObject()->getStageName().c_str() : "",
              std::string("farm_build"));
    // Less than the gold time: the worker walks, builds for a few seconds, and the victory runs.
    ASSERT_TRUE(runUntil("GLevelResultsScene", 50000)) << currentClass();
    m_world.manager()->callUpdateAbsoluteTransform();
    tov::scene::CSceneNode* results = m_world.current();
    EXPECT_GT(drawnDepths({results}).first, drawnDepths({level}).second);
    EXPECT_EQ(overflowingTexts(results), std::vector<std::string>());
    EXPECT_EQ(overlappingParts(results, "bg"), std::vector<std::string>());
    // Each figure beside its label, as the player reads them: the farm is the one building raised.
    const auto shown = [&](const std::string& name) {
        const auto* text = tov::castTo<tov::scene::CTextNode>(tov::test::findPath(results, "Scene/" + name));
        return text != nullptr && text->isVisible()
                   ? std::string(tov::core::CString(text->getDisplayText()).c_str())
                   : std::string("not shown");
    };
    struct Row {
        const char* label;
        const char* labelText;
        const char* figure;
        const char* figureText; // "": not compared
    };
    const Row rows[] = {{"time_label", "Time", "TimeText", ""},
                        {"resources_label", "Resources gathered", "ResourceText", "0"},
                        {"buildings_label", "Buildings raised", "BuildingsText", "1"},
                        {"enemies_label", "Enemies driven off", "EnemiesText", "0"}};
    for (const Row& row : rows) {
        EXPECT_EQ(shown(row.label), row.labelText) << row.label;
        EXPECT_NE(shown(row.figure), "not shown") << row.figure;
        if (row.figureText[0] != 0) {
            EXPECT_EQ(shown(row.figure), row.figureText) << row.figure;
        }
    }
    EXPECT_EQ(shown("TimeText").size(), 5u) << shown("TimeText");
    // The farm earned the builder's first tier, the one badge of the row.
    tov::scene::CBaseNode* badges = tov::test::findPath(results, "Scene/achiv_medal");
    ASSERT_NE(badges, nullptr);
    EXPECT_TRUE(tov::test::findPath(results, "Scene/Award")->isVisible());
    const auto* first = tov::castTo<tov::scene::CSpriteNode>(tov::test::findPath(badges, "1/img"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->getAtlasTexture(), nullptr);
    EXPECT_EQ(tov::test::textOf(tov::test::findPath(badges, "1/dic_tag")), "building_ready");
    EXPECT_EQ(tov::castTo<tov::scene::CSpriteNode>(tov::test::findPath(badges, "2/img"))->getAtlasTexture(),
              nullptr);
    // The pointer over the badge opens its tooltip.
    const tov::core::CVector3d over = screenPoint(tov::test::findPath(badges, "1"), 40.0f, 40.0f);
    m_world.pointAt(static_cast<int32_t>(over.x), static_cast<int32_t>(over.y));
    const tov::scene::CBaseNode* tooltip = tov::test::findPath(results, "Scene/bubble");
    ASSERT_TRUE(tooltip != nullptr && tooltip->isVisible());
    EXPECT_EQ(tov::test::textOf(tov::test::findPath(tooltip, "Name")), "Builder");
    const std::string lines = log.take();
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
    EXPECT_EQ(player->getInt("Level1"), 1);
    EXPECT_GT(player->getFloat("timeLevel1"), 0.0f);
    EXPECT_EQ(player->getInt("Level2"), 4);
    EXPECT_EQ(player->getInt("building_ready"), 1);
}

// The achievements screen lights from the player: the tiers a counter reaches, the flags
// collected and the parts of the hero's road whose levels were won; the rest stays dim.
TEST_F(SampleGame, TheAchievementsScreenLightsWhatThePlayerCollected) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    player->setInt("building_ready", 12); // thresholds 1, 10, 40
    player->setInt("sun_ready", 50);      // thresholds 5, 25, 50
    player->setBool("level_2", true);
    game::AwardStats& totals = m_world.controller()->getAwardStats();
    totals.level_2 = true;
    totals.level_17 = true;
    tov::test::CLogCapture log;
    tov::scene::CSceneNode* screen = m_world.open("scenes/AchivmentsScene.tscn");
    const std::string lines = log.take();
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
    ASSERT_NE(screen, nullptr);
    tov::scene::CBaseNode* pages = tov::test::findPath(screen, "Scene/flagAchiv");
    ASSERT_NE(pages, nullptr);
    const uint32_t lit = 0xFFFFFFFFu;
    const uint32_t reached = 0xFF000000u;
    struct Case {
        const char* path; // below "Scene/flagAchiv"
        bool visible;
        uint32_t tint; // 0: not compared
    };
    const Case cases[] = {
        {"1_flag", true, 0},
        {"4_flag", false, 0},
        {"1_flag/building_ready/img1", true, lit},
        {"1_flag/building_ready/g1", true, 0},
        {"1_flag/building_ready/text1", true, reached},
        {"1_flag/building_ready/img2", true, 0},
        {"1_flag/building_ready/g2", true, 0},
        {"1_flag/building_ready/text2", true, reached},
        {"1_flag/building_ready/img3", false, 0},
        {"1_flag/building_ready/g3", false, 0},
        {"1_flag/food_farm/g1", false, 0},
        {"8_flag/sun_ready/img3", true, 0},
        {"8_flag/sun_ready/g3", true, 0},
        {"4_flag/level_2/img1", true, lit},
        {"4_flag/level_2/g1", true, 0},
        {"4_flag/level_3/g1", false, 0},
        {"7_flag/all_medals/g1", false, 0},
    };
    for (const Case& c : cases) {
        const tov::scene::CBaseNode* node = tov::test::findPath(pages, c.path);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->isVisible(), c.visible) << c.path;
        if (c.tint != 0) {
            EXPECT_EQ(node->getTintColor().color, c.tint) << c.path;
        }
    }
    EXPECT_NE(tov::test::findPath(pages, "1_flag/food_farm/img1")->getTintColor().color, lit);
    // The road: level 2 lights "seg7", level 17 "seg1"; the others stay black.
    for (const auto& segment : {std::make_pair("seg7", "normal"), std::make_pair("seg1", "normal"),
                                std::make_pair("seg6", "black"), std::make_pair("seg11", "black")}) {
        const std::string path = std::string("Scene/2_flag/") + segment.first;
        EXPECT_EQ(tov::test::currentState(tov::test::findPath(screen, path + "/seg")), segment.second)
            << path;
        EXPECT_EQ(tov::test::currentState(tov::test::findPath(screen, path + "/img")), segment.second)
            << path;
    }
    // The pointer over a cell opens its tooltip with the collected amount.
    const tov::core::CVector3d over =
        screenPoint(tov::test::findPath(pages, "1_flag/building_ready"), 150.0f, 60.0f);
    m_world.pointAt(static_cast<int32_t>(over.x), static_cast<int32_t>(over.y));
    tov::scene::CBaseNode* tooltip = tov::test::findPath(screen, "Scene/bubble");
    EXPECT_TRUE(tooltip->isVisible());
    EXPECT_EQ(tov::test::textOf(tov::test::findPath(tooltip, "Name")), "Builder");
    EXPECT_EQ(tov::test::textOf(tov::test::findPath(tooltip, "Text2")), "Collected: 12");
    // The next page.
    ASSERT_TRUE(press("Scene/Forward"));
    EXPECT_TRUE(tov::test::findPath(pages, "4_flag")->isVisible());
    EXPECT_FALSE(tov::test::findPath(pages, "1_flag")->isVisible());
    // On the journey's tab the pointer over a piece of road shows its landmark and its line.
    ASSERT_TRUE(press("Scene/2"));
    const tov::scene::CBaseNode* seventh = tov::test::findPath(screen, "Scene/2_flag/seg7");
    ASSERT_TRUE(seventh->isVisible());
    const tov::core::CVector3d onRoad = screenPoint(seventh, 48.0f, 74.0f);
    m_world.pointAt(static_cast<int32_t>(onRoad.x), static_cast<int32_t>(onRoad.y));
    EXPECT_EQ(tov::test::currentState(tov::test::findPath(seventh, "img")), "visible");
    EXPECT_TRUE(tov::test::findPath(screen, "Scene/txt")->isVisible());
}

// The scenes the play scene loads by name come up as the classes the game takes them for.
TEST_F(SampleGame, PlayAndStoryScenesLoadAsTheirClasses) {
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    struct Case {
        const char* file;
        const char* sceneClass;
        std::vector<const char*> paths; // parts the game reaches by name, below the scene
    };
    const Case cases[] = {
        {"levels/Interface.tscn",
         "GLoadingLevelScene",
         {"objects/6/count", "objects/tmp", "active_panel/farm_bubble/gold", "active_panel/close_wind",
          "focus_bubble/res_img_left/ppl", "tutorial_list/text_right", "gold_text/star"}},
        {"scenes/DialogScene.tscn", "GDialogScene", {"Scene/bubble_left/text", "Scene/pers_right"}},
        {"scenes/LevelResultsScene.tscn",
         "GLevelResultsScene",
         {"Scene/achiv_medal/6/img", "Scene/achiv_medal/1/dic_tag", "Scene/medal/bronze",
          "Scene/bubble/Text"}},
    };
    for (const Case& c : cases) {
        tov::test::CLogCapture log;
        const tov::scene::CSceneNode* scene = m_world.open(c.file);
        ASSERT_NE(scene, nullptr) << c.file;
        EXPECT_EQ(tov::core::CString(scene->getClassName()).c_str(), std::string(c.sceneClass)) << c.file;
        for (const char* path : c.paths) {
            EXPECT_NE(tov::test::findPath(scene, path), nullptr) << c.file << " lacks " << path;
        }
        const std::string lines = log.take();
        EXPECT_EQ(lines.find("ERR"), std::string::npos) << c.file << lines;
    }
}

// Every screen as a player meets it: each text it shows fits its box and lies on an opaque
// backing, and no two of its controls overlap (an overlay is a dialogue over the screen below).
TEST_F(SampleGame, EveryScreenShowsItsTextsWholeOnOpaqueBackingsAndItsControlsApart) {
    std::vector<std::string> problems;
    const auto look = [&](const std::string& step) {
        m_world.tick(30);
        const std::vector<std::string> found = audit(step);
        problems.insert(problems.end(), found.begin(), found.end());
    };
    const auto over = [&](const std::string& path, float x, float y) {
        const tov::core::CVector3d point = screenPoint(tov::test::findPath(m_world.current(), path), x, y);
        m_world.pointAt(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
    };
    ASSERT_TRUE(runUntil("GIntroScene", 20000)) << currentClass();
    look("the intro");
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    look("the first name entry");
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerScene", 3000)) << currentClass();
    look("the player selection");
    m_world.addPlayers({"Tester"});
    ASSERT_TRUE(press("Scene/DeletePlayerButton"));
    ASSERT_TRUE(runUntil("GDeletePlayerScene", 3000)) << currentClass();
    look("the delete question");
    ASSERT_TRUE(press("Scene/NoButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerScene", 3000)) << currentClass();
    ASSERT_TRUE(press("Scene/NewPlayerButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 3000)) << currentClass();
    look("a second name entry");
    ASSERT_TRUE(press("Scene/CancelButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerScene", 3000)) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GChoiceLevelScene", 3000)) << currentClass();
    look("the main menu");
    const std::pair<const char*, const char*> menuScreens[] = {{"Scene/OptionsButton", "Scene/BackButton"},
                                                               {"Scene/AuthorsButton", "Scene/OkButton"},
                                                               {"Scene/QuitButton", "Scene/NoButton"}};
    for (const auto& screen : menuScreens) {
        ASSERT_TRUE(press(screen.first)) << screen.first;
        m_world.tick(300);
        look(screen.first);
        ASSERT_TRUE(press(screen.second)) << screen.second;
        ASSERT_TRUE(runUntil("GChoiceLevelScene", 3000)) << currentClass();
    }
    // The messages and hints over the main menu.
    for (const char* file :
         {"scenes/ProfileErrorScene.tscn", "scenes/ScreenErrorScene.tscn", "scenes/MapTutorScene2.tscn"}) {
        ASSERT_NE(m_world.openOver(file), nullptr) << file;
        m_world.tick(300);
        look(file);
        ASSERT_TRUE(press("Scene/OkButton")) << file;
        ASSERT_TRUE(runUntil("GChoiceLevelScene", 3000)) << file << " " << currentClass();
    }
    ASSERT_TRUE(press("Scene/GameButton"));
    ASSERT_TRUE(runUntil("GCartoonScene", 5000)) << currentClass();
    m_world.tick(300);
    look("the cartoon");
    ASSERT_TRUE(press("SkipButton"));
    ASSERT_TRUE(runUntil("GMapScene", 5000)) << currentClass();
    look("the map");
    over("Scene/1", 28, 28);
    look("the map's level bubble");
    ASSERT_TRUE(press("AchivmentsButton"));
    ASSERT_TRUE(runUntil("GAchivmentsScene", 3000)) << currentClass();
    look("the awards");
    over("Scene/flagAchiv/1_flag/food_farm", 150, 60);
    look("an award's tooltip");
    ASSERT_TRUE(press("Scene/2"));
    look("the journey");
    over("Scene/2_flag/seg3", 44, 74);
    look("a piece of the journey");
    ASSERT_TRUE(press("Scene/3"));
    look("the hero");
    ASSERT_TRUE(press("ExitButton"));
    ASSERT_TRUE(runUntil("GMapScene", 3000)) << currentClass();
    ASSERT_TRUE(press("Scene/1"));
    ASSERT_TRUE(runUntil("GIntroScene", 3000)) << currentClass();
    m_world.tick(300);
    look("level 1's loading");
    ASSERT_TRUE(runUntil("GGamePlayScene", 10000)) << currentClass();
    auto* level = tov::castTo<game::GGamePlayScene>(m_world.current());
    ASSERT_NE(level, nullptr);
    look("level 1's start panel");
    ASSERT_TRUE(startLevel());
    m_world.tick(30);
    look("level 1");
    tov::scene::CBaseNode* site = tov::test::findPath(level, "Scene/level_objects")->getChild(0);
    m_world.hover(site, true);
    look("the site's bubble");
    m_world.hover(site, false);
    m_world.press(site);
    look("the build panel");
    m_world.hover(tov::test::findPath(level->getInterfaceNode(), "active_panel/farm_build"), true);
    look("the farm's hint");
    m_world.keyUp(27);
    ASSERT_TRUE(runUntil("GGameMenuScene", 3000)) << currentClass();
    look("the pause menu");
    const std::pair<const char*, const char*> questions[] = {{"Scene/RestartButton", "GQuitScene"},
                                                             {"Scene/MainMenuButton", "GQuitScene"},
                                                             {"Scene/ExitButton", "GQuitScene"}};
    for (const auto& question : questions) {
        ASSERT_TRUE(press(question.first)) << question.first;
        ASSERT_TRUE(runUntil(question.second, 3000)) << question.first << " " << currentClass();
        m_world.tick(300);
        look(question.first);
        ASSERT_TRUE(press("Scene/NoButton")) << question.first;
        ASSERT_TRUE(runUntil("GGameMenuScene", 3000)) << currentClass();
    }
    ASSERT_TRUE(press("Scene/ResumeButton"));
    ASSERT_TRUE(runUntil("GGamePlayScene", 3000)) << currentClass();
    // A dialogue over the level, its lines from the captions' texts.
    tov::scene::CBaseNode* loaded =
        m_world.controller()->getContentManager()->createContent<tov::scene::CBaseNode>(
            tov::core::CStringW(u"scenes/DialogScene.tscn"), true);
    auto* dialog = tov::castTo<game::GDialogScene>(loaded);
    ASSERT_NE(dialog, nullptr);
    dialog->startDialog(tov::core::CString("Cartoon1"));
    dialog->setPortraits(tov::core::CStringW(u"hero"), tov::core::CStringW(u"worker"));
    EXPECT_TRUE(m_world.current()->navigateTo(dialog, true));
    loaded->release();
    ASSERT_TRUE(runUntil("GDialogScene", 3000)) << currentClass();
    look("the dialogue's first line");
    ASSERT_TRUE(press("Scene/NextButton"));
    look("the dialogue's second line");
    ASSERT_TRUE(press("Scene/SkipButton"));
    ASSERT_TRUE(runUntil("GGamePlayScene", 3000)) << currentClass();
    m_world.press(tov::test::findPath(level, "Scene/level_objects")->getChild(0));
    m_world.press(tov::test::findPath(level->getInterfaceNode(), "active_panel/farm_build"));
    ASSERT_TRUE(runUntil("GLevelResultsScene", 50000)) << currentClass();
    look("the results");
    over("Scene/achiv_medal/1", 40, 40);
    look("an award's tooltip on the results");
    std::string all;
    for (const std::string& problem : problems) {
        all += problem + "\n";
    }
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
}

// The interface of a level as its player reads it: each offered kind shows what it costs beside
// its resource's icon, the kinds not offered their locks, the snow kind (never offered from the
// panel) no button at all; after the gold time the silver bar takes over, and after the silver
// time the bronze one, each shrinking as its time runs.
TEST_F(SampleGame, ALevelsInterfaceShowsCostsLocksAndEveryMedalBar) {
    ASSERT_NE(newPlayer(), nullptr) << currentClass();
    ASSERT_TRUE(startFromMap(1)) << currentClass();
    auto* level = tov::castTo<game::GGamePlayScene>(m_world.current());
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(startLevel());
    tov::scene::CBaseNode* ui = level->getInterfaceNode();
    m_world.press(tov::test::findPath(level, "Scene/level_objects")->getChild(0));
    ASSERT_EQ(tov::test::currentState(tov::test::findPath(ui, "active_panel")), "open");
    struct Case {
        const char* kind;
        bool costsShown;
        bool locked;
        const char* food; // "": not compared
        const char* wood;
        const char* gold;
    };
    const Case cases[] = {{"farm", true, false, "20", "10", "0"},
                          {"mill", false, true, "", "", ""},
                          {"sun", false, true, "", "", ""},
                          {"wind", false, true, "", "", ""}};
    for (const Case& c : cases) {
        const std::string kind = c.kind;
        const tov::scene::CBaseNode* costs = tov::test::findPath(ui, "active_panel/" + kind + "_bubble");
        ASSERT_NE(costs, nullptr) << kind;
        EXPECT_EQ(costs->isVisible(), c.costsShown) << kind;
        EXPECT_EQ(tov::test::findPath(ui, "active_panel/close_" + kind)->isVisible(), c.locked) << kind;
        if (c.costsShown) {
            const std::pair<const char*, const char*> amounts[] = {
                {"food", c.food}, {"wood", c.wood}, {"gold", c.gold}};
            for (const auto& amount : amounts) {
                EXPECT_EQ(tov::test::textOf(tov::test::findPath(costs, amount.first)), amount.second)
                    << kind << " " << amount.first;
                EXPECT_TRUE(tov::test::findPath(costs, std::string(amount.first) + "_icon")->isVisible())
                    << kind << " " << amount.first;
            }
        }
    }
    EXPECT_FALSE(tov::test::findPath(ui, "active_panel/snow_build")->isVisible());
    // The hint of a hovered kind stands above the row, clear of every button and its costs.
    m_world.hover(tov::test::findPath(ui, "active_panel/farm_build"), true);
    m_world.manager()->callUpdateAbsoluteTransform();
    const auto* hint = tov::castTo<tov::scene::CSpriteNode>(tov::test::findPath(ui, "active_panel/bubble"));
    ASSERT_TRUE(hint != nullptr && hint->isVisible());
    CPictures pictures(*m_sample);
    const SBox hintBox = drawnSprite(hint, pictures).box;
    const tov::scene::CBaseNode* panel = tov::test::findPath(ui, "active_panel");
    for (uint32_t i = 0; i < panel->getChildCount(); ++i) {
        const tov::scene::CBaseNode* part = panel->getChild(i);
        const auto* sprite = tov::castTo<const tov::scene::CSpriteNode>(part);
        if (part == hint || !part->isVisible() ||
            (sprite != nullptr && sprite->getAtlasTexture() == nullptr)) {
            continue;
        }
        const tov::core::CVector3d& bounds = part->getBounds();
        EXPECT_FALSE(hintBox.intersects(windowBox(part, 0, 0, bounds.x, bounds.y)))
            << "the hint covers " << part->getName().getString().c_str();
    }
    m_world.hover(tov::test::findPath(ui, "active_panel/farm_build"), false);
    EXPECT_FALSE(tov::test::findPath(ui, "active_panel/close_snow")->isVisible());
    m_world.click(4, 700);
    const auto bar = [&](const char* name) { return tov::test::findPath(ui, name); };
    const auto width = [&](const char* name) { return bar(name)->getBounds().x; };
    struct Phase {
        uint32_t atMs;
        const char* shrinking;
        std::vector<const char*> shownBehind;
        std::vector<const char*> gone;
    };
    // Each bar half gone, at the middle of its stretch of level 1's medal times.
    const datagen::SLevelPlan& first = datagen::campaignPlans().front();
    const auto middle = [](int from, int to) { return static_cast<uint32_t>((from + to) / 2); };
    const Phase phases[] = {
        {middle(0, first.goldMs), "timing_gold", {"timing_silver", "timing_bronze"}, {}},
        {middle(first.goldMs, first.silverMs), "timing_silver", {"timing_bronze"}, {"timing_gold"}},
        {middle(first.silverMs, first.bronzeMs), "timing_bronze", {}, {"timing_gold", "timing_silver"}}};
    uint32_t elapsed = 0;
    for (const Phase& phase : phases) {
        for (; elapsed < phase.atMs; elapsed += 30) {
            m_world.tick(30);
        }
        EXPECT_TRUE(shownOnScreen(bar(phase.shrinking))) << phase.atMs << " " << phase.shrinking;
        EXPECT_GT(width(phase.shrinking), 100.0f) << phase.atMs << " " << phase.shrinking;
        EXPECT_LT(width(phase.shrinking), 181.0f) << phase.atMs << " " << phase.shrinking;
        for (const char* behind : phase.shownBehind) {
            EXPECT_TRUE(shownOnScreen(bar(behind))) << phase.atMs << " " << behind;
            EXPECT_FLOAT_EQ(width(behind), 281.0f) << phase.atMs << " " << behind;
            EXPECT_LT(bar(behind)->getAbsoluteTransform()[14],
                      bar(phase.shrinking)->getAbsoluteTransform()[14])
                << phase.atMs << " " << behind << " lies behind " << phase.shrinking;
        }
        for (const char* gone : phase.gone) {
            EXPECT_FALSE(bar(gone)->isVisible()) << phase.atMs << " " << gone;
        }
    }
}

} // namespace
