#pragma once

#include "engine/scene/BaseAction.h"

namespace tov {
namespace scene {

// One key of a key-frame animation.
struct CKeyFrameEntry {
    // One value per entry of the animation's property set, in set order; empty for a key read
    // before the set.
    core::CArray<CPropertyDataPtr> values;
    // The length in ms of the segment that ends at this key (the first key's counts only in the
    // position, the duration and the random start).
    uint32_t t = 0;
    // The key to go on from once this key is reached; -1 for the next one.
    int32_t g = -1;
    // How the segment that ends here moves: -1 holds the values until the key is reached, 0 is
    // linear, 1 to 30 the easing curve of that index.
    int32_t i = -1;
};

// Animates properties of its target through timed keys with easing ("KeyFrame", type id 1): the
// values of a property set, keyed by name to the target's property list, move from key to key;
// jumps between keys make it loop. Reports its completion when it reaches its last key, or once at
// its first wrap when it loops.
class CKeyFrame : public CBaseAction {
    TOV_TYPE_ID(CBaseAction, 1)

    // No keys, no property set, period 20 ms, no time shift.
    CKeyFrame();

    // "KeyFrame". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // Stores the target and, with a property set, binds the set's names to the target's
    // properties; the animation goes back to its first key.
    void setTarget(CBaseNode* target) override;
    // Positions the animation at time (0: at the time shift, and for a negative shift at a random
    // point within its length) and, with withValues, gives the target the values there.
    void apply(float time, bool withValues) override;
    // The lengths of the keys up to the current one plus the time since it, in ms.
    float getPosition() const override;
    // The sum of the keys' lengths, in ms.
    int32_t getDuration() const override;
    // With jumpToEnd, the last key's values first, unless the animation is at its last key.
    bool stop(bool jumpToEnd, bool notify) override;
    // The "Period" and "TimeShift" attributes, a "Properties" set and one "KeyFrame" element per
    // key ("t", "g", "i", "Value0" ...); other elements are passed over.
    bool loadFromXml(io::IXmlReader* reader, content::CContentManager* contentManager,
                     const core::CStringW& elementName) override;
    // "Period", "TimeShift", "g" and "i" only when they differ from their defaults; the set only
    // when it has entries; only the keys that have values.
    void saveToXml(io::IXmlWriter* writer, const core::CStringW& elementName) const override;
    // The same name, period and time shift, a copy of the set, and keys sharing this one's values.
    CBaseAction* clone() const override;
    // Advances the animation by elapsed ms, gives the target the values reached and reports the
    // completion at the last key (leaving the task manager) or at the first wrap. Stays scheduled
    // without a target or while elapsed is 0.
    bool run(uint32_t elapsed) override;

    // The keys, in order; the game changes their values in place.
    core::CArray<CKeyFrameEntry>& getEntries() { return m_entries; }
    const core::CArray<CKeyFrameEntry>& getEntries() const { return m_entries; }
    // The animated properties (borrowed; null when none).
    CProperties* getProperties() const { return m_properties; }
    // Makes properties (a reference is taken; may be null) the animated set: each key's values are
    // rearranged by name into the new order (a name the set lacks loses its values, a new name
    // takes the set's value), then the set is bound to the target again.
    void setProperties(CProperties* properties);
    // Appends a key.
    void addEntry(const CKeyFrameEntry& entry);
    // Removes the key at index; nothing past the end.
    void removeEntry(uint32_t index);
    // Removes every key and drops the property set.
    void clearEntries();
    // The start offset in ms; a negative one starts at a random point.
    int32_t getTimeShift() const { return m_timeShift; }
    void setTimeShift(int32_t timeShift) { m_timeShift = timeShift; }
    // The current key and the time since it, in ms.
    uint32_t getIndex() const { return m_index; }
    float getTime() const { return m_time; }

protected:
    CKeyFrame(const CKeyFrame& other);
    // Stopped with notify first.
    ~CKeyFrame() override;

private:
    // Moves past every key whose segment the time covers, following jumps; true when a jump went
    // backwards. Ends at a key when jumps circle without using time.
    bool advance();
    // Gives the target key's values (each a copy kept in the set).
    void applyKey(uint32_t key);
    // Gives the target the values ms into the segment after key.
    void interpolateSegment(uint32_t key, uint32_t ms);
    // Prepares each key's values for the move toward the next key's.
    void prepareEntries();
    // The jump of key, -1 when it leads to no key.
    int32_t jumpOf(uint32_t key) const;

    core::CArray<int32_t> m_bindings;
    core::CArray<CKeyFrameEntry> m_entries;
    uint32_t m_index = 0;
    float m_time = 0.0f;
    // One reference; null when none.
    CProperties* m_properties = nullptr;
    int32_t m_timeShift = 0;
    // Scratch of advance: the time left when a backward jump landed on each key.
    core::CArray<double> m_landings;
};

} // namespace scene
} // namespace tov
