#pragma once
// A virtual bench on the virtual clock with the in-process link, and the
// frame arithmetic written out again here, so that the tests check the
// bench against the format rather than against its own code.
#include "core/clock.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace benchcal::sim::testing {

inline std::vector<int> HexBytes(const std::string& digits) {
    std::vector<int> bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

inline std::string TwoDigits(int byte) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02X", byte & 0xFF);
    return buffer;
}

// "~23~20~02~10~01~ck" as it travels: 0x02, the digits with a fresh
// checksum, 0x0D.
inline std::string Wire(const std::string& templ) {
    std::string digits;
    for (char c : templ)
        if (c != '~')
            digits.push_back(c);
    digits.resize(digits.size() - 2);
    int sum = 0;
    for (int b : HexBytes(digits))
        sum += b;
    return "\x02" + digits + TwoDigits((256 - sum % 256) % 256) + "\r";
}

// A value as a template's data: big-endian bytes, each preceded by "~".
inline std::string Digits(long value, int bytes) {
    std::string digits;
    for (int i = bytes - 1; i >= 0; --i)
        digits += "~" + TwoDigits(static_cast<int>((value >> (8 * i)) & 0xFF));
    return digits;
}

inline long Number(const std::string& digits) { return std::stol(digits, nullptr, 16); }

// The IEEE single that eight hexadecimal digits carry.
inline double Single(const std::string& digits) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16)));
}

// Least-squares polynomial of the given order through the points,
// coefficients by power (constant term first).
inline std::vector<double> LeastSquares(const std::vector<double>& x, const std::vector<double>& y, int order) {
    const int n = order + 1;
    std::vector<std::vector<double>> m(n, std::vector<double>(n + 1, 0.0));
    for (std::size_t i = 0; i < x.size(); ++i)
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c)
                m[r][c] += std::pow(x[i], r + c);
            m[r][n] += y[i] * std::pow(x[i], r);
        }
    for (int col = 0; col < n; ++col) {
        const int pivot = static_cast<int>(
            std::max_element(m.begin() + col, m.end(),
                             [&](const auto& a, const auto& b) { return std::fabs(a[col]) < std::fabs(b[col]); }) -
            m.begin());
        std::swap(m[col], m[pivot]);
        for (int r = 0; r < n; ++r)
            if (r != col) {
                const double f = m[r][col] / m[col][col];
                for (int c = col; c <= n; ++c)
                    m[r][c] -= f * m[col][c];
            }
    }
    std::vector<double> coefficients(n);
    for (int r = 0; r < n; ++r)
        coefficients[r] = m[r][n] / m[r][r];
    return coefficients;
}

inline std::string Bin(const std::vector<int>& bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

inline std::vector<int> Unbin(const std::string& s) {
    std::vector<int> bytes;
    for (char c : s)
        bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

// A reply frame taken apart: the fields between 0x02 and 0x0D.
struct Reply {
    bool present = false;
    bool checksumOk = false;
    int address = 0, group = 0, type = 0;
    std::string data;  // hexadecimal digits
};

inline Reply Parse(const std::string& wire) {
    Reply r;
    if (wire.size() < 14 || wire.front() != '\x02' || wire.back() != '\r')
        return r;
    const auto bytes = HexBytes(wire.substr(1, wire.size() - 2));
    r.present = bytes.size() >= 6 && bytes[0] == 0x23;
    int sum = 0;
    for (int b : bytes)
        sum += b;
    r.checksumOk = sum % 256 == 0 && static_cast<int>(bytes.size()) == bytes[2] + 4;
    r.address = bytes[1];
    r.group = bytes[3];
    r.type = bytes[4];
    r.data = wire.substr(11, wire.size() - 11 - 3);
    return r;
}

class BenchFixture : public ::testing::Test {
protected:
    void Use(const std::string& json) {
        std::vector<std::string> errors;
        bench = VirtualBench::Load(json, clock, errors);
        ASSERT_TRUE(bench) << (errors.empty() ? "" : errors.front());
        Connect(2551);
    }
    void UseDefault() {
        bench = VirtualBench::Default(clock);
        ASSERT_TRUE(bench);
        Connect(2551);
    }
    bool Connect(int port) {
        link = std::make_unique<SimLink>(bench->Instrument(), clock);
        link->SetRemoteTCPPort(port);
        return link->Connect();
    }
    // One module transaction; the raw reply (empty when none came).
    std::string Raw(const std::string& templ) {
        link->Flush();
        link->Output(Wire(templ));
        return link->InputUntil(255, 0x0D);
    }
    Reply Tx(const std::string& templ) { return Parse(Raw(templ)); }
    std::vector<int> BoardTx(const std::vector<int>& frame, int waitMs = 150) {
        link->Flush();
        for (int b : frame)
            link->OutputByte(b);
        clock.Idle(waitMs);
        return Unbin(link->Input(255));
    }
    // A serial channel on one of the bench's instruments.
    std::unique_ptr<SerialChannel> Port(const std::string& device, int baud = 9600) {
        auto channel = serial->Make();
        std::string error;
        SerialSettings settings;
        settings.baud = baud;
        EXPECT_TRUE(channel->Open(device, settings, error)) << error;
        return channel;
    }
    void SetUp() override {}
    void MakeSerial() { serial = std::make_unique<SimSerialFactory>(*bench); }
    // The streaming flow meter's first complete line after two seconds.
    double MeterFlow(SerialChannel& meter) {
        meter.ReadAll();
        clock.Idle(2000);
        const std::string text = meter.ReadAll();
        const auto first = text.find('\r');
        const auto second = text.find('\r', first + 1);
        EXPECT_NE(second, std::string::npos) << text;
        return second == std::string::npos ? 0.0 : std::stod(text.substr(first + 1, second - first - 1));
    }

    VirtualClock clock;
    std::unique_ptr<VirtualBench> bench;
    std::unique_ptr<SimLink> link;
    std::unique_ptr<SimSerialFactory> serial;
};

}  // namespace benchcal::sim::testing
