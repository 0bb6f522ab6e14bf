#pragma once

#include "engine/io/ContentObject.h"

#include <cstdint>

namespace tov {
namespace audio {

// What getState reports.
enum ESoundState : int32_t {
    SOUND_STOPPED = 0,
    SOUND_PAUSED = 1,
    SOUND_PLAYING = 2,
};

// A playable sound made by an audio driver: a content object of type 'isnd'. Reference counted;
// sounds are driven from the main thread.
class ISound : public content::IContentObject {
public:
    // Stores the creation parameters (owner and content name) and the class's content flags.
    ISound(const content::CCreationParams& params, uint32_t contentFlags)
        : IContentObject(params, contentFlags) {}

    // A sound of the same content, stopped, with the same volume and looping; count 1 for the
    // caller. The base cannot clone and gives null.
    ISound* clone() const override { return nullptr; }
    // 'isnd'.
    uint32_t getContentType() const override { return getStaticContentType(); }
    static constexpr uint32_t getStaticContentType() { return content::makeContentType("isnd"); }

    // An ESoundState value.
    virtual int32_t getState() = 0;
    // Starts from the beginning; false when the driver has no voice for it.
    virtual bool play() = 0;
    // Stops; a later play starts from the beginning.
    virtual void stop() = 0;
    // Pauses or resumes.
    virtual void setPaused(bool paused) = 0;
    virtual float getVolume() const = 0;
    // Gain, 0 to 1.
    virtual void setVolume(float volume) = 0;
    virtual bool isLooping() const = 0;
    virtual void setLooping(bool looping) = 0;

protected:
    ~ISound() override = default;
};

} // namespace audio
} // namespace tov
