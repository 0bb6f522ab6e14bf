#pragma once

#include "engine/gui/Emitter.h"

#include <functional>
#include <string>

namespace tov {

namespace io {
class IXmlWriter;
} // namespace io

namespace test {

// Gives every setting of emitter a value off its default (the shape ranges of its kind included)
// and names it name.
void setEverySetting(scene::CShapedEmitter* emitter, const char* name);

// The keys serialize writes, one "name=value" line each in their order, for comparisons.
std::string settingsText(const scene::CBaseEmitter* emitter);

// A file of what the XML writer gives for write, after the XML header (UTF-16 after its
// byte-order mark, which the reader needs to tell the encoding).
std::string writtenXml(const std::function<void(io::IXmlWriter* writer)>& write);

// A collection file as the engine writes it: the point emitter "A" and the rectangle emitter "B",
// every setting off its default.
std::string writtenParticleCollection();
// An emitter file as the engine writes it: one emitter of that kind named "Spark", every setting
// off its default.
std::string writtenEmitterFile(bool rectangle);

} // namespace test
} // namespace tov
