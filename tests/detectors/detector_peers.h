#pragma once
// Detector modules of every kind in both positions, in process: each holds
// what it is written for the paired read, keeps calibration-table blocks
// and converter coefficients by their number, and answers its name.
#include <string>
#include <vector>

#include "fake_peer.h"

namespace benchcal::testing {

struct DetectorPeers {
    static constexpr int kKinds[] = {1, 2, 3, 4, 5, 7, 8};

    DetectorPeers();

    // The frames sent from the index-th on, as the digits between 0x02 and 0x0D.
    std::vector<std::string> FramesSince(std::size_t index) const;

    PeerSession s;
};

}  // namespace benchcal::testing
