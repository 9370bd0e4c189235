/*
 * Turns level text into a JSON document whose shape has been checked, and reads single cells out
 * of it. Text is parsed first, then the checks go down from pack to level to segment to cell, and
 * the first fault found comes back as a message; an empty string means the part passed. ReadCell
 * works separately and forgives what the checks refuse, putting a default in place of a field it
 * cannot use. Nothing is kept between calls.
 */
#include "services/LevelPack.h"

#include <limits>

#include "core/Constants.h"
#include "engine/storage/Json.h"

namespace levels {

namespace {

// Builds the place in front of a fault message; a segment or cell left at -1 is omitted.
// Where("a.txt", 2, 0, 3) gives "a.txt: level 2, segment 0, cell 3: ".
std::string Where(const std::string& file, int level, int segment = -1, int cell = -1) {
    std::string w = file + ": level " + std::to_string(level);
    if (segment >= 0) w += ", segment " + std::to_string(segment);
    if (cell >= 0) w += ", cell " + std::to_string(cell);
    return w + ": ";
}

// Keys that are not looked up here pass unchecked, so extra fields in a cell do no harm.
std::string CheckCell(const nlohmann::json& c, const std::string& file, int level, int segment, int cell) {
    if (c.is_null()) return {}; // an empty cell
    if (!c.is_object()) return Where(file, level, segment, cell) + "a cell must be an object, not " + c.type_name();
    if (auto t = c.find("type"); t != c.end() && !t->is_null()) {
        if (!t->is_string()) return Where(file, level, segment, cell) + "\"type\" must be text, not " + t->type_name();
        ObstaclesType kind;
        if (!ParseObstaclesType(t->get<std::string>(), kind))
            return Where(file, level, segment, cell) + "\"type\" is \"" + t->get<std::string>() +
                   "\", not a kind of obstacle";
    }
    // An explicit null is accepted like a missing key, since ReadCell turns both into 0.
    for (const char* key : {"speed", "offset", "offtime"})
        if (auto v = c.find(key); v != c.end() && !v->is_null() && !v->is_number())
            return Where(file, level, segment, cell) + "\"" + key + "\" must be a number, not " + v->type_name();
    if (auto v = c.find("cw"); v != c.end() && !v->is_null() && !v->is_boolean())
        return Where(file, level, segment, cell) + "\"cw\" must be true or false, not " + v->type_name();
    return {};
}

// The project's own reader: depth-bounded, and it never throws, whatever the text holds (a
// number too large for a double is an error with its place, like any other).
std::optional<nlohmann::json> Parse(const std::string& text, const std::string& file, std::string& error) {
    nlohmann::json doc;
    std::string why;
    if (!engine::ParseJson(text, doc, &why)) {
        error = file + ": not JSON (" + why + ")";
        return std::nullopt;
    }
    return doc;
}

// A number of a cell as a float; magnitudes beyond the float range clamp to its ends rather
// than converting out of range.
float CellNumber(const nlohmann::json& v) {
    const double d = v.get<double>();
    // The limit is held as a double so the comparison happens before narrowing: 1e39 returns the
    // largest float, about 3.4e38.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (d > kMax) return std::numeric_limits<float>::max();
    if (d < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(d);
}

} // namespace

// The index only serves the messages. An empty level or segment passes, as there is nothing in it
// to refuse.
std::string CheckLevel(const nlohmann::json& level, const std::string& file, int index) {
    if (!level.is_array()) return Where(file, index) + "a level must be an array of segments, not " + level.type_name();
    for (size_t s = 0; s < level.size(); ++s) {
        const auto& seg = level[s];
        if (!seg.is_array())
            return Where(file, index, static_cast<int>(s)) + "a segment must be an array of cells, not " +
                   seg.type_name();
        // Cells past the tenth are not read, so they are not checked either.
        const size_t n = std::min(seg.size(), static_cast<size_t>(Constants::kNumberOfLanesInSegment));
        // A segment shorter than the lane count is accepted; one with 12 entries has cells 0 to 9
        // checked.
        for (size_t c = 0; c < n; ++c)
            if (std::string e = CheckCell(seg[c], file, index, static_cast<int>(s), static_cast<int>(c)); !e.empty())
                return e;
    }
    return {};
}

// One faulty level rejects the whole pack, while an empty array passes as a pack of no levels.
std::string CheckPack(const nlohmann::json& pack, const std::string& file) {
    if (!pack.is_array())
        return file + ": a level pack must be an array of levels, not " + std::string(pack.type_name());
    for (size_t i = 0; i < pack.size(); ++i)
        if (std::string e = CheckLevel(pack[i], file, static_cast<int>(i)); !e.empty()) return e;
    return {};
}

std::optional<nlohmann::json> ParsePack(const std::string& text, const std::string& file, std::string& error) {
    auto doc = Parse(text, file, error);
    if (!doc) return std::nullopt;
    // Success overwrites the caller's error with an empty string, so a message left from an
    // earlier call does not linger.
    error = CheckPack(*doc, file);
    if (!error.empty()) return std::nullopt;
    return doc;
}

// Here the top of the document is the level itself, not a pack holding it; levelIndex is just the
// number the messages show.
std::optional<nlohmann::json> ParseLevel(const std::string& text, const std::string& file, int levelIndex,
                                         std::string& error) {
    auto doc = Parse(text, file, error);
    if (!doc) return std::nullopt;
    error = CheckLevel(*doc, file, levelIndex);
    if (!error.empty()) return std::nullopt;
    return doc;
}

// A null cell, or anything else that is not an object, gives the default Cell.
Cell ReadCell(const nlohmann::json& c) {
    Cell out;
    if (!c.is_object()) return out;
    auto num = [&c](const char* key) {
        auto it = c.find(key);
        return it != c.end() && it->is_number() ? CellNumber(*it) : 0.0f;
    };
    // The parser's result is not looked at, because the text of a checked cell has already passed
    // the same parser in CheckCell.
    if (auto t = c.find("type"); t != c.end() && t->is_string()) ParseObstaclesType(t->get<std::string>(), out.type);
    out.speed = num("speed");
    out.offset = num("offset");
    out.offtime = num("offtime");
    if (auto v = c.find("cw"); v != c.end() && v->is_boolean()) out.cw = v->get<bool>();
    return out;
}

} // namespace levels
