#pragma once

#include "engine/core/EventHandler.h"
#include "engine/core/Map.h"
#include "engine/core/Strings.h"

namespace tov {

namespace content {
class CCreationParams;
} // namespace content

namespace scene {

class CBaseEmitter;

// Makes a new emitter carrying the creation parameters, with one reference for the caller.
using EmitterCreator = CBaseEmitter* (*)(const content::CCreationParams& params);

// Creates particle emitters by their wide class names. Reference counted; it handles no events.
// The engine services own the process's one factory.
class CEmitterFactory : public IEventHandler {
public:
    // Registers "PointEmitter" and "RectangleEmitter".
    CEmitterFactory();

    // Registers creator under the exact name; a name already registered keeps its first
    // creator, and a null creator is ignored.
    void registerClass(const core::CStringW& name, EmitterCreator creator);
    // Forgets the name; nothing when it is not registered.
    void unregisterClass(const core::CStringW& name);
    // A new emitter of the class registered under exactly name, carrying params, with one
    // reference for the caller; null for a name that is not registered.
    CBaseEmitter* createEmitter(const core::CStringW& name, const content::CCreationParams& params);

protected:
    ~CEmitterFactory() override = default;

private:
    core::CMap<core::CStringW, EmitterCreator> m_creators;
};

} // namespace scene
} // namespace tov
