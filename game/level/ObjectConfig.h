#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Name.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "game/level/ResourceAmounts.h"
#include "game/level/WeatherNames.h"

#include <cstdint>

namespace tov {
namespace io {
class IVirtualFileSystem;
class IXmlReader;
} // namespace io
} // namespace tov

namespace game {

// A dialog: the speakers shown left and right and the dictionary key of its text.
struct GStageDialog {
    tov::core::CStringW Left;
    tov::core::CStringW Right;
    tov::core::CString String;
};

// Two consecutive attribute values of a stage's animation element.
struct StageAnimPair {
    tov::core::CString first;
    tov::core::CString second;
};

// More units than any level has: the readers clamp a stage's worker and warrior counts to
// -kMaxStageUnits .. kMaxStageUnits.
constexpr int32_t kMaxStageUnits = 100;

// One stage of a level object, as its "Stage" element gives it; copies are deep. Texts are narrow.
struct StageDesc {
    tov::core::CString name;
    SResourceAmounts cost;
    SResourceAmounts upgradeCost;
    tov::core::CString needObject;
    int32_t needObjectCount = 0;
    tov::core::CString needObject2;
    tov::core::CString incomeObject;
    int32_t incomeObjectCount = 0;
    tov::core::CString incomeObjectHide;
    int32_t incomeObjectHideCount = 0;
    // WeatherType the stage needs; WEATHER_NONE for none.
    int32_t weather = WEATHER_NONE;
    tov::core::CVector3d weatherOffset;
    tov::core::CVector3d bubbleOffset;
    tov::core::CString sound;
    tov::core::CString endStageSound;
    // Times in ms; a stageTime above 0 starts the stage by itself, -1 for none.
    int32_t workTime = 0;
    int32_t microWorkTime = 0;
    int32_t stageTime = -1;
    // Read clamped to -kMaxStageUnits .. kMaxStageUnits, with a WRN line naming object and stage.
    int32_t workerCount = 0;
    int32_t warriorCount = 0;
    bool speedUp = false;
    SResourceAmounts income;
    GStageDialog startDialog;
    GStageDialog finishDialog;
    bool startDanger = false;
    bool endDanger = false;
    tov::core::CString workerAnimation = "_work";
    tov::core::CString workerWaitAnimation = "static";
    tov::core::CArray<tov::core::CString> commonAnims;
    // The same names interned as the file is read, for the object's tick to find the parts by.
    tov::core::CArray<tov::core::CName> commonAnimNames;
    bool commonAnimReverse = false;
    // ResourceType of the stage's counter; RESOURCE_NONE for none.
    int32_t resourceCounterType = RESOURCE_NONE;
    // 1 once a "common_resource_counter" element was read.
    int32_t hasResourceCounter = 0;
    // ms.
    int32_t resourceCounterStep = 0;
    tov::core::CArray<StageAnimPair> startAnims;
    tov::core::CArray<StageAnimPair> finishAnims;
    tov::core::CArray<StageAnimPair> microFinishAnims;
    tov::core::CArray<StageAnimPair> microStartAnims;
    tov::core::CString linkedObject;
    int32_t linkedObjectCount = 0;
    int32_t linkedStage = 0;
    tov::core::CString linkedStageName;
    bool linkedPlacePos = false;
    tov::core::CString specificFunction;
    tov::core::CString startSpecificFunction;
    tov::core::CString specificMidFunction;
    // 1-based; -1 for none.
    int32_t nextStage = -1;
    tov::core::CString nextStageName;
    bool lastStageVisible = false;
    bool clearRoad = false;
    bool notPress = false;
    tov::core::CArray<tov::core::CString> addObjectives;
    bool clearWorkersPosition = false;
    tov::core::CString stageTitle = "-";
    tov::core::CString hitNode;
};

// One kind of level object, as its "Object" element gives it; copies are deep. A level object
// keeps its own copy and counts in its script fields.
struct ObjectDesc {
    tov::core::CString name;
    tov::core::CString nameTitle;
    tov::core::CString sound;
    // 1-based number of the first stage; a level object's copy holds its current stage there.
    int32_t startStage = 1;
    bool danger = false;
    tov::core::CArray<StageDesc> stages;
    int32_t scriptCounter = 0;
    int32_t scriptStep = 0;
    float scriptDistance = 0.0f;
    // Whole ms.
    int32_t elapsedWorkTime = 1000;
    int32_t hpTimer = 0;
    bool hasHpTimer = false;
    // WarriorType the object asks for; WARRIOR_NONE for none.
    int32_t warriorType = WARRIOR_NONE;
    bool hitReady = false;
};

// The object kinds of "scenes/ObjectsConfig.xml" in file order. Reference counted (count 1 at
// construction).
class CObjectConfig : public virtual tov::IReferenceCounted {
public:
    CObjectConfig() = default;

    // Reads the file's root "GameConfiguration": each "Object" appends a record that the key and
    // "Stage" elements after it fill; those before the first "Object" are passed over. False for a
    // null reader (nothing read), and with an ERR line when the input ends before the root's closing
    // tag (what was read stays).
    bool load(tov::io::IXmlReader* reader);
    // Opens path through the file system and loads it; false with an ERR line naming the file when it
    // cannot be opened, the configuration then staying empty.
    bool loadFile(tov::io::IVirtualFileSystem* fileSystem, const tov::core::CStringW& path);
    // The stage of the "Stage" element the reader stands on, read up to its closing tag; a default
    // stage for an empty element or a null reader, and a partial one, with an ERR line, when the
    // input ends first.
    static StageDesc loadStage(tov::io::IXmlReader* reader);
    // A copy of the first record named exactly name; a default record (no stages) when none is.
    ObjectDesc findObject(const tov::core::CString& name) const;

    // The records in file order.
    const tov::core::CArray<ObjectDesc>& getObjects() const { return m_objects; }

protected:
    ~CObjectConfig() override = default;

private:
    tov::core::CArray<ObjectDesc> m_objects;
};

} // namespace game
