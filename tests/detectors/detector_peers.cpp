#include "detector_peers.h"

#include "detectors/detector_commands.h"

namespace benchcal::testing {

DetectorPeers::DetectorPeers() {
    for (int kind : kKinds)
        for (int side : {0, 1}) {
            FakeModule& module = s.peer.Plug(AddressForSide(DetectorCommandSet(kind)->Address(), side), "DETECTOR");
            // Writes whose code is odd: PID proportional and the FPD's zone-2 parameters.
            for (int group : {0x20, 0x28, 0x30})
                module.PairWrite(group, 0x09, 0x08);
            module.PairWrite(0x18, 0x45, 0x44);
            module.PairWrite(0x18, 0x47, 0x46);
        }
    for (int group : {0x20, 0x28, 0x30})
        s.peer.TablePair(group, 0x17, 0x18);
    // Converter coefficients are kept by their index, the first data byte.
    s.peer.TablePair(0x38, 0x17, 0x18);
}

std::vector<std::string> DetectorPeers::FramesSince(std::size_t index) const {
    std::vector<std::string> frames;
    for (std::size_t i = index; i < s.link.Sent().size(); ++i) {
        const std::string& wire = s.link.Sent()[i];
        frames.push_back(wire.substr(1, wire.size() - 2));
    }
    return frames;
}

}  // namespace benchcal::testing
