// Every unit of a busy level followed over 10,000 ticks, bit for bit: the places, states, targets,
// cargo and health of the workers, warriors and enemies, the stages of the level objects and the
// stock are folded into one digest per 500 ticks and compared with the digests the units gave when
// the test was written. A change of what the units do shows as the first block that differs; a
// change meant to alter the units' behaviour records the new digests printed with the failure.

#include "game/objects/UniversalObjectNode.h"
#include "game/units/EnemyControllerNode.h"
#include "game/units/EnemyNode.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/WarriorNode.h"
#include "game/units/WorkerNode.h"

#include "tests/support/BusyLevel.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tov::core::CVector3d;
using tov::test::SBusyLevel;
using tov::test::SBusyLevelOptions;

constexpr uint32_t kTicks = 10000;
constexpr uint32_t kTicksPerDigest = 500;

// FNV-1a over the bytes of what it is given.
class CDigest {
public:
    template <class T> void add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char byte : bytes) {
            m_hash = (m_hash ^ byte) * 0x100000001B3ull;
        }
    }
    void add(const CVector3d& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const tov::core::CString& text) {
        add(text.length());
        for (uint32_t i = 0; i < text.length(); ++i) {
            add(text.c_str()[i]);
        }
    }
    std::string hex() const {
        char text[17];
        std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(m_hash));
        return text;
    }

private:
    uint64_t m_hash = 0xCBF29CE484222325ull;
};

