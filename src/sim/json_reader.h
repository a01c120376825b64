#pragma once
// Reads one object of a bench description, collecting every problem with
// the place it was found ("modules[2].channels.split: ..."), so that a
// description is refused as a whole with all its faults named at once.
#include <QJsonObject>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace benchcal::sim {

// The problems found in one description: the first kShown are kept word for
// word, the rest only counted, so that a description with thousands of
// faults costs no more to report than one with a hundred.
class Problems {
public:
    static constexpr std::size_t kShown = 100;

    void Add(std::string message);
    bool Empty() const { return shown_.empty(); }
    // The kept messages, then "… and N more problems" when some were left out.
    std::vector<std::string> Lines() const;

private:
    std::vector<std::string> shown_;
    std::size_t more_ = 0;
};

class JsonReader {
public:
    JsonReader(QJsonObject object, std::string place, Problems& problems);

    // A reader for a member object; an absent member reads as empty.
    JsonReader Child(const char* key) const;
    double Number(const char* key, double fallback, double min, double max) const;
    int Integer(const char* key, int fallback, int min, int max) const;
    bool Flag(const char* key, bool fallback) const;
    std::string Text(const char* key, const std::string& fallback) const;
    std::vector<std::string> TextList(const char* key) const;
    bool Has(const char* key) const { return object_.contains(key); }
    QJsonObject Object() const { return object_; }
    const std::string& Place() const { return place_; }
    std::string PlaceOf(const char* key) const;

    // Members not in this list are reported (a misspelt key must not pass
    // silently as its default).
    void AllowOnly(std::initializer_list<const char*> keys) const;
    void AllowOnly(const std::vector<std::string>& keys) const;
    void Error(const std::string& message) const;
    void ErrorAt(const char* key, const std::string& message) const;

private:
    QJsonObject object_;
    std::string place_;
    Problems* problems_;
};

}  // namespace benchcal::sim
