/*
 * Keeps at most one sound cue instance per node in step with the node's play flag, cue name and
 * visibility. The setters and the render walk both lead to applyPlayState, which starts a cue
 * through the device's sound manager or stops the held one. The node owns one reference to the
 * instance it started, besides the one the manager's playing list holds. A held instance also
 * blocks further starts, even after it has finished, so a cue sounds once until setPlay starts it
 * anew or a new name drops it.
 */
#include "engine/audio/SoundNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Properties.h"
#include "engine/platform/Device.h"

#include <algorithm>

namespace tov {
namespace scene {

namespace {

// Returns true only so that the call can initialise a static flag, which makes the list fill
// exactly once.
bool buildSoundNodeList(PropertyList& list) {
    appendPropertyList(list, CBaseNode::getStaticPropertyList());
    list.push_back(
        makePropertyDescriptor<CSoundNode, &CSoundNode::getSoundCueName, &CSoundNode::setSoundCueName>(
            "SoundCueName"));
    list.push_back(makePropertyDescriptor<CSoundNode, &CSoundNode::isPlay, &CSoundNode::setPlay>("Play"));
    list.push_back(
        makePropertyDescriptor<CSoundNode, &CSoundNode::getFadeOutTime, &CSoundNode::setFadeOutTime>(
            "FadeOutTime"));
    return true;
}

// The device's sound manager; null while there is no device. Looked up, never made: a node
// outside a running device plays nothing.
audio::CSoundManager* findSoundManager() {
    CDevice* device = findDevice();
    return device != nullptr ? device->getSoundManager() : nullptr;
}

} // namespace

CSoundNode::CSoundNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager) {}

CSoundNode::~CSoundNode() {
    dropHeldCue();
}

const PropertyList& CSoundNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CSoundNode::getStaticPropertyList() {
    static PropertyList s_list;
    static const bool s_built = buildSoundNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CSoundNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CSoundNode::getClassName() const {
    static const core::CStringW s_name(u"SoundNode");
    return s_name;
}

const core::CStringW& CSoundNode::getTypeName() const {
    return getClassName();
}

void CSoundNode::collectRenderEntries(CRenderList& list) {
    if (!isVisible()) {
        return;
    }
    if (m_transformDirty) {
        updateWorldTransform();
    }
    if (m_colorDirty) {
        updateWorldColor();
    }
    // Applied in each walk, so a start that was not possible earlier, for want of a device or
    // because the manager returned null, is tried again with the next frame.
    applyPlayState();
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        getChild(i)->collectRenderEntries(list);
    }
}

void CSoundNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CBaseNode::copyFrom(source, sceneManager);
    const CSoundNode* sound = castTo<const CSoundNode>(source);
    if (sound == nullptr || sound == this) {
        return;
    }
    m_cueName = sound->m_cueName;
    // The fade-out time goes in before the flag, because setPlay with a clear flag stops a held
    // cue over that time.
    setFadeOutTime(sound->m_fadeOutTime);
    setPlay(sound->m_play);
}

void CSoundNode::serialize(CProperties* properties) const {
    CBaseNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (!m_cueName.empty()) {
        properties->setString("SoundCueName", m_cueName.getString());
    }
    if (m_fadeOutTime != 0) {
        properties->setInt("FadeOutTime", m_fadeOutTime);
    }
    properties->setBool("Play", m_play);
}

void CSoundNode::deserialize(CProperties* properties) {
    CBaseNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    // "Play" before the name: the cue starts as the name arrives, or at the next frame.
    if (properties->hasProperty("Play")) {
        setPlay(getPropertyBool(properties->get("Play")));
    }
    if (properties->hasProperty("SoundCueName")) {
        setSoundCueName(getPropertyName(properties->get("SoundCueName")));
    }
    if (properties->hasProperty("FadeOutTime")) {
        setFadeOutTime(getPropertyInt(properties->get("FadeOutTime")));
    }
}

void CSoundNode::setSoundCueName(core::CName name) {
    if (name == m_cueName) {
        return;
    }
    // The old instance must go before applyPlayState runs, which starts nothing while a cue is
    // held. It is dropped even when the node is invisible; the new cue then waits until the node
    // is seen.
    dropHeldCue();
    m_cueName = name;
    applyPlayState();
}

void CSoundNode::setPlay(bool play) {
    m_play = play;
    applyPlayState();
    // An invisible node only records the flag; the next walk that finds it visible acts on it.
    if (!isVisible() || m_heldCue == nullptr) {
        return;
    }
    if (!play) {
        m_heldCue->stop(m_fadeOutTime);
        return;
    }
    const int32_t state = m_heldCue->getState();
    if (state == audio::CUE_PLAYING) {
        return;
    }
    if (state == audio::CUE_PAUSED) {
        // Left paused it would stay in the playing list for good, count towards its group's
        // maximum and sound again when the group resumes; stopped, the next update removes it.
        m_heldCue->stop(0);
    }
    // A copy of the held instance: the same name, group and sounds.
    audio::CSoundCue* fresh = IReferenceCounted::addRefIfNotNull(m_heldCue->play(0));
    // The new instance has its own reference by now, so the old one can be let go. When play gave
    // null the node holds nothing, and applyPlayState asks the manager again by name.
    replaceReference(m_heldCue, fresh);
}

void CSoundNode::setFadeOutTime(int32_t ms) {
    m_fadeOutTime = std::max(ms, 0);
}

void CSoundNode::applyPlayState() {
    if (getSceneManager() == nullptr || !isVisible()) {
        return;
    }
    if (!m_play) {
        if (m_heldCue != nullptr) {
            m_heldCue->stop(m_fadeOutTime);
        }
        return;
    }
    if (m_cueName.empty() || m_heldCue != nullptr) {
        return;
    }
    if (audio::CSoundManager* manager = findSoundManager()) {
        m_heldCue = IReferenceCounted::addRefIfNotNull(manager->play(m_cueName, false, 0));
    }
}

// Stopping comes before releasing, while the pointer is still held. The playing list has its own
// reference, so the instance can fade out after the node has let go or is destroyed.
void CSoundNode::dropHeldCue() {
    if (m_heldCue != nullptr) {
        m_heldCue->stop(m_fadeOutTime);
        releaseAndClear(m_heldCue);
    }
}

} // namespace scene
} // namespace tov
