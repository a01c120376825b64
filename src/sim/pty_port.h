#pragma once
// A bench instrument on a pseudo-terminal: the program opens the slave side
// like any serial port; the master side is wired to the simulated
// instrument. Optionally a fixed link name points at the slave device.
#include "sim/bench_instruments.h"

#include <QObject>

#include <string>

class QSocketNotifier;

namespace benchcal::sim {

class PtyPort : public QObject {
    Q_OBJECT
public:
    PtyPort(SerialInstrument& instrument, QObject* parent = nullptr);
    ~PtyPort() override;

    // False with the reason when no pseudo-terminal could be made.
    bool Open(std::string& error);
    // Points linkPath at the slave device; an existing symbolic link there is
    // replaced, anything else is left alone and reported.
    bool MakeLink(const std::string& linkPath, std::string& error);
    const std::string& Device() const { return device_; }
    const std::string& Link() const { return link_; }
    // Passes on what the instrument has produced by now.
    void Pump();

private:
    void OnReadable();

    SerialInstrument& instrument_;
    int master_ = -1;
    int slaveKeeper_ = -1;
    std::string device_;
    std::string link_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace benchcal::sim
