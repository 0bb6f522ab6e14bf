#pragma once

// The sample data's Ogg Vorbis encoder makes the Ogg fixtures of the sound tests.
#include "tools/datagen/OggEncoder.h"

namespace tov {
namespace test {

using datagen::encodeOggVorbis;

} // namespace test
} // namespace tov
