// A forgiving read-only view of a JSON document, for the level pack and the settings files.
// Reading a member that is missing, or indexing something of the wrong kind, gives an empty
// node instead of throwing, so loaders can read deep paths and check the result once. Every
// node remembers its path from the root ("levels[2].spawns[0].speed") so a loader can say
// which field was wrong. Nodes are cheap values that share the parsed document; a node stays
// valid after the node it came from (and the root) are gone.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// Parses JSON text. On failure returns false and `error` reads "line L, column C: what".
bool ParseJson(std::string_view text, nlohmann::json& out, std::string* error);

class JsonNode {
public:
    class Iterator;

    static constexpr std::size_t kMaxFileSize = 64u << 20; // bytes; larger files are refused

    JsonNode() = default; // the empty node: missing, reads as null

    // Returns the empty node on failure; `error` then reads "line L, column C: what".
    static JsonNode Parse(std::string_view text, std::string* error);
    // As Parse for a regular file of at most kMaxFileSize bytes, with the error reading
    // "path:L:C: what" (or "path: why" when it cannot be read).
    static JsonNode ParseFile(const std::string& path, std::string* error);
    // Wraps a document that is already parsed.
    static JsonNode FromJson(nlohmann::json value);

    // A member of an object; empty when this is not an object or has no such member.
    JsonNode operator[](std::string_view key) const;
    // An element of an array; empty when this is not an array or the index is out of range.
    JsonNode operator[](int index) const;

    bool IsMissing() const { return _value == nullptr; }                   // no such element in the document
    bool IsNull() const { return _value == nullptr || _value->is_null(); } // missing or null
    bool IsArray() const { return _value != nullptr && _value->is_array(); }
    bool IsObject() const { return _value != nullptr && _value->is_object(); }
    bool IsNumber() const { return _value != nullptr && _value->is_number(); }
    bool IsString() const { return _value != nullptr && _value->is_string(); }
    bool IsBool() const { return _value != nullptr && _value->is_boolean(); }

    // Elements of an array or members of an object; 0 for anything else.
    std::size_t Count() const;

    // 0 when not a number. A fraction truncates toward zero; values beyond the int range
    // clamp to its ends.
    int AsInt() const;
    // 0 when not a number; magnitudes beyond the float range clamp to the largest float.
    float AsFloat() const;
    // True only for the JSON literal true.
    bool AsBool() const;
    // The text of a string; numbers and bools as their JSON text; "" for anything else.
    std::string AsString() const;

    // Member names of an object in sorted order (not file order; use arrays where order
    // matters); empty for anything else.
    std::vector<std::string> Keys() const;

    // Where this node sits in the document, for error messages; "" for the root.
    const std::string& Path() const { return _path; }

    // Iterates the elements of an array; anything else is an empty range.
    Iterator begin() const;
    Iterator end() const;

private:
    JsonNode(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* value, std::string path)
        : _root(std::move(root)),
          _value(value),
          _path(std::move(path)) {}

    std::shared_ptr<const nlohmann::json> _root; // keeps the document alive
    const nlohmann::json* _value = nullptr;      // into *_root; null when missing
    std::string _path;
};

class JsonNode::Iterator {
public:
    using difference_type = std::ptrdiff_t;
    using value_type = JsonNode;

    Iterator() = default;
    JsonNode operator*() const { return _array[_index]; }
    Iterator& operator++() {
        ++_index;
        return *this;
    }
    Iterator operator++(int) {
        Iterator old = *this;
        ++_index;
        return old;
    }
    bool operator==(const Iterator& other) const { return _index == other._index; }

private:
    friend class JsonNode;
    Iterator(JsonNode array, int index)
        : _array(std::move(array)),
          _index(index) {}

    JsonNode _array; // a copy, so an iterator never outlives what it walks
    int _index = 0;
};

} // namespace engine
