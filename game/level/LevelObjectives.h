#pragma once

// A level's objectives, read from the "Objectives" element of its config.xml: nine kinds created
// by their type text, kept in a shown list that the play scene tests every tick and a hidden list
// whose entries finished stages promote by key.

#include "engine/core/Array.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {
namespace io {
class IXmlReader;
} // namespace io
} // namespace tov

namespace game {

class IGamePlayScene;

// One objective. Not reference counted: its list owns it. Texts come from the engine's dictionary
// (read when the objective loads, and again for the numbers of getText).
class ILevelObjective {
public:
    ILevelObjective() = default;
    ILevelObjective(const ILevelObjective&) = delete;
    ILevelObjective& operator=(const ILevelObjective&) = delete;
    virtual ~ILevelObjective() = default;

    // Nothing, for every kind.
    virtual void start() {}
    // Whether the scene meets the objective now; kinds that show a count remember it for getText.
    virtual bool isComplete(const IGamePlayScene& scene) = 0;
    virtual tov::core::CStringW getInfoText() const = 0;
    // The row text shown while the objective is open.
    virtual tov::core::CStringW getText(const IGamePlayScene& scene) = 0;
    virtual tov::core::CStringW getInfoText2() const { return tov::core::CStringW(); }
    // Whether load files the objective as shown (else hidden).
    virtual bool isVisible() const { return true; }
    // A completed super-objective sets the scene's super-objective flag.
    virtual bool isSuperObjective() const { return false; }
    // The name by which a finished stage promotes the objective; empty for some kinds.
    virtual tov::core::CString getKey() const { return tov::core::CString(); }
    // Reads the attributes of the "Objective" element the reader stands on. A negative "Value" or
    // "Count" reads as 0, with an INF line.
    virtual void load(tov::io::IXmlReader* reader) = 0;
};

// What the universal, kill-enemy and income kinds share: an amount to reach, the count done as of
// the last completion test, and a row that shows what is left unless it shows the info text.
class GCountingObjective : public ILevelObjective {
public:
    tov::core::CStringW getInfoText() const override { return m_infoText; }
    tov::core::CStringW getText(const IGamePlayScene& scene) override;
    tov::core::CStringW getInfoText2() const override { return m_infoKey; }
    bool isVisible() const override { return m_visible; }
    bool isSuperObjective() const override { return m_superObj; }

protected:
    // Whether the row shows the info text rather than what is left: for an amount of 1.
    virtual bool showsInfoText() const { return m_amount == 1; }
    // Reads "InfoStr" as the info key, "Invisible" and "SuperObj"; the count done starts at 0.
    void loadShared(tov::io::IXmlReader* reader);
    // The count done reaches the amount.
    bool isReached() const { return static_cast<int64_t>(m_amount) - m_done < 1; }

    int32_t m_amount = 0;
    int32_t m_done = 0;
    tov::core::CStringW m_infoText;
    // The "InfoStr" text itself: the dictionary key of the row.
    tov::core::CStringW m_infoKey;
    bool m_visible = true;
    bool m_superObj = false;
};

// "Obj_universal": "Count" level objects of a configuration name in a stage.
class GUniversalObjective : public GCountingObjective {
public:
    bool isComplete(const IGamePlayScene& scene) override;
    tov::core::CString getKey() const override { return m_objectName; }
    void load(tov::io::IXmlReader* reader) override;

