/*
 * Collects validation problems for a bench description and reads typed members of one JSON object.
 * Each bad member is reported under its dotted place, and a default is returned so that reading
 * can go on. Child readers share the same Problems, so one pass over a whole description gathers
 * every problem.
 */
#include "sim/json_reader.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace benchcal::sim {

void Problems::Add(std::string message) {
    // Only the first kShown messages are stored; later ones only raise the count.
    if (shown_.size() < kShown)
        shown_.push_back(std::move(message));
    else
        ++more_;
}

std::vector<std::string> Problems::Lines() const {
    std::vector<std::string> lines = shown_;
    if (more_ > 0)
        lines.push_back("… and " + std::to_string(more_) + " more problems");
    return lines;
}

JsonReader::JsonReader(QJsonObject object, std::string place, Problems& problems)
    : object_(std::move(object)), place_(std::move(place)), problems_(&problems) {}

std::string JsonReader::PlaceOf(const char* key) const {
    // Top-level keys stand alone, and nested ones join with a dot: place "modules[2]" with key
    // "split" gives "modules[2].split".
    return place_.empty() ? std::string(key) : place_ + "." + key;
}

void JsonReader::Error(const std::string& message) const {
    // Messages with no place are filed under "bench".
    problems_->Add((place_.empty() ? std::string("bench") : place_) + ": " + message);
}

void JsonReader::ErrorAt(const char* key, const std::string& message) const {
    problems_->Add(PlaceOf(key) + ": " + message);
}

JsonReader JsonReader::Child(const char* key) const {
    const QJsonValue value = object_.value(key);
    if (!value.isUndefined() && !value.isObject())
        ErrorAt(key, "must be an object");
    // A member of another type is reported but still yields a reader over an empty object, so its
    // fields read as their defaults.
    return JsonReader(value.toObject(), PlaceOf(key), *problems_);
}

double JsonReader::Number(const char* key, double fallback, double min, double max) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isDouble()) {
        ErrorAt(key, "must be a number");
        return fallback;
    }
    const double number = value.toDouble();
    // The negated test also rejects NaN, for which both comparisons are false.
    if (!(number >= min && number <= max)) {
        ErrorAt(key, "must lie within " + std::to_string(min) + " and " + std::to_string(max));
        return fallback;
    }
    return number;
}

int JsonReader::Integer(const char* key, int fallback, int min, int max) const {
    // The int bounds and fallback go through Number. A value that Number rejects comes back as the
    // whole-number fallback, so it is reported only once; 2.5 within range is reported as not
    // whole.
    const double number = Number(key, fallback, min, max);
    if (number != std::floor(number)) {
        ErrorAt(key, "must be a whole number");
        return fallback;
    }
    return static_cast<int>(number);
}

bool JsonReader::Flag(const char* key, bool fallback) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isBool()) {
        ErrorAt(key, "must be true or false");
        return fallback;
    }
    return value.toBool();
}

std::string JsonReader::Text(const char* key, const std::string& fallback) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isString()) {
        ErrorAt(key, "must be a text");
        return fallback;
    }
    return value.toString().toStdString();
}

std::vector<std::string> JsonReader::TextList(const char* key) const {
    std::vector<std::string> texts;
    const QJsonValue value = object_.value(key);
    if (value.isUndefined())
        return texts;
    if (!value.isArray()) {
        ErrorAt(key, "must be a list of texts");
        return texts;
    }
    // A single non-text item discards the whole list and is reported once.
    for (const auto& item : value.toArray()) {
        if (!item.isString()) {
            ErrorAt(key, "must be a list of texts");
            return {};
        }
        texts.push_back(item.toString().toStdString());
    }
    return texts;
}

void JsonReader::AllowOnly(std::initializer_list<const char*> keys) const {
    AllowOnly(std::vector<std::string>(keys.begin(), keys.end()));
}

void JsonReader::AllowOnly(const std::vector<std::string>& keys) const {
    // Each member missing from the list is reported separately, under its own place.
    for (auto it = object_.begin(); it != object_.end(); ++it) {
        const std::string key = it.key().toStdString();
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            ErrorAt(key.c_str(), "unknown field");
    }
}

}  // namespace benchcal::sim