// The index of object among the scene's level objects; -1 for none.
int32_t objectIndex(const SBusyLevel& level, const game::CUniversalObjectNode* object) {
    for (uint32_t i = 0; object != nullptr && i < level.scene->getLevelObjectCount(); ++i) {
        if (level.scene->getLevelObject(i) == object) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void addWalker(CDigest& digest, const game::GPeopleNode* walker) {
    digest.add(walker->getPosition());
    digest.add(walker->isVisible());
    digest.add(walker->isMoving());
    digest.add(walker->getRoute().size());
    digest.add(walker->getFromPoint());
    digest.add(walker->getDestinationPoint());
    digest.add(walker->getSpeed());
    digest.add(walker->getAnimationPrefix());
    digest.add(walker->getDirection());
}

std::string digestOf(const SBusyLevel& level) {
    CDigest digest;
    const game::CHumanControllerNode* humans = level.scene->getHumanController();
    const game::CEnemyControllerNode* enemies = level.scene->getEnemyController();
    digest.add(humans->getWorkerCount());
    for (uint32_t i = 0; i < humans->getWorkerCount(); ++i) {
        const game::CWorkerNode* worker = humans->getWorker(i);
        addWalker(digest, worker);
        digest.add(worker->getState());
        digest.add(worker->getCargoFood());
        digest.add(worker->getCargoWood());
        digest.add(worker->getCargoGold());
        digest.add(worker->getWorkElapsed());
        digest.add(objectIndex(level, worker->getTargetObject()));
        digest.add(objectIndex(level, worker->getIgnoredObject()));
    }
    digest.add(humans->getPendingWorkerCount());
    digest.add(humans->getWarriorCount());
    for (uint32_t i = 0; i < humans->getWarriorCount(); ++i) {
        const game::CWarriorNode* warrior = humans->getWarrior(i);
        addWalker(digest, warrior);
        digest.add(warrior->getState());
        digest.add(warrior->getHealth());
        digest.add(warrior->getWeatherType());
        digest.add(objectIndex(level, warrior->getTargetObject()));
        const game::CNewEnemyNode* target = warrior->getTargetEnemy();
        digest.add(target != nullptr ? target->getName().getString() : tov::core::CString("none"));
    }
    digest.add(enemies->getEnemyCount());
    digest.add(enemies->getKilledCount());
    for (uint32_t i = 0; i < enemies->getEnemyCount(); ++i) {
        const game::CNewEnemyNode* enemy = enemies->getEnemy(i);
        digest.add(enemy->getName().getString());
        addWalker(digest, enemy);
        digest.add(enemy->getState());
        digest.add(enemy->getKind());
        digest.add(enemy->getHealth());
        digest.add(enemy->getScarePause());
        digest.add(enemy->getTargetPoint());
        digest.add(enemy->getPendingHitCount());
        digest.add(objectIndex(level, enemy->getTargetObject()));
    }
    for (uint32_t i = 0; i < level.scene->getLevelObjectCount(); ++i) {
        const game::CUniversalObjectNode* object = level.scene->getLevelObject(i);
        digest.add(object->getStageIndex());
        digest.add(object->isWorking());
    }
    digest.add(level.scene->getFood());
    digest.add(level.scene->getWood());
    digest.add(level.scene->getGold());
    return digest.hex();
}

// What a run of the level gave: one digest after every kTicksPerDigest ticks (the level topped
// up every 1000 ticks as the units' benchmark keeps it), and how often walkers met what the level
// puts in their way.
struct SRun {
    std::vector<std::string> digests;
    std::string description;
    // Enemies turned back by an object, warriors that met an enemy, workers scared by one.
    size_t turnedBack = 0;
    size_t fights = 0;
    size_t scared = 0;
};

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

SRun run(const SBusyLevelOptions& options) {
    SRun result;
    SBusyLevel level(options);
    if (level.scene == nullptr) {
        return result;
    }
    level.world.takeCues();
    {
        tov::test::CLogCapture log;
        for (uint32_t tick = 1; tick <= kTicks; ++tick) {
            level.tick();
            if (tick % 1000 == 0) {
                level.topUp();
            }
            if (tick % kTicksPerDigest == 0) {
                result.digests.push_back(digestOf(level));
                for (const std::string& cue : level.world.takeCues()) {
                    result.scared += cue == "Scary" ? 1 : 0;
                }
            }
        }
        for (const std::string& line : log.lines()) {
            result.turnedBack += startsWith(line, "INF: Enemy problem pos = ") ? 1 : 0;
            result.fights += line == "INF: testEnemyPos Start" ? 1 : 0;
        }
        result.description = level.describe();
    }
    return result;
}

std::string joined(const std::vector<std::string>& digests) {
    std::string text;
    for (const std::string& digest : digests) {
        text += "\"" + digest + "\", ";
    }
    return text;
}

// Compares a run of the level with its recorded digests; label names the level in failures.
void expectRecordedRun(const char* label, const SBusyLevelOptions& options,
                       const std::vector<std::string>& recorded) {
    const SRun result = run(options);
    ASSERT_EQ(result.digests.size(), kTicks / kTicksPerDigest) << label << ": the level did not load";
    for (size_t i = 0; i < result.digests.size(); ++i) {
        if (i >= recorded.size() || result.digests[i] != recorded[i]) {
            ADD_FAILURE() << label << ": the units first differ in ticks " << i * kTicksPerDigest + 1
                          << " to " << (i + 1) * kTicksPerDigest << " (after: " << result.description
                          << ")\nthis run's digests: " << joined(result.digests);
            break;
        }
    }
    // The run tries what the units' searches find: enemies scaring workers and meeting warriors,
    // and with the dangers objects turning enemies back.
    EXPECT_GT(result.scared, 0u) << label;
    EXPECT_GT(result.fights, 0u) << label;
    EXPECT_EQ(result.turnedBack > 0, options.dangers) << label;
}

} // namespace

TEST(UnitsTickTraceTest, TheUnitsBenchmarksLevel) {
    expectRecordedRun("the units benchmark's level", {1, false},
                      {"8e3b26600a6b2a6e", "1b732ce6ed45fe00", "34d6a901f0200df7", "295e426401d7e00e",
                       "d73bbbf295df81bf", "0531d1cebb979dd6", "d58b5cb2d250f5e3", "2226013a600f8e19",
                       "7b8e8e1f97bd5f21", "bf76ed7351d820e4", "cd4c7b23b3ce004b", "1269205bf53a07a6",
                       "52341c553cb3a6a2", "680042abbaeb9772", "1e1161309075904a", "f382f088f93ff598",
                       "87fb9c6d8573e7e1", "46f0e69a9637499c", "50e20107874f92ce", "12a6898f553c905a"});
}

TEST(UnitsTickTraceTest, WithDangerousRocksATeleportAndAGate) {
    expectRecordedRun("with dangerous rocks, a teleport and a gate", {1, true},
                      {"a6270fca977a562a", "10e079f11319246a", "74de41eea0233aa7", "85d5b86ef78fe107",
                       "0e9a5876da99cee4", "159c08df2f57f481", "48dceee301db73b9", "88862adca086a8f1",
                       "49e1d797415219a8", "8d545c832a5dfd42", "c40d92b516ad42a0", "0ccbcd0735ca14fa",
                       "1a0fa7ad0d04e575", "6b408df6fd82957b", "b83aa23898596223", "380c949c4d83e053",
                       "c626c659b67b1193", "601199add504d320", "c9811e8f2eeae315", "1a2a30bdb631cb90"});
}

TEST(UnitsTickTraceTest, WithDangersAtTwiceTheSize) {
    expectRecordedRun("with dangers at twice the size", {2, true},
                      {"dbcb35b2e513d26e", "644bf3837584920d", "80763d267159988d", "205e25dabaf2f97e",
                       "c535c297a5097004", "2bc46f1a7fc8842e", "b9aece61e189a9da", "f6e6aa2239aad45f",
                       "5fd82e56ae39e5fa", "a2c274d01cd11353", "7a5e413d7a8d3e25", "d0b9b3e3b94ede2d",
                       "eb5c11b72ad9f545", "e2075a18356a8a59", "24dc9b3ebb72446e", "b9c28f8cfd7108e2",
                       "a284ad2d41024cfb", "d0dbdc0519b4e106", "636dd513d0e00ad5", "350087c4e9988435"});
}
