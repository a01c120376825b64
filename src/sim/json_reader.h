#pragma once
// Reads one object of a bench description, collecting every problem with
// the place it was found ("modules[2].channels.split: ..."), so that a
// description is refused as a whole with all its faults named at once.
#include <QJsonObject>

#include <initializer_list>
#include <string>
#include <vector>

namespace benchcal::sim {

class JsonReader {
public:
    JsonReader(QJsonObject object, std::string place, std::vector<std::string>& errors);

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
    std::vector<std::string>* errors_;
};

}  // namespace benchcal::sim
