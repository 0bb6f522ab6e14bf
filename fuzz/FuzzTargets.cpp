#include "fuzz/FuzzTargets.h"

#include "engine/audio/OggVorbisDecoder.h"
#include "engine/audio/WavDecoder.h"
#include "engine/gui/Emitter.h"
#include "engine/gui/ParticleCollection.h"
#include "engine/gui/ParticleSystemNode.h"
#include "engine/io/ContentObject.h"
#include "engine/io/Dictionary.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFilesReaderTca.h"
#include "engine/io/VirtualFilesReaderZip.h"
#include "engine/io/XmlReader.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/EngineImageDecoders.h"
#include "engine/video/Font.h"
#include "engine/video/JpegCodec.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"
#include "game/level/GameConfiguration.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelObjectives.h"
#include "game/level/LevelTutorial.h"
#include "game/level/ObjectConfig.h"
#include "game/shell/LogosConfig.h"
#include "game/story/AwardStats.h"
#include "game/story/AwardsConfig.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LevelFakes.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/ParticleSupport.h"
#include "tests/support/ProfileSupport.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/XmlSupport.h"

#include <vector>

namespace tov {
namespace fuzz {

const char* const kArchivePassword = "Fuzz-archive-password-of-59-characters-0123456789abcdefghi";
const char16_t kProfileUserFolder[] = u"/tov-fuzz-memory/user";
const char16_t kProfileCommonFolder[] = u"/tov-fuzz-memory/common";

namespace {

// Where the XML walk leaves what it read, so that no read is optimised away.
volatile size_t g_seen = 0;

// A file over the fuzzer's bytes, which it neither copies nor frees; count 1 for the caller.
io::CMemoryFile* inputFile(const uint8_t* data, size_t size, const char16_t* name) {
    return new io::CMemoryFile(const_cast<uint8_t*>(data), static_cast<int32_t>(size), name, false);
}

// Every node and every attribute, read as text and as each kind of number.
int runXmlReader(const uint8_t* data, size_t size) {
    io::CMemoryFile* file = inputFile(data, size, u"fuzz.xml");
    io::CXmlReader* reader = new io::CXmlReader(file);
    file->release();
    size_t seen = 0;
    while (reader->read()) {
        seen += reader->getNodeName().length() + reader->getNodeType() + reader->isEmptyElement();
        for (int32_t i = 0; i < reader->getAttributeCount(); ++i) {
            const core::CStringW& name = reader->getAttributeName(i);
            seen += reader->getAttributeValue(name.c_str()).length();
            seen += static_cast<size_t>(reader->getIntAttributeAt(i, 0));
            seen += static_cast<size_t>(reader->getInt64AttributeAt(i, 0));
            seen += static_cast<size_t>(reader->getFloatAttributeAt(i, 0.0f) != 0.0f);
        }
    }
    reader->release();
    g_seen = seen;
    return 0;
}

// Every entry opened by index and by its name, and read whole.
void readEveryEntry(io::IVirtualFilesReader* reader) {
    std::vector<uint8_t> buffer;
    for (uint32_t i = 0; i < reader->getFileCount(); ++i) {
        const io::SVirtualFileEntry* entry = reader->getEntry(i);
        reader->findFile(entry->name);
        for (io::IInputFile* file : {reader->openFileAt(i), reader->openFile(entry->name)}) {
            if (!file) {
                continue;
            }
            buffer.resize(static_cast<size_t>(file->getSize()));
            file->read(buffer.data(), static_cast<int32_t>(buffer.size()));
            file->release();
        }
    }
}

int runPackedArchive(const uint8_t* data, size_t size) {
    io::CMemoryFile* file = inputFile(data, size, u"fuzz.tca");
    io::IVirtualFilesReader* reader = new io::CVirtualFilesReaderTca(file, kArchivePassword);
    file->release();
    readEveryEntry(reader);
    reader->release();
    return 0;
}

int runZipArchive(const uint8_t* data, size_t size) {
    io::CMemoryFile* file = inputFile(data, size, u"fuzz.zip");
    io::IVirtualFilesReader* reader = new io::CVirtualFilesReaderZip(file);
    file->release();
    readEveryEntry(reader);
    reader->release();
    return 0;
}

// The decoder's own recognition, then a decode from the start whatever it said.
int runImageDecoder(video::IImageDecoder* decoder, const uint8_t* data, size_t size, const char16_t* name) {
    io::CMemoryFile* file = inputFile(data, size, name);
    decoder->recognizes(file);
    file->seek(0, false);
    video::CSoftwareImage* image = decoder->decode(file, content::CCreationParams());
    if (image) {
        image->release();
    }
    file->release();
    decoder->release();
    return 0;
}

// As it came, then with every chunk's CRC made right, so that changed bytes also get past the
// library's checks into the decoding proper.
int runPng(const uint8_t* data, size_t size) {
    runImageDecoder(new video::CPngDecoder(), data, size, u"fuzz.png");
    test::Bytes fixed(data, data + size);
    test::fixPngChunkCrcs(fixed);
    return runImageDecoder(new video::CPngDecoder(), fixed.data(), fixed.size(), u"fuzz.png");
}

int runJpeg(const uint8_t* data, size_t size) {
    return runImageDecoder(new video::CJpegDecoder(), data, size, u"fuzz.jpg");
}

int runTimg(const uint8_t* data, size_t size) {
    return runImageDecoder(new video::CTimgDecoder(), data, size, u"fuzz.timg");
}

int runJpga(const uint8_t* data, size_t size) {
    return runImageDecoder(new video::CJpgaDecoder(), data, size, u"fuzz.jpga");
}

// The loader's probe, then a decoder read to its end, rewound and read again in part.
int runSound(audio::ISoundLoader* loader, const uint8_t* data, size_t size, const char16_t* name) {
    io::CMemoryFile* file = inputFile(data, size, name);
    loader->acceptsContent(file);
    file->seek(0, false);
    audio::ISoundDecoder* decoder = loader->createDecoder(file, content::CCreationParams());
    if (decoder) {
        constexpr uint32_t kFrames = 4096;
        std::vector<uint8_t> buffer(kFrames * 4);
        // A decoder hands out at most its length; the bound only keeps a fault from spinning.
        const uint64_t passes = decoder->getLength() / kFrames + 2;
        for (uint64_t pass = 0; pass < passes && decoder->read(buffer.data(), kFrames) > 0; ++pass) {
        }
        if (decoder->rewind()) {
            decoder->read(buffer.data(), kFrames);
        }
        decoder->release();
    }
    file->release();
    loader->release();
    return 0;
}

int runWav(const uint8_t* data, size_t size) {
    return runSound(new audio::CWavSoundLoader(), data, size, u"fuzz.wav");
}

int runOgg(const uint8_t* data, size_t size) {
    return runSound(new audio::COggSoundLoader(), data, size, u"fuzz.ogg");
}

// The texts of a dictionary file, then a translation and a formatting that use its keys.
int runDictionary(const uint8_t* data, size_t size) {
    io::CMemoryFile* file = inputFile(data, size, u"fuzz.xml");
    io::CXmlReader* reader = new io::CXmlReader(file);
    file->release();
    CDictionary* dictionary = new CDictionary();
    dictionary->load(reader);
    reader->release();
    core::CStringW text(u"%Hello% %% #p %TitleName%");
    for (size_t i = 0; i < size && i < 32; ++i) {
        text.appendChar(static_cast<char16_t>(data[i]));
    }
    dictionary->translate(text);
    dictionary->format("Level", text, core::CStringW(u"2"), core::CStringW(), text);
    dictionary->release();
    return 0;
}

// The bytes as both profile files read at start-up, then both files written again.
int runProfiles(const uint8_t* data, size_t size) {
    core::CRefHolder<test::CMemoryFileSystem> fileSystem(new test::CMemoryFileSystem());
    fileSystem->setUserDataFolder(kProfileUserFolder);
    fileSystem->setCommonDataFolder(kProfileCommonFolder);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fileSystem->files[std::u16string(kProfileUserFolder) + u"/profile.dat"] = bytes;
    fileSystem->files[std::u16string(kProfileCommonFolder) + u"/profile.dat"] = bytes;
    CProfileManager* manager = new CProfileManager(fileSystem.get(), nullptr);
    manager->setCipherKey(test::kProfileTestKey);
    test::applyGameProfileDefaults(manager);
    manager->load();
    size_t seen = manager->getActiveProfile() != nullptr;
    for (uint32_t i = 0; i < manager->getProfileCount(); ++i) {
        seen += manager->getProfile(i)->getName().length();
    }
    g_seen = seen;
    manager->saveUserProfiles();
    manager->saveGlobalProfile();
    manager->release();
    return 0;
}

// The file requested through a content manager as the game requests it, beside a small picture
// its textures may name ("sheet.png"); one world per input, so that no cache outlives it.
content::IContentObject* requestThroughLoaders(test::SLoaderWorld& world, uint32_t type, const uint8_t* data,
                                               size_t size, const char16_t* path) {
    static const std::string sheet = test::pngFileBytes(16, 8);
    world.addFile(u"content/sheet.png", sheet);
    world.addFile(path, std::string(reinterpret_cast<const char*>(data), size));
    return world.request(type, path);
}

// A bitmap font, then a text of the input's first characters measured with it.
int runBitmapFont(const uint8_t* data, size_t size) {
    test::SLoaderWorld world;
    content::IContentObject* object =
        requestThroughLoaders(world, content::CONTENT_TYPE_FONT, data, size, u"content/font.tfnt");
    if (auto* font = dynamic_cast<video::CFont*>(object)) {
        core::CStringW text;
        for (size_t i = 0; i < size && i < 24; ++i) {
            text.appendChar(static_cast<char16_t>(data[i] == 0 ? u'\n' : data[i]));
        }
        font->getTextExtent(text, core::CVector2d(1.0f, 2.0f));
        font->getKerning(size > 0 ? data[0] : 0, size > 1 ? data[1] : 0);
    }
    if (object) {
        object->release();
    }
    return 0;
}

int runAtlasCollection(const uint8_t* data, size_t size) {
    test::SLoaderWorld world;
    content::IContentObject* object = requestThroughLoaders(
        world, content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION, data, size, u"content/atlas.xml");
    if (object) {
        object->release();
    }
    return 0;
}

// A new T that read the bytes as a level file with its reading operation load.
template <class T>
core::CRefHolder<T> loadedLevelFile(const uint8_t* data, size_t size, bool (T::*load)(io::IXmlReader*)) {
    return test::loadedFromXml(std::string(reinterpret_cast<const char*>(data), size), load);
}

// The road graph, then paths between its ends, to itself, around a spawn point and out of range,
// and the point lookups.
int runRoads(const uint8_t* data, size_t size) {
    core::CRefHolder<game::GGraphMov> graph = loadedLevelFile(data, size, &game::GGraphMov::loadRoads);
    graph->warnMisnumberedPoints(0, core::CString("roads.xml"));
    const int32_t last = static_cast<int32_t>(graph->getPointCount()) - 1;
    size_t seen = graph->getPath(last, 0).size() + graph->getPathIds(0, last).size();
    seen += graph->getPathIds(last / 2, last / 2).size() + graph->getPath(last + 1, -1).size();
    if (game::GLevelPoint* point = graph->getPoint(last / 2)) {
        point->setSpawnBlocked(true);
        seen += graph->getPathIds(last, 0).size();
        const core::CVector3d& position = point->getPosition();
        seen += static_cast<size_t>(graph->findNearestPoint(position) + graph->findPointByPosition(position));
    }
    g_seen = seen;
    return 0;
}

// The object configuration, then every object looked up by its name.
int runObjectConfig(const uint8_t* data, size_t size) {
    core::CRefHolder<game::CObjectConfig> config = loadedLevelFile(data, size, &game::CObjectConfig::load);
    size_t seen = 0;
    for (const game::ObjectDesc& object : config->getObjects()) {
        seen += config->findObject(object.name).stages.size();
        // The sum the stage machine takes of every stage.
        for (const game::StageDesc& stage : object.stages) {
            seen += static_cast<size_t>(stage.workerCount + stage.warriorCount);
        }
    }
    g_seen = seen;
    return 0;
}

// The particles of emitter bound to a node: a pregen, runs of a tick's length and far longer, each
// emission followed by the node's update, then a draw on driver. The number left alive.
size_t emitThroughNode(scene::CBaseEmitter* emitter, video::IDriver* driver) {
    core::CRefHolder<test::CRecordingTexture> texture = test::newTexture(64, 64);
    core::CRefHolder<scene::SAtlasTexture> frame(
        test::makeFrame(texture.get(), core::CRect<float>(0, 0, 16, 16)));
    core::CRefHolder<scene::CParticleSystemNode> node(
        new scene::CParticleSystemNode(content::CCreationParams(), nullptr, nullptr));
    node->setAtlasTexture(frame.get());
    node->setEmitter(emitter);
    node->setPregenTime(1000);
    scene::CRenderList list;
    node->collectRenderEntries(list);
    for (uint32_t elapsed : {30u, 200u, 60000u}) {
        emitter->run(elapsed);
        node->run(elapsed);
    }
    node->render(driver);
    return node->getParticles().size();
}

// The bytes as a particle collection, written again; then as an emitter file, whose emitter is
// written again and emits into a node as a scene's clone does.
int runParticles(const uint8_t* data, size_t size) {
    test::SLoaderWorld world;
    const char16_t* path = u"content/particles.xml";
    world.addFile(path, std::string(reinterpret_cast<const char*>(data), size));
    size_t seen = 0;
    content::IContentObject* object = world.request(content::CONTENT_TYPE_PARTICLE_COLLECTION, path);
    if (auto* collection = dynamic_cast<scene::CParticleCollection*>(object)) {
        seen += test::writtenXml([&](io::IXmlWriter* writer) { collection->saveToXml(writer); }).size();
    }
    if (object) {
        object->release();
    }
    object = world.request(content::CONTENT_TYPE_PARTICLE_EMITTER, path);
    if (auto* emitter = dynamic_cast<scene::CBaseEmitter*>(object)) {
        seen += test::writtenXml([&](io::IXmlWriter* writer) { emitter->saveToXml(writer); }).size();
        seen += emitThroughNode(emitter, world.driver.get());
    }
    if (object) {
        object->release();
    }
    g_seen = seen;
    return 0;
}

int runGameConfiguration(const uint8_t* data, size_t size) {
    core::CRefHolder<game::GGameConfiguration> config =
        loadedLevelFile(data, size, &game::GGameConfiguration::load);
    g_seen = static_cast<size_t>(config->farm1_income) + (config->farm1.x != 0.0f);
    return 0;
}

// A sound pack read through a content manager as the game reads it, its cues registered, played,
// faded, paused, stopped and unregistered over fake sounds.
int runSoundPack(const uint8_t* data, size_t size) {
    g_seen = test::playSoundPackBytes(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

// A level's config.xml read after a small road graph, then its objectives played against a scene
// with stock, inventory, controllers and level objects: every hidden objective promoted, every
// shown one tested and its texts made, then paths over the points the config added.
int runLevelConfig(const uint8_t* data, size_t size) {
    core::CRefHolder<game::GGraphMov> graph =
        test::loadedFromXml(test::kConfigRoads, &game::GGraphMov::loadRoads);
    core::CRefHolder<io::CXmlReader> reader(
        test::readerOf(std::string(reinterpret_cast<const char*>(data), size)));
    graph->loadConfig(reader.get());

    test::CFakeHumanController human;
    human.warriorCount = 2;
    test::CFakeEnemyController enemies;
    enemies.killedCount = 3;
    test::CFakeLevelObject farm("farm", 3, "ripe");
    test::CFakeLevelObject idle("farm", -1);
    test::CFakePlayScene scene;
    scene.humanController = &human;
    scene.enemyController = &enemies;
    scene.levelObjects = {&farm, &idle};
    scene.gold = 100;
    scene.food = -1;
    scene.inventory["grow_success"] = 2;
    scene.weatherWarriorUsed[game::WARRIOR_RAIN] = true;

    game::GLevelObjectives* objectives = graph->getObjectives();
    for (bool atFront = false; !objectives->getHidden().empty(); atFront = !atFront) {
        objectives->activateObjective(objectives->getHidden()[0]->getKey(), atFront);
    }
    size_t seen = 0;
    for (game::ILevelObjective* objective : objectives->getShown()) {
        objective->start();
        seen += objective->isComplete(scene) + objective->isSuperObjective();
        seen += objective->getText(scene).length() + objective->getInfoText().length();
        seen += objective->getInfoText2().length();
    }
    const int32_t last = static_cast<int32_t>(graph->getPointCount()) - 1;
    seen += graph->getPathIds(last, 0).size() + graph->getEnemySpawns().size();
    g_seen = seen + static_cast<size_t>(graph->getGoldTiming()) + graph->getEndDialog().String.length();
    return 0;
}

// A tutorial.xml read for a scene with stock, controllers and level objects, then its tasks run
// over ticks of several lengths, with presses on the hint panel between them.
int runTutorial(const uint8_t* data, size_t size) {
    test::CFakeHumanController human;
    human.warriorCount = 1;
    test::CFakeEnemyController enemies;
    enemies.killedCount = 1;
    test::CFakeLevelObject farm("farm", 2, "farm_stage1");
    test::CFakePlayScene scene;
    scene.humanController = &human;
    scene.enemyController = &enemies;
    scene.levelObjects = {&farm};
    scene.food = 50;
    core::CRefHolder<game::CLevelTutorial> tutorial(new game::CLevelTutorial(&scene));
    core::CRefHolder<io::CXmlReader> reader(
        test::readerOf(std::string(reinterpret_cast<const char*>(data), size)));
    tutorial->load(reader.get());
    size_t seen = tutorial->getTasks().size();
    for (uint32_t tick = 0; tick < 64; ++tick) {
        seen += tutorial->update(tick % 8 == 0 ? 4000u : 16u);
        scene.gold += 1;
        if (tick % 16 == 15) {
            tutorial->dismissTask();
        }
    }
    g_seen = seen + static_cast<size_t>(tutorial->getCurrentTask() + 1);
    return 0;
}

// A logos file read twice into one configuration (the second appends), then every record read.
int runLogos(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::CRefHolder<game::GLogosConfig> config = test::loadedFromXml(text, &game::GLogosConfig::load);
    core::CRefHolder<io::CXmlReader> again(test::readerOf(text));
    config->load(again.get());
    size_t seen = 0;
    for (const game::GLogosConfig::SLogo& slide : config->getSlides()) {
        seen += slide.Image.length() + static_cast<size_t>(slide.Time) + slide.Skippable;
        // The scenes' countdown of a slide, by one frame.
        const int32_t left = slide.Time - 200;
        seen += left < 0;
    }
    for (const game::GLogosConfig::MMLogo& logo : config->getMainMenuLogos()) {
        seen += logo.URL.length() + (logo.Pos.x != 0.0f);
    }
    while (!config->getSlides().empty()) {
        config->getSlides().erase(0);
    }
    g_seen = seen;
    return 0;
}

// The awards file, then each award's level and counter looked up as the results screen does.
int runAwardsConfig(const uint8_t* data, size_t size) {
    core::CRefHolder<io::CXmlReader> reader(
        test::readerOf(std::string(reinterpret_cast<const char*>(data), size)));
    core::CArray<game::AwardDesc> awards;
    game::readAwardsConfig(reader.get(), awards);
    const game::AwardStats stats;
    size_t seen = 0;
    for (const game::AwardDesc& award : awards) {
        seen += static_cast<size_t>(award.level.toInt()) + (stats.findCounter(award.nameTitle) != nullptr);
        seen += award.file_path.length() + award.file_path_g.length() + static_cast<size_t>(award.g);
    }
    g_seen = seen;
    return 0;
}

// A copy of the tree shown in a scene manager whose template collection is the first one the
// tree holds, as a game scene that brings its templates has it: its controls apply them and its
// spawners, drawn once, copy them over a few task runs. The nodes the panel then holds.
size_t showInSceneManager(scene::CBaseNode* root) {
    test::CControlWorld world(true);
    core::CRefHolder<scene::CBaseNode> copy(root->clone(nullptr, nullptr));
    if (!copy) {
        return 0;
    }
    world.panel()->addChild(copy.get());
    std::vector<scene::CBaseNode*> nodes{copy.get()};
    for (size_t i = 0; i < nodes.size() && nodes.size() < 256; ++i) {
        if (auto* collection = castTo<scene::CTemplateCollectionNode>(nodes[i])) {
            world.manager()->setTemplateCollection(collection);
            break;
        }
        for (uint32_t k = 0; k < nodes[i]->getChildCount(); ++k) {
            nodes.push_back(nodes[i]->getChild(k));
        }
    }
    scene::CRenderList list;
    world.scene()->collectRenderEntries(list);
    auto* tasks = static_cast<core::CTaskManager*>(world.scene()->getTaskManager());
    for (uint32_t ms : {30u, 1000u, 30u}) {
        tasks->update(ms);
    }
    world.runQueue();
    return test::countTreeNodes(world.panel());
}

// A scene file requested as the game requests a scene, beside a copy of itself that its "File"
// nodes may name, and copies of it in folders "d/", "d/d/" ... 18 deep (so that a file including
// "d/scene.tscn" twice doubles at every level); the tree is written again, copied, its states
// played over short and very long steps, then stopped, and a copy is shown in a scene manager.
int runScene(const uint8_t* data, size_t size) {
    test::SLoaderWorld world;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    world.addFile(u"content/scene.tscn", bytes);
    world.addFile(u"content/part.tscn", bytes);
    std::u16string folder = u"content/";
    for (int depth = 0; depth < 18; ++depth) {
        folder += u"d/";
        world.addFile(folder + u"scene.tscn", bytes);
    }
    content::IContentObject* object = world.request(content::CONTENT_TYPE_SCENE_NODE, u"content/scene.tscn");
    size_t seen = 0;
    if (auto* root = dynamic_cast<scene::CBaseNode*>(object)) {
        seen += test::savedSceneText(root).size();
        seen += test::playEveryState(root);
        seen += showInSceneManager(root);
    }
    if (object) {
        object->release();
    }
    g_seen = seen;
    return 0;
}

} // namespace

const std::vector<SFuzzTarget>& getFuzzTargets() {
    static const std::vector<SFuzzTarget> targets = {
        {"xml", runXmlReader},
        {"tca", runPackedArchive},
        {"zip", runZipArchive},
        {"png", runPng},
        {"jpeg", runJpeg},
        {"timg", runTimg},
        {"jpga", runJpga},
        {"wav", runWav},
        {"ogg", runOgg},
        {"profile", runProfiles},
        {"dictionary", runDictionary},
        {"font", runBitmapFont},
        {"atlas", runAtlasCollection},
        {"roads", runRoads},
        {"objects", runObjectConfig},
        {"gameconfig", runGameConfiguration},
        {"soundpack", runSoundPack},
        {"awards", runAwardsConfig},
        {"particles", runParticles},
        {"levelconfig", runLevelConfig},
        {"logos", runLogos},
        {"scene", runScene},
        {"tutorial", runTutorial},
    };
    return targets;
}

const SFuzzTarget* findFuzzTarget(const std::string& name) {
    for (const SFuzzTarget& target : getFuzzTargets()) {
        if (name == target.name) {
            return &target;
        }
    }
    return nullptr;
}

} // namespace fuzz
} // namespace tov
