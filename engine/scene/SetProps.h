#pragma once

#include "engine/scene/BaseAction.h"

namespace tov {
namespace scene {

// Sets properties of its target at once ("SetProps", type id 2): the values of a property set,
// keyed by exact name to the target's property list. Its task runs once and never reports a
// completion, so a state that runs it ends only when stopped.
class CSetProps : public CBaseAction {
    TOV_TYPE_ID(CBaseAction, 2)

    // An empty set (of no content manager); period 1 ms.
    CSetProps();

    // "SetProps". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // Stores the target and binds the set's names to its properties.
    void setTarget(CBaseNode* target) override;
    // With withValues, gives each bound property of the target the set's value, in set order; the
    // time plays no part.
    void apply(float time, bool withValues) override;
    // 0: the action takes no time.
    float getPosition() const override { return 0.0f; }
    int32_t getDuration() const override { return 0; }
    // The set's values directly inside the element (no "Properties" wrapper), into a new set of
    // contentManager.
    bool loadFromXml(io::IXmlReader* reader, content::CContentManager* contentManager,
                     const core::CStringW& elementName) override;
    // The set's values inside the element, when there are any.
    void saveToXml(io::IXmlWriter* writer, const core::CStringW& elementName) const override;
    // The same name and a copy of the set.
    CBaseAction* clone() const override;

    // The values set (borrowed; never null).
    CProperties* getProperties() const { return m_properties; }
    // Makes properties (a reference is taken; null is ignored) the set, bound to the target again.
    void setProperties(CProperties* properties);

protected:
    CSetProps(const CSetProps& other);
    ~CSetProps() override;

private:
    core::CArray<int32_t> m_bindings;
    // One reference.
    CProperties* m_properties;
};

} // namespace scene
} // namespace tov
