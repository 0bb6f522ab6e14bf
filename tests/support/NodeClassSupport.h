#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tov {
namespace test {

// Checks what every node class repeats: its type id (of the object and of the class), its kind
// test (its own id and a base's, not an unrelated id), its class and type names, and the
// type-tested cast to T (the node itself; null for a plain node and for null).
template <class T>
void expectNodeClass(T* node, int32_t typeId, int32_t baseTypeId, int32_t unrelatedTypeId,
                     const char16_t* className) {
    SCOPED_TRACE(utf8(className));
    EXPECT_EQ(node->getTypeId(), typeId);
    EXPECT_EQ(T::getStaticTypeId(), typeId);
    EXPECT_TRUE(node->isKindOf(typeId));
    EXPECT_TRUE(node->isKindOf(baseTypeId));
    EXPECT_FALSE(node->isKindOf(unrelatedTypeId));
    EXPECT_EQ(units(node->getClassName()), className);
    EXPECT_EQ(units(node->getTypeName()), className);
    scene::CBaseNode* asNode = node;
    EXPECT_EQ(castTo<T>(asNode), node);
    core::CRefHolder<scene::CBaseNode> plain(
        new scene::CBaseNode(content::CCreationParams(), nullptr, nullptr));
    EXPECT_EQ(castTo<T>(plain.get()), nullptr);
    EXPECT_EQ(castTo<T>(static_cast<scene::CBaseNode*>(nullptr)), nullptr);
}

} // namespace test
} // namespace tov