    // "RedColor" was not 0.
    virtual bool isRedColor() const { return m_redColor; }
    // Stores a flag the objective does not consult itself.
    virtual void setFlag(bool flag) { m_flag = flag; }

protected:
    // For "Value" 1.
    bool showsInfoText() const override { return m_fixedText == 1; }

private:
    tov::core::CString m_objectName;
    int32_t m_needStage = 0;
    tov::core::CString m_needStageName;
    int32_t m_fixedText = 0;
    bool m_redColor = false;
    bool m_flag = false;
    bool m_allStage = false;
    bool m_needSuperObj = false;
};

// The kinds whose two info texts are one: the collect, warrior and weather-warrior kinds.
class GInfoTextObjective : public ILevelObjective {
public:
    tov::core::CStringW getInfoText() const override { return m_infoText; }
    tov::core::CStringW getInfoText2() const override { return m_infoText; }

protected:
    tov::core::CStringW m_infoText;
};

// The three collect objectives: a stock of one resource of at least "Value".
class GCollectLevelObjective : public GInfoTextObjective {
public:
    bool isComplete(const IGamePlayScene& scene) override;
    tov::core::CStringW getText(const IGamePlayScene& scene) override;
    bool isVisible() const override { return m_visible; }
    void load(tov::io::IXmlReader* reader) override;

protected:
    // resourceType: a ResourceType; typeText: the objective's type text, also its row's text key.
    GCollectLevelObjective(int32_t resourceType, const char* typeText);

private:
    int32_t m_resourceType;
    const char* m_typeText;
    int32_t m_value = 0;
    bool m_visible = true;
};

// "Obj_collect_gold".
class GGoldLevelObjective : public GCollectLevelObjective {
public:
    GGoldLevelObjective();
};

// "Obj_collect_wood".
class GWoodLevelObjective : public GCollectLevelObjective {
public:
    GWoodLevelObjective();
};

// "Obj_collect_food"; its key is its type text.
class GFoodLevelObjective : public GCollectLevelObjective {
public:
    GFoodLevelObjective();
    tov::core::CString getKey() const override;
};

// "Obj_add_warrior": the first warrior.
class GAddWarriorObjective : public GInfoTextObjective {
public:
    bool isComplete(const IGamePlayScene& scene) override;
    tov::core::CStringW getText(const IGamePlayScene&) override { return m_infoText; }
    void load(tov::io::IXmlReader* reader) override;
};

// "Obj_add_some_warrior": at least Value warriors.
class GAddSomeWarriorObjective : public GInfoTextObjective {
public:
    bool isComplete(const IGamePlayScene& scene) override;
    tov::core::CStringW getText(const IGamePlayScene& scene) override;
    void load(tov::io::IXmlReader* reader) override;

private:
    int32_t m_value = 0;
};

// "Obj_kill_enemy": "Value" enemies removed from play.
class GKillEnemyObjective : public GCountingObjective {
public:
    bool isComplete(const IGamePlayScene& scene) override;
    tov::core::CString getKey() const override;
    void load(tov::io::IXmlReader* reader) override;
};

// "Obj_income_str": "Count" of one inventory object held.
class GIncomeStrObjective : public GCountingObjective {
public:
    bool isComplete(const IGamePlayScene& scene) override;
    tov::core::CString getKey() const override;
    void load(tov::io::IXmlReader* reader) override;

private:
    tov::core::CString m_objectName;
    bool m_needSuperObj = false;
};

// "Obj_weather_warrior": a warrior of a weather kind ("SolderType"), or any warrior for a text
// that names none.
class GWeatherWarriorObjective : public GInfoTextObjective {
public:
    bool isComplete(const IGamePlayScene& scene) override;
    tov::core::CStringW getText(const IGamePlayScene&) override { return m_infoText; }
    bool isVisible() const override { return m_visible; }
    bool isSuperObjective() const override { return m_superObj; }
    tov::core::CString getKey() const override;
    void load(tov::io::IXmlReader* reader) override;

    // The WarriorType read from "SolderType".
    int32_t getWarriorKind() const { return m_warriorKind; }
    // "Count", read and kept; the completion test does not use it.
    int32_t getCount() const { return m_count; }

private:
    int32_t m_count = 0;
    int32_t m_warriorKind = 0;
    bool m_visible = true;
    bool m_superObj = false;
};

// The objectives of a level, owned by its level data. Reference counted (count 1 at
// construction); it owns the objectives of both lists.
class GLevelObjectives : public virtual tov::IReferenceCounted {
public:
    GLevelObjectives() = default;

    // Destroys every objective, then, unless the reader stands on a self-closing element, reads up
    // to "</Objectives>": each "Objective" whose "Type" names a kind is created, loads its
    // attributes and goes to the shown or the hidden list. False for a null reader, and with an ERR
    // line when the input ends before the closing tag (what was read stays).
    bool load(tov::io::IXmlReader* reader);
    // A new objective of the kind the type text names (the caller owns it); null for another text.
    static ILevelObjective* createObjective(const tov::core::CString& type);
    // Moves the first hidden objective whose key equals key to the front (atFront) or the end of
    // the shown list; nothing when none has it.
    void activateObjective(const tov::core::CString& key, bool atFront);

    // The objectives in play, in order; the play scene deletes and erases the completed ones.
    tov::core::CArray<ILevelObjective*>& getShown() { return m_shown; }
    const tov::core::CArray<ILevelObjective*>& getShown() const { return m_shown; }
    // The objectives not yet promoted.
    const tov::core::CArray<ILevelObjective*>& getHidden() const { return m_hidden; }

protected:
    ~GLevelObjectives() override;

private:
    void clear();

    tov::core::CArray<ILevelObjective*> m_shown;
    tov::core::CArray<ILevelObjective*> m_hidden;
};

} // namespace game
