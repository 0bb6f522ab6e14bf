#pragma once

// The class pattern every game scene and game node class repeats: a type id with its kind test,
// the registered wide name from both class-name operations, a clone of the class's own, and the
// creator the node factory registers it with. Each class has the constructor (creation
// parameters, parent, scene manager) of the engine's nodes.

#include "engine/core/CreationParams.h"
#include "engine/core/Strings.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeFactory.h"

// In the class's body: the type id and kind test (own id, then BaseClass's chain), clone,
// getClassName and getTypeName (both the registered name), getStaticClassName and create. Leaves
// the class in its public section.
#define TOV_GAME_CLASS(ThisClass, BaseClass, TypeId)                                                         \
    TOV_NODE_TYPE(ThisClass, BaseClass, TypeId)                                                              \
    using BaseClass::clone;                                                                                  \
    /* A copy under parent (see CBaseNode::clone for the references). */                                     \
    ::tov::scene::CBaseNode* clone(::tov::scene::CBaseNode* parent,                                          \
                                   ::tov::scene::CSceneManager* sceneManager) const override {               \
        return cloneAs(this, parent, sceneManager);                                                          \
    }                                                                                                        \
    const ::tov::core::CStringW& getClassName() const override {                                             \
        return getStaticClassName();                                                                         \
    }                                                                                                        \
    const ::tov::core::CStringW& getTypeName() const override {                                              \
        return getStaticClassName();                                                                         \
    }                                                                                                        \
    /* The name the class is registered under; static storage, built on first use. */                        \
    static const ::tov::core::CStringW& getStaticClassName();                                                \
    /* The node factory's creator: a new object (count 1) with no parent and no scene manager. */            \
    static ::tov::scene::CBaseNode* create(const ::tov::content::CCreationParams& params) {                  \
        return new ThisClass(params, nullptr, nullptr);                                                      \
    }

// In the class's source: the registered name, a wide literal.
#define TOV_GAME_CLASS_NAME(ThisClass, Name)                                                                 \
    const ::tov::core::CStringW& ThisClass::getStaticClassName() {                                           \
        static const ::tov::core::CStringW s_name(Name);                                                     \
        return s_name;                                                                                       \
    }

namespace game {

// Registers T's creator with factory under T's registered name.
template <class T> void registerGameClass(tov::scene::CNodeFactory* factory) {
    factory->registerClass(T::getStaticClassName(), &T::create);
}

} // namespace game
