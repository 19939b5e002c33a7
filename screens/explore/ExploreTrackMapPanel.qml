import QtQuick
import Wanderloom.Explore
import Wanderloom.TrackLogs

// Over the map while the Explore area shows a selected track with profile data: the track
// profile panel the Track Logs area uses, over the Explore track.
TrackLogDetailPanel {
    required property ExploreAreaController controller

    objectName: "exploreTrackDetailPanel"
    panel: controller.trackPanel
}
