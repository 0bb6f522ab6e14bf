/*
 * Moves a target's properties along a list of timed keys. The state is the current key, m_index,
 * and the time since it, m_time; advance() turns added time into a new pair, and applyKey() or
 * interpolateSegment() then writes the matching values. Entry i of a key's values, of m_properties
 * and of m_bindings belong together, so a change of set rearranges the keys and binds again. run()
 * adds elapsed time and reports completion, while apply() starts over from key 0 at a given time.
 * Neighbouring keys are prepared for interpolation on loading and when another set is given.
 */
#include "engine/scene/KeyFrame.h"

#include "engine/core/Properties.h"
#include "engine/core/Random.h"
#include "engine/io/XmlWriter.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneFileReading.h"

#include <cmath>

namespace tov {
namespace scene {

namespace {

// The easing indexes a key may name; -1 holds.
constexpr int32_t kLastEasing = 30;

const char16_t* const kPropertiesElement = u"Properties";
const char16_t* const kKeyElement = u"KeyFrame";

// A time in whole ms, saturating: times come from files and from long runs.
uint32_t wholeMs(float time) {
    // The negated comparison also sends a NaN to 0, since comparing it with anything is false.
    if (!(time > 0.0f)) {
        return 0;
    }
    // As a float the limit is 2^32, and converting a value that large to uint32_t is undefined, so
    // it is caught before the cast. 12.9 gives 12.
    return time >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(time);
}

// "Value" followed by the entry's index: the attribute of a key that holds the entry's value.
core::CStringW valueAttributeName(uint32_t entry) {
    return core::CStringW(u"Value") + core::CStringW(entry);
}

// Names and values are paired by position, so both arrays must grow together.
void addAttribute(core::CArray<core::CStringW>& names, core::CArray<core::CStringW>& values,
                  const char16_t* name, const core::CStringW& value) {
    names.push_back(core::CStringW(name));
    values.push_back(value);
}

} // namespace

CKeyFrame::CKeyFrame() = default;

// The position and the bindings are not copied: the copy stands at key 0 and has no properties to
// write to until bindProperties fills its bindings. The set is cloned because playing writes into
// it, and a shared one would mix the values of two animations.
CKeyFrame::CKeyFrame(const CKeyFrame& other)
    : IReferenceCounted(), CBaseAction(other), m_entries(other.m_entries),
      m_properties(other.m_properties != nullptr ? other.m_properties->clone() : nullptr),
      m_timeShift(other.m_timeShift) {}

CKeyFrame::~CKeyFrame() {
    // Has to come before the set is released, while the object is still whole for whoever is
    // notified.
    CKeyFrame::stop(false, true);
    releaseAndClear(m_properties);
}

const core::CStringW& CKeyFrame::getClassName() const {
    static const core::CStringW s_name(u"KeyFrame");
    return s_name;
}

const core::CStringW& CKeyFrame::getTypeName() const {
    return getClassName();
}

CBaseAction* CKeyFrame::clone() const {
    return new CKeyFrame(*this);
}

void CKeyFrame::setTarget(CBaseNode* target) {
    CBaseAction::setTarget(target);
    bindProperties(m_properties, target, m_bindings);
    if (target != nullptr && m_properties != nullptr) {
        m_index = 0;
        m_time = 0.0f;
    }
}

void CKeyFrame::setProperties(CProperties* properties) {
    // For the set already in use the keys are in the right order, and just the binding below is
    // renewed.
    if (properties != m_properties) {
        for (CKeyFrameEntry& entry : m_entries) {
            core::CArray<CPropertyDataPtr> values;
            const uint32_t count = properties != nullptr ? properties->getCount() : 0;
            for (uint32_t i = 0; i < count; ++i) {
                // The old set is still needed here to find where a name's value stood, so it is
                // released after the loop. Going from the set A, B to B, C, a key holding a, b
                // ends up with b and a copy of the new set's value for C.
                const int32_t old =
                    m_properties != nullptr ? m_properties->indexOf(properties->getNameAt(i)) : -1;
                // A key can hold fewer values than the old set has names, for instance none when
                // it was read before the set.
                if (old >= 0 && static_cast<uint32_t>(old) < entry.values.size()) {
                    values.push_back(entry.values[static_cast<uint32_t>(old)]);
                } else {
                    // A copy for each key, so that neither the other keys nor the set's own value
                    // change with it.
                    values.push_back(properties->getValueAt(i).clone());
                }
            }
            entry.values = values;
        }
        IReferenceCounted::addRefIfNotNull(properties);
        releaseAndClear(m_properties);
        m_properties = properties;
        // Each pair of neighbouring values may be a new one now, so the preparation is done again.
        prepareEntries();
    }
    bindProperties(m_properties, getTarget(), m_bindings);
}

void CKeyFrame::addEntry(const CKeyFrameEntry& entry) {
    m_entries.push_back(entry);
}

void CKeyFrame::removeEntry(uint32_t index) {
    if (index < m_entries.size()) {
        m_entries.erase(index);
    }
}

// The bindings go together with the set, because they are indexed by its entries.
void CKeyFrame::clearEntries() {
    m_entries.clear();
    m_bindings.clear();
    releaseAndClear(m_properties);
    m_index = 0;
    m_time = 0.0f;
}

// Checked at each use rather than trusted from loading, since keys can be removed or changed in
// place later. With 3 keys, a g of 3 or of -5 both give -1.
int32_t CKeyFrame::jumpOf(uint32_t key) const {
    const int32_t g = m_entries[key].g;
    return g >= 0 && static_cast<uint32_t>(g) < m_entries.size() ? g : -1;
}

// Includes the length of the current key itself. With lengths 100, 200 and 300, index 1 and 50 ms
// since that key, the position is 350.
float CKeyFrame::getPosition() const {
    uint32_t sum = 0;
    for (uint32_t key = 0; key <= m_index && key < m_entries.size(); ++key) {
        sum += m_entries[key].t;
    }
    return static_cast<float>(sum) + m_time;
}

int32_t CKeyFrame::getDuration() const {
    uint32_t sum = 0;
    for (const CKeyFrameEntry& entry : m_entries) {
        sum += entry.t;
    }
    return static_cast<int32_t>(sum);
}

// Uses up m_time key by key. With lengths 0, 100 and 200, no jumps, and 250 ms at key 0, the first
// step takes 100 and reaches key 1; the remaining 150 is less than 200, so it stays there as
// m_time. At the last key the time left over is kept too.
bool CKeyFrame::advance() {
    bool wrapped = false;
    const uint32_t count = m_entries.size();
    // Worked out in double, where whole ms stay exact far beyond the float's 2^24.
    double time = m_time;
    // Steps that used no time: as many as there are keys means the jumps circle.
    uint32_t idleSteps = 0;
    bool landingsKept = false;
    while (m_index + 1 < count) {
        const uint32_t t = m_entries[m_index + 1].t;
        if (t > time) {
            break;
        }
        time -= t;
        ++m_index;
        const int32_t g = jumpOf(m_index);
        if (g >= 0) {
            // A jump forward or to the key itself is not a wrap.
            if (static_cast<uint32_t>(g) < m_index) {
                wrapped = true;
                // Landing on a key again closes a loop: its whole turns are dropped at once, so that
                // a long time over a short loop does not spin.
                if (!landingsKept) {
                    // Filled anew in each call that jumps backwards, as landings of an earlier
                    // call belong to another time. -1 marks a key not landed on, and is below any
                    // time left.
                    m_landings.setCount(count);
                    landingsKept = true;
                    for (double& landing : m_landings) {
                        landing = -1.0;
                    }
                }
                double& landing = m_landings[static_cast<uint32_t>(g)];
                // The difference between two landings on one key is the length of a turn. For a
                // loop of 200 ms, landings with 850 and then 650 left give fmod(650, 200) = 50,
                // the time into the last, unfinished turn. The strict comparison keeps the divisor
                // above zero when a turn uses no time. The other landings are cleared because they
                // were measured before the cut.
                if (landing > time) {
                    time = std::fmod(time, landing - time);
                    for (double& other : m_landings) {
                        other = -1.0;
                    }
                } else {
                    landing = time;
                }
            }
            m_index = static_cast<uint32_t>(g);
        }
        // A segment with a length starts the count again, so loops that use time are left to the
        // landings above.
        idleSteps = t == 0 ? idleSteps + 1 : 0;
        if (idleSteps >= count) {
            break;
        }
    }
    m_time = static_cast<float>(time);
    return wrapped;
}

void CKeyFrame::applyKey(uint32_t key) {
    if (m_properties == nullptr || key >= m_entries.size()) {
        return;
    }
    const core::CArray<CPropertyDataPtr>& values = m_entries[key].values;
    for (uint32_t i = 0; i < m_bindings.size() && i < values.size(); ++i) {
        if (m_bindings[i] < 0 || values[i].empty()) {
            continue;
        }
        // The set and the target get a copy, because interpolateSegment() later writes its results
        // into the set's value and would otherwise change the key.
        const CPropertyDataPtr copy = values[i].clone();
        m_properties->setValueAt(i, copy);
        setBoundProperty(m_bindings, i, copy);
    }
}

void CKeyFrame::interpolateSegment(uint32_t key, uint32_t ms) {
    if (m_properties == nullptr || key >= m_entries.size()) {
        return;
    }
    if (key + 1 >= m_entries.size() || ms == 0) {
        applyKey(key);
        return;
    }
    const CKeyFrameEntry& from = m_entries[key];
    const CKeyFrameEntry& to = m_entries[key + 1];
    const uint32_t segment = to.t;
    // Capped at the segment's end, where the next key's exact values are applied. A segment of
    // length 0 also ends up there, so the division below has no zero divisor.
    const uint32_t elapsed = ms < segment ? ms : segment;
    if (elapsed == segment) {
        applyKey(key + 1);
        return;
    }
    // Tested after the end of the segment, so that a held segment still changes when its key is
    // reached. A caller that has just arrived at the starting key must apply it itself, as apply()
    // and run() do.
    if (to.i == -1) {
        // The segment holds what it started with.
        return;
    }
    // 50 ms into a segment of 200 gives 0.25.
    const float f = static_cast<float>(elapsed) / static_cast<float>(segment);
    for (uint32_t i = 0; i < m_bindings.size() && i < from.values.size() && i < to.values.size(); ++i) {
        if (m_bindings[i] < 0) {
            continue;
        }
        const CPropertyDataPtr out = m_properties->getValueAt(i);
        const bool moved = to.i == 0
                               ? from.values[i].interpolate(to.values[i], out, f)
                               : from.values[i].interpolateEased(to.values[i], out, f, to.i, 0.0f, 0.0f);
        if (moved) {
            setBoundProperty(m_bindings, i, out);
        }
    }
}

void CKeyFrame::apply(float time, bool withValues) {
    if (getTarget() == nullptr) {
        return;
    }
    if (time == 0.0f) {
        time = static_cast<float>(m_timeShift);
        const uint32_t length = static_cast<uint32_t>(getDuration());
        if (m_timeShift < 0 && length > 0) {
            CEngineServices* services = getEngineServices();
            const uint32_t draw = services != nullptr ? services->getRandom()->nextMwc() : 0;
            // Gives 1 to length: a draw of 1000 over a length of 400 gives 201. Without services
            // the draw is 0 and the time 1. When the length is 0 the negative shift stays and
            // becomes 0 below.
            time = static_cast<float>(draw % length + 1);
        }
    }
    // A time before the start (or not a number) is the start.
    if (!(time >= 0.0f) || std::isinf(time)) {
        time = 0.0f;
    }
    // Time counts from key 0, so the first key's own length is not waited for. The wrap that
    // advance() returns is ignored: positioning reports no completion.
    m_index = 0;
    m_time = time;
    advance();
    if (!withValues || m_properties == nullptr) {
        return;
    }
    // interpolateSegment() writes nothing inside a held segment, so the values of the key it
    // started from are given here.
    if (m_time > 0.0f && m_index + 1 < m_entries.size() && m_entries[m_index + 1].i == -1) {
        applyKey(m_index);
    } else {
        interpolateSegment(m_index, wholeMs(m_time));
    }
}

bool CKeyFrame::run(uint32_t elapsed) {
    if (getTarget() == nullptr || getTaskManager() == nullptr || elapsed == 0) {
        return true;
    }
    m_time += static_cast<float>(elapsed);
    const uint32_t before = m_index;
    const bool wrapped = advance();
    const uint32_t ms = wholeMs(m_time);
    bool left = false;
    if (m_index + 1 < m_entries.size()) {
        // Applies the key's values once on arrival at a held segment; later steps inside it go to
        // interpolateSegment(), which leaves the target alone.
        if (m_entries[m_index + 1].i != -1 || m_index == before) {
            interpolateSegment(m_index, ms);
        } else {
            applyKey(m_index);
        }
    } else {
        // The last key, which is also where an animation with one key or none is on its first
        // step. The task manager is let go before the report, so that a restart made from the
        // report is not undone.
        applyKey(m_index);
        setTaskManager(nullptr);
        left = true;
    }
    if (isRunning() && (wrapped || left)) {
        notifyFinished(static_cast<float>(ms), wrapped);
    }
    // Kept scheduled: one that left was taken off already, and one that the report started again
    // must stay.
    return true;
}

bool CKeyFrame::stop(bool jumpToEnd, bool notify) {
    // The values are written before the base class stops the action. m_index stays where it was,
    // so the position does not move to the end.
    if (jumpToEnd && m_index + 1 < m_entries.size()) {
        applyKey(m_entries.size() - 1);
    }
    return CBaseAction::stop(jumpToEnd, notify);
}

// Works on pairs, so the last key has nothing to prepare, and it must run again when the
// neighbours of a key change.
void CKeyFrame::prepareEntries() {
    for (uint32_t key = 0; key + 1 < m_entries.size(); ++key) {
        const core::CArray<CPropertyDataPtr>& values = m_entries[key].values;
        const core::CArray<CPropertyDataPtr>& next = m_entries[key + 1].values;
        for (uint32_t i = 0; i < values.size() && i < next.size(); ++i) {
            values[i].prepareInterpolation(next[i]);
        }
    }
}

bool CKeyFrame::loadFromXml(io::IXmlReader* reader, content::CContentManager* contentManager,
                            const core::CStringW& elementName) {
    if (reader == nullptr) {
        return false;
    }
    // Drops the old keys and set first, so loading twice does not add up.
    clearEntries();
    setPeriod(static_cast<uint32_t>(
        reader->getIntAttribute(u"Period", static_cast<int32_t>(DEFAULT_ACTION_PERIOD))));
    m_timeShift = reader->getIntAttribute(u"TimeShift", 0);
    const bool loaded = readSceneElementContent(reader, elementName.c_str(), [&]() {
        const core::CStringW& element = reader->getNodeName();
        if (element == kPropertiesElement) {
            CProperties* properties = new CProperties(contentManager);
            const bool read = properties->loadFromXml(reader, false, core::CStringW(kPropertiesElement));
            // setProperties() takes its own reference, so the one from creation is given up right
            // after. The set is kept even when reading it failed; the failure goes back through
            // the result.
            setProperties(properties);
            properties->release();
            return read;
        }
        if (element == kKeyElement) {
            CKeyFrameEntry entry;
            entry.t = static_cast<uint32_t>(reader->getIntAttribute(u"t", 0));
            entry.g = reader->getIntAttribute(u"g", -1);
            const int32_t easing = reader->getIntAttribute(u"i", -1);
            entry.i = easing >= -1 && easing <= kLastEasing ? easing : -1;
            // The set decides how many values are read and of which kind, so it must come before
            // the keys in the file. With two entries, Value0 and Value1 are read, each into a copy
            // of the set's value.
            const uint32_t count = m_properties != nullptr ? m_properties->getCount() : 0;
            for (uint32_t i = 0; i < count; ++i) {
                const CPropertyDataPtr value = m_properties->getValueAt(i).clone();
                if (!value.empty()) {
                    value->fromStringW(reader->getAttributeValue(valueAttributeName(i).c_str()));
                }
                entry.values.push_back(value);
            }
            m_entries.push_back(entry);
        }
        return true;
    });
    // A jump to no key goes to the next one.
    for (CKeyFrameEntry& entry : m_entries) {
        // Done after all keys are read, because a jump may name a later key and the count is not
        // known earlier.
        if (entry.g < -1 || entry.g >= static_cast<int32_t>(m_entries.size())) {
            entry.g = -1;
        }
    }
    prepareEntries();
    bindProperties(m_properties, getTarget(), m_bindings);
    return loaded;
}

void CKeyFrame::saveToXml(io::IXmlWriter* writer, const core::CStringW& elementName) const {
    if (writer == nullptr) {
        return;
    }
    core::CArray<core::CStringW> names;
    core::CArray<core::CStringW> values;
    if (getPeriod() != DEFAULT_ACTION_PERIOD) {
        addAttribute(names, values, u"Period", core::CStringW(static_cast<int32_t>(getPeriod())));
    }
    if (m_timeShift != 0) {
        addAttribute(names, values, u"TimeShift", core::CStringW(m_timeShift));
    }
    writeStartTag(writer, elementName, names, values);
    // Written ahead of the keys, because loading needs the set to read their values.
    if (m_properties != nullptr && m_properties->getCount() != 0) {
        m_properties->saveToXml(writer, false, core::CStringW(kPropertiesElement), true);
    }
    for (const CKeyFrameEntry& entry : m_entries) {
        if (entry.values.empty()) {
            continue;
        }
        names.clear();
        values.clear();
        addAttribute(names, values, u"t", core::CStringW(static_cast<int32_t>(entry.t)));
        if (entry.g != -1) {
            addAttribute(names, values, u"g", core::CStringW(entry.g));
        }
        if (entry.i != -1) {
            addAttribute(names, values, u"i", core::CStringW(entry.i));
        }
        for (uint32_t i = 0; i < entry.values.size(); ++i) {
            addAttribute(names, values, valueAttributeName(i).c_str(), entry.values[i].toStringW());
        }
        writer->writeElement(kKeyElement, true, names, values);
        writer->writeLineBreak();
    }
    writeEndTag(writer, elementName);
}

} // namespace scene
} // namespace tov
