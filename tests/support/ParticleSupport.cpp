/*
 * Makes particle emitters with known settings and turns them into text or XML bytes for tests to
 * compare or read back. setEverySetting() is the common source of values, so the collection and
 * the single emitter files carry the same settings apart from name and shape. Both pass a save
 * callback to writtenXml(), which owns the file and the writer.
 */
#include "tests/support/ParticleSupport.h"

#include "engine/core/Properties.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/gui/ParticleCollection.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlWriter.h"
#include "tests/support/XmlSupport.h"

namespace tov {
namespace test {

void setEverySetting(scene::CShapedEmitter* emitter, const char* name) {
    emitter->setName(core::CString(name));
    // The two ends of each range differ, and no two ranges are alike, so swapped ends or mixed-up
    // settings show in a comparison. The fractions used, such as 0.125 and 1500.5, are exact in a
    // float.
    emitter->setPPSRange(core::CVector2d(20.0f, 40.0f));
    emitter->setLifeTimeRange(core::CVector2d(500.0f, 1500.5f));
    // The keys differ in their top three bytes, so a changed order or a lost top byte shows.
    core::CArray<video::CColor> keys;
    keys.push_back(video::CColor(0xFFFF0000u));
    keys.push_back(video::CColor(0x8000FF00u));
    emitter->setColorKeys(keys);
    // Only the shape ranges depend on the emitter's kind; an emitter of neither kind gets just the
    // shared settings.
    if (auto* point = dynamic_cast<scene::CPointEmitter*>(emitter)) {
        point->setRadiusRange(core::CVector2d(2.0f, 8.0f));
    }
    if (auto* rectangle = dynamic_cast<scene::CRectangleEmitter*>(emitter)) {
        rectangle->setXRange(core::CVector2d(10.0f, 20.0f));
        rectangle->setYRange(core::CVector2d(5.0f, 15.0f));
    }
    emitter->setVelocityXRange(core::CVector2d(-30.0f, 30.0f));
    emitter->setVelocityYRange(core::CVector2d(-60.0f, -40.0f));
    emitter->setVelocityRotationAngleRange(core::CVector2d(-15.0f, 15.0f));
    emitter->setAccelXRange(core::CVector2d(1.0f, 2.0f));
    emitter->setAccelYRange(core::CVector2d(98.0f, 99.0f));
    emitter->setAngleRange(core::CVector2d(0.0f, 359.0f));
    emitter->setAngVelocityRange(core::CVector2d(-90.0f, 90.0f));
    emitter->setColorStart(video::CColor(0xFFFFFF00u));
    emitter->setColorEnd(video::CColor(0x00FF0000u));
    emitter->setColorVariation(0.25f);
    emitter->setScaleRange(core::CVector2d(0.5f, 2.0f));
    emitter->setScaleVariation(0.125f);
    emitter->setStartScaleTimeRange(core::CVector2d(100.0f, 200.0f));
}

std::string settingsText(const scene::CBaseEmitter* emitter) {
    core::CRefHolder<CProperties> set(new CProperties(nullptr));
    // The emitter fills a fresh property set, so the text holds nothing but its own keys, and
    // equal texts mean equal names, values and order.
    emitter->serialize(set.get());
    std::string text;
    for (uint32_t i = 0; i < set->getCount(); ++i) {
        text += std::string(set->getNameAt(i).c_str()) + "=" + set->getValueAt(i).toString().c_str() + "\n";
    }
    return text;
}

std::string writtenXml(const std::function<void(io::IXmlWriter* writer)>& write) {
    core::CRefHolder<io::CVirtualFile> file(new io::CVirtualFile(u"written.xml", 1024));
    {
        // The block drops the writer's reference before the file's bytes are read, so whatever the
        // writer does on release comes first.
        core::CRefHolder<io::CXmlWriter> writer(new io::CXmlWriter(file.get()));
        writer->writeXmlHeader();
        write(writer.get());
    }
    return fileBytes(file.get());
}

std::string writtenParticleCollection() {
    core::CRefHolder<scene::CParticleCollection> collection(
        new scene::CParticleCollection(content::CCreationParams()));
    core::CRefHolder<scene::CPointEmitter> a(new scene::CPointEmitter(content::CCreationParams()));
    core::CRefHolder<scene::CRectangleEmitter> b(new scene::CRectangleEmitter(content::CCreationParams()));
    setEverySetting(a.get(), "A");
    setEverySetting(b.get(), "B");
    collection->addEmitter(a.get());
    collection->addEmitter(b.get());
    // The callback runs inside writtenXml(), so capturing the local holders by reference is
    // enough.
    return writtenXml([&](io::IXmlWriter* writer) { collection->saveToXml(writer); });
}

std::string writtenEmitterFile(bool rectangle) {
    core::CRefHolder<scene::CShapedEmitter> emitter(
        rectangle
            ? static_cast<scene::CShapedEmitter*>(new scene::CRectangleEmitter(content::CCreationParams()))
            : new scene::CPointEmitter(content::CCreationParams()));
    setEverySetting(emitter.get(), "Spark");
    return writtenXml([&](io::IXmlWriter* writer) { emitter->saveToXml(writer); });
}

} // namespace test
} // namespace tov
