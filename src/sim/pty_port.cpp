#include "sim/pty_port.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace benchcal::sim {

PtyPort::PtyPort(SerialInstrument& instrument, QObject* parent) : QObject(parent), instrument_(instrument) {}

PtyPort::~PtyPort() {
    if (!link_.empty())
        ::unlink(link_.c_str());
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
    if (master_ >= 0)
        ::close(master_);
}

bool PtyPort::Open(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    device_ = ::ptsname(master_);
    // Held open so that the line stays up between the program's opens, and
    // raw so that carriage returns pass unchanged until the program sets
    // its own mode.
    slaveKeeper_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
    if (slaveKeeper_ >= 0) {
        termios mode{};
        if (::tcgetattr(slaveKeeper_, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(slaveKeeper_, TCSANOW, &mode);
        }
    }
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PtyPort::OnReadable);
    return true;
}

bool PtyPort::MakeLink(const std::string& linkPath, std::string& error) {
    struct stat info {};
    if (::lstat(linkPath.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            error = linkPath + " exists and is not a symbolic link; left alone";
            return false;
        }
        ::unlink(linkPath.c_str());
    }
    if (::symlink(device_.c_str(), linkPath.c_str()) != 0) {
        error = "cannot make the link " + linkPath + ": " + std::strerror(errno);
        return false;
    }
    link_ = linkPath;
    return true;
}

void PtyPort::OnReadable() {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            instrument_.Receive(std::string_view(buffer, static_cast<std::size_t>(n)));
            continue;
        }
        break;  // nothing more, or the line is down for now
    }
    Pump();
}

void PtyPort::Pump() {
    const std::string text = instrument_.TakeOutput();
    if (text.empty() || master_ < 0)
        return;
    // Nobody reading: a full line drops the rest, as a real meter's stream.
    [[maybe_unused]] const ssize_t written = ::write(master_, text.data(), text.size());
}

}  // namespace benchcal::sim
