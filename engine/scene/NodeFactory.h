#pragma once

#include "engine/core/CreationParams.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Map.h"
#include "engine/core/Strings.h"

namespace tov {
namespace scene {

class CBaseAction;
class CBaseNode;

// Makes a new node of one class carrying params, with no parent and no scene manager; count 1
// for the caller.
using NodeCreator = CBaseNode* (*)(const content::CCreationParams& params);
// Makes a new node action of one class; count 1 for the caller.
using ActionCreator = CBaseAction* (*)();

// Creates scene nodes and node actions by their wide class names. Reference counted; it handles no
// events. The engine services own the process's one factory.
class CNodeFactory : public IEventHandler {
public:
    // Registers the engine's node classes, in the order of the class table, then the node actions.
    CNodeFactory();

    // Registers creator under the exact class name; a name already registered keeps its first
    // creator, and a null creator is ignored.
    void registerClass(const core::CStringW& className, NodeCreator creator);
    // The same for the actions that animators name.
    void registerAction(const core::CStringW& name, ActionCreator creator);
    // A new node (count 1, the caller's) of the class registered under exactly className (names
    // are case-sensitive), carrying params; null for any other name.
    CBaseNode* createNode(const core::CStringW& className, const content::CCreationParams& params);
    // A new action (count 1, the caller's) of the class registered under exactly name; null for
    // any other name. params are accepted for the caller's sake; actions are made without them.
    CBaseAction* createAction(const core::CStringW& name, const content::CCreationParams& params);

protected:
    ~CNodeFactory() override = default;

private:
    core::CMap<core::CStringW, NodeCreator> m_classes;
    core::CMap<core::CStringW, ActionCreator> m_actions;
};

} // namespace scene
} // namespace tov
