#pragma once

#include "engine/scene/BaseAction.h"

namespace tov {
namespace scene {

// Sets states on its target or on named nodes below it ("SetStates", type id 3). Its task runs once
// and never reports a completion, so a state that runs it ends only when stopped.
class CSetStates : public CBaseAction {
    TOV_TYPE_ID(CBaseAction, 3)

    // One state to set: on the target's children through its setState when no names are given,
    // else applied on each named node of the target's subtree.
    struct SEntry {
        core::CName state;
        core::CArray<core::CName> children;
    };

    // No entries; period 1 ms.
    CSetStates();

    // "SetStates". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // With withValues, sets each entry's state; the time plays no part.
    void apply(float time, bool withValues) override;
    // 0: the action takes no time.
    float getPosition() const override { return 0.0f; }
    int32_t getDuration() const override { return 0; }
    // "State" elements with "Name" (an entry without one is left out) and "Children" (names
    // separated by ";", trimmed, empty ones dropped); other elements are passed over.
    bool loadFromXml(io::IXmlReader* reader, content::CContentManager* contentManager,
                     const core::CStringW& elementName) override;
    // One empty "State" element per entry with a state.
    void saveToXml(io::IXmlWriter* writer, const core::CStringW& elementName) const override;
    // The same name and entries.
    CBaseAction* clone() const override;

    core::CArray<SEntry>& getEntries() { return m_entries; }
    const core::CArray<SEntry>& getEntries() const { return m_entries; }

protected:
    CSetStates(const CSetStates& other);
    ~CSetStates() override = default;

private:
    core::CArray<SEntry> m_entries;
};

} // namespace scene
} // namespace tov
