#pragma once

#include "engine/scene/BaseNode.h"

#include <cstdint>

namespace tov {

namespace audio {
class CSoundCue;
} // namespace audio

namespace scene {

// A node that plays a sound cue ("SoundNode", type id 19): while "Play" is set it starts the cue
// named by "SoundCueName" through the device's sound manager, and stops it over "FadeOutTime"
// when "Play" is cleared, when the name changes or when the node goes. It draws nothing; it acts
// only while it is visible and in a scene manager, and looks at its play state each time its tree
// gathers render entries, so a cue named in a scene file starts with the scene's first frame.
class CSoundNode : public CBaseNode {
    TOV_NODE_TYPE(CSoundNode, CBaseNode, 19)

    // As the base node's constructor: no cue name, not playing, no fade-out.
    CSoundNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The base node's list, then "SoundCueName", "Play" and "FadeOutTime".
    const PropertyList& getPropertyList() const override;
    // The same list without an object.
    static const PropertyList& getStaticPropertyList();
    using CBaseNode::clone;
    // A new sound node filled by copyFrom and onPostLoad; references as the base node's clone.
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "SoundNode". Static storage.
    const core::CStringW& getClassName() const override;
    // The same text. Static storage.
    const core::CStringW& getTypeName() const override;
    // While visible: refreshes a dirty absolute transform and colour, applies the play state and
    // passes the call to the children. Adds no entry of its own; nothing at all while invisible.
    void collectRenderEntries(CRenderList& list) override;
    // The base node's copy; from a sound node also the cue name and fade-out time, then its play
    // flag through setPlay. The cue the source holds is not copied.
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;

    // The base node's keys, then "SoundCueName" when a name is set, "FadeOutTime" when not 0 and
    // "Play" always.
    void serialize(CProperties* properties) const override;
    // The base node's keys, then each present of "Play", "SoundCueName" and "FadeOutTime", in this
    // order; values of another kind read as false, the empty name and 0.
    void deserialize(CProperties* properties) override;

    // The cue to play; the empty name for none.
    core::CName getSoundCueName() const { return m_cueName; }
    // A new name stops the held cue over the fade-out time and lets go of it, then applies the
    // play state; the current name changes nothing.
    void setSoundCueName(core::CName name);
    // Whether the node wants its cue to play ("Play").
    bool isPlay() const { return m_play; }
    // Stores the flag and applies the play state. A visible node that holds a cue also stops it
    // (play false) or, when it is not playing (finished, stopped or paused), starts it anew
    // (play true); a paused one is stopped at once first.
    void setPlay(bool play);
    // Ms over which a stopped cue fades out; never below 0.
    int32_t getFadeOutTime() const { return m_fadeOutTime; }
    // A negative time is stored as 0.
    void setFadeOutTime(int32_t ms);
    // The instance the node started, borrowed; null when it holds none.
    audio::CSoundCue* getHeldCue() const { return m_heldCue; }

protected:
    // Stops the held cue over the fade-out time and releases it.
    ~CSoundNode() override;

private:
    // Nothing unless visible and in a scene manager. Play clear stops the held cue (and keeps it,
    // so "Play" can start it again); play set with a name and no held cue starts the cue and holds
    // the instance.
    void applyPlayState();
    // Stops the held cue over the fade-out time, releases it and forgets it.
    void dropHeldCue();

    core::CName m_cueName;
    // One reference; null when none.
    audio::CSoundCue* m_heldCue = nullptr;
    bool m_play = false;
    int32_t m_fadeOutTime = 0;
};

} // namespace scene
} // namespace tov
