/*
 * Routes driver events to four handlers that do nothing by default, so a processor overrides just
 * those for the drivers it uses.
 */
#include "engine/io/ContentProcessor.h"

#include "engine/platform/DeviceEvents.h"

namespace tov {
namespace content {

TOV_BEGIN_EVENT_HANDLER_MAP(IContentProcessor, IEventHandler)
TOV_EVENT_HANDLER(CEventVideoDriverReleased, onVideoDriverReleased)
TOV_EVENT_HANDLER(CEventVideoDriverCreated, onVideoDriverCreated)
TOV_EVENT_HANDLER(CEventAudioDriverReleased, onAudioDriverReleased)
TOV_EVENT_HANDLER(CEventAudioDriverCreated, onAudioDriverCreated)
TOV_END_EVENT_HANDLER_MAP()

bool IContentProcessor::onVideoDriverReleased(CEventVideoDriverReleased*) {
    // False leaves the event open to further handling, as the managers' own handlers for the video
    // driver events do.
    return false;
}

bool IContentProcessor::onVideoDriverCreated(CEventVideoDriverCreated*) {
    return false;
}

bool IContentProcessor::onAudioDriverReleased(CEventAudioDriverReleased*) {
    return false;
}

bool IContentProcessor::onAudioDriverCreated(CEventAudioDriverCreated*) {
    return false;
}

} // namespace content
} // namespace tov
