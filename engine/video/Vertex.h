#pragma once

#include "engine/core/Color.h"
#include "engine/core/MathTypes.h"

#include <cstdint>

namespace tov {
namespace video {

// The vertex records of the driver's vertex types (EVertexType). Every back-end reads these
// layouts as they are: 32-bit floats, colours as 32-bit ARGB words.

// Type 0, the 2D vertex of the quad batcher, sprites, texts and particles: 24 bytes.
struct S2DVertex {
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
    CColor color;
    float u = 0.0f;
    float v = 0.0f;
};

// Type 1: position, colour and two pairs of texture coordinates, 32 bytes.
struct S2DVertexTwoCoords {
    core::CVector3d position;
    CColor color;
    float u = 0.0f;
    float v = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
};

// Type 2: position, normal, colour, texture coordinates, 36 bytes.
struct SStandardVertex {
    core::CVector3d position;
    core::CVector3d normal;
    CColor color;
    float u = 0.0f;
    float v = 0.0f;
};

// Type 3: the standard vertex and a second pair of texture coordinates, 44 bytes.
struct STwoCoordsVertex {
    core::CVector3d position;
    core::CVector3d normal;
    CColor color;
    float u = 0.0f;
    float v = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
};

// Type 4: the standard vertex, a tangent and a binormal, 60 bytes.
struct STangentVertex {
    core::CVector3d position;
    core::CVector3d normal;
    CColor color;
    float u = 0.0f;
    float v = 0.0f;
    core::CVector3d tangent;
    core::CVector3d binormal;
};

static_assert(sizeof(S2DVertex) == 24, "the 2D vertex is 24 bytes");
static_assert(sizeof(S2DVertexTwoCoords) == 32, "vertex type 1 is 32 bytes");
static_assert(sizeof(SStandardVertex) == 36, "vertex type 2 is 36 bytes");
static_assert(sizeof(STwoCoordsVertex) == 44, "vertex type 3 is 44 bytes");
static_assert(sizeof(STangentVertex) == 60, "vertex type 4 is 60 bytes");

// The record size of a vertex type; any value other than 1 to 4 is the 2D vertex.
uint32_t getVertexSize(uint32_t vertexType);

} // namespace video
} // namespace tov
