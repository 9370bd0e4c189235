/*
 * Parses JSON text into a tree with a depth limit and error places, and reads that tree through
 * nodes that answer a wrong kind with a default value. Text goes through ParseJsonAt, where a SAX
 * builder makes the tree and records what failed; ParseJson and ParseFile each word that place and
 * reason in their own form. FromJson puts the finished tree under shared ownership, and each
 * lookup returns a node with that owner, a pointer into the tree and a longer path.
 */
#include "engine/storage/Json.h"

#include <cmath>
#include <limits>

#include "engine/storage/AtomicFile.h"

namespace engine {

namespace {

// Deeper documents are refused: nothing we read nests like that, and printing or walking such
// a tree recursively would run out of stack.
constexpr int kMaxDepth = 256;

using Json = nlohmann::json;

// Builds the tree like the library's own reader but remembers where an error happened and
// stops at kMaxDepth.
class TreeBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    // The false turns the library's exceptions off, so a syntax error arrives through parse_error
    // and a false result instead of a throw.
    explicit TreeBuilder(Json& out)
        : Base(out, false) {}

    // sax_parse is a template over the handler's type, so it calls these members directly although
    // they only hide the base's.
    bool start_object(std::size_t n) {
        // Objects and arrays share one count, so 256 open brackets of either kind pass and the
        // 257th is refused before the base adds a node for it.
        if (++_depth > kMaxDepth) return TooDeep();
        return Base::start_object(n);
    }
    bool end_object() {
        --_depth;
        return Base::end_object();
    }
    bool start_array(std::size_t n) {
        if (++_depth > kMaxDepth) return TooDeep();
        return Base::start_array(n);
    }
    bool end_array() {
        --_depth;
        return Base::end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        // The text of the exception is copied because the object is only borrowed for this call.
        _failed = true;
        _position = position;
        _message = ex.what();
        return Base::parse_error(position, token, ex);
    }

    bool failed() const { return _failed; }
    bool tooDeep() const { return _tooDeep; }
    std::size_t position() const { return _position; }
    const std::string& message() const { return _message; }

private:
    bool TooDeep() {
        _failed = true;
        _tooDeep = true;
        return false;
    }

    int _depth = 0;
    bool _failed = false;
    bool _tooDeep = false;
    std::size_t _position = 0; // bytes read when the error was seen
    std::string _message;
};

// Offset of the bracket that opens level kMaxDepth + 1, skipping over strings.
std::size_t FindTooDeep(std::string_view text) {
    // The library gives start_object and start_array no position, so the bracket is found by a
    // second scan. The parser accepted everything before that bracket, so plain counting outside
    // strings matches the builder's depth.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The escaped character is skipped whatever it is, so the \" inside a string does not
            // end it.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

struct Place {
    std::size_t line = 1;
    std::size_t column = 1; // in bytes, from 1
};

Place PlaceOf(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    Place p;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++p.line;
            lineStart = i + 1;
        }
    }
    p.column = offset - lineStart + 1;
    return p;
}

// The library's message without its id and its own position prefix.
std::string Reason(const std::string& what) {
    std::string s = what;
    if (!s.empty() && s[0] == '[') {
        const auto close = s.find("] ");
        if (close != std::string::npos) s = s.substr(close + 2);
    }
    const auto column = s.find("column ");
    if (column != std::string::npos) {
        const auto colon = s.find(": ", column);
        if (colon != std::string::npos) s = s.substr(colon + 2);
    }
    return s;
}

} // namespace

namespace {

// Sets `out` only on success, and `where` and `why` only on failure; neither of those two may be
// null.
bool ParseJsonAt(std::string_view text, Json& out, Place* where, std::string* why) {
    // The library's reader takes a NUL byte for the end of the input, so a document followed by
    // one and anything at all would pass; JSON text holds no NUL byte anywhere (not even in a
    // string, where it must be escaped).
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        *where = PlaceOf(text, nul);
        *why = "a NUL byte, where JSON text has none";
        return false;
    }
    Json result;
    TreeBuilder builder(result);
    // The last argument asks for strict reading: anything but whitespace after the document is an
    // error too.
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    if (ok && !builder.failed()) {
        out = std::move(result);
        return true;
    }
    // A depth stop never passes through parse_error, so the builder has no position or message for
    // it.
    if (builder.tooDeep()) {
        *where = PlaceOf(text, FindTooDeep(text));
        *why = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    } else {
        // The position counts the bytes read, the last of which is the offending one.
        *where = PlaceOf(text, builder.position() > 0 ? builder.position() - 1 : 0);
        *why = Reason(builder.message());
    }
    return false;
}

} // namespace

bool ParseJson(std::string_view text, nlohmann::json& out, std::string* error) {
    Place where;
    std::string why;
    if (ParseJsonAt(text, out, &where, &why)) return true;
    if (error) *error = "line " + std::to_string(where.line) + ", column " + std::to_string(where.column) + ": " + why;
    return false;
}

JsonNode JsonNode::Parse(std::string_view text, std::string* error) {
    Json doc;
    if (!ParseJson(text, doc, error)) return JsonNode();
    return FromJson(std::move(doc));
}

JsonNode JsonNode::ParseFile(const std::string& path, std::string* error) {
    std::vector<unsigned char> bytes;
    std::string why;
    switch (ReadWholeFile(path, kMaxFileSize, bytes, &why)) {
    case ReadStatus::Missing:
        if (error) *error = path + ": no such file";
        return JsonNode();
    case ReadStatus::Failed:
        if (error) *error = path + ": " + why;
        return JsonNode();
    case ReadStatus::Ok: break;
    }
    // A view into `bytes` is enough, since the tree keeps its own copies of the strings.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Json doc;
    Place where;
    if (!ParseJsonAt(text, doc, &where, &why)) {
        if (error) *error = path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " + why;
        return JsonNode();
    }
    return FromJson(std::move(doc));
}

JsonNode JsonNode::FromJson(nlohmann::json value) {
    auto root = std::make_shared<const Json>(std::move(value));
    // Taken before the return statement: the order in which arguments are set up is unspecified,
    // so root.get() beside std::move(root) could give null.
    const Json* p = root.get();
    return JsonNode(std::move(root), p, std::string());
}

JsonNode JsonNode::operator[](std::string_view key) const {
    // The path grows even when the lookup fails, so a loader reading deep below a missing member
    // can still name the whole path it asked for.
    std::string path = _path.empty() ? std::string(key) : _path + "." + std::string(key);
    if (!IsObject()) return JsonNode(_root, nullptr, std::move(path));
    const auto it = _value->find(key);
    if (it == _value->end()) return JsonNode(_root, nullptr, std::move(path));
    return JsonNode(_root, &*it, std::move(path));
}

JsonNode JsonNode::operator[](int index) const {
    std::string path = _path + "[" + std::to_string(index) + "]";
    // The kind is tested first because _value is null in a missing node.
    if (!IsArray() || index < 0 || static_cast<std::size_t>(index) >= _value->size())
        return JsonNode(_root, nullptr, std::move(path));
    return JsonNode(_root, &(*_value)[static_cast<std::size_t>(index)], std::move(path));
}

std::size_t JsonNode::Count() const {
    if (IsArray() || IsObject()) return _value->size();
    return 0;
}

int JsonNode::AsInt() const {
    if (!IsNumber()) return 0;
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    // Must come before the signed test, since is_number_integer is true for unsigned values as
    // well. Read as signed, 18446744073709551615 would turn into -1; here it gives 2147483647, as
    // does 3000000000.
    if (_value->is_number_unsigned()) {
        const auto u = _value->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<int>(u);
    }
    if (_value->is_number_integer()) {
        const auto n = _value->get<std::int64_t>();
        return n < kMin ? kMin : (n > kMax ? kMax : static_cast<int>(n));
    }
    // Truncating first makes -2.7 into -2, which the cast then keeps exactly.
    const double d = std::trunc(_value->get<double>());
    // Converting a double outside the int range is undefined, so clamp first.
    if (d <= static_cast<double>(kMin)) return kMin;
    if (d >= static_cast<double>(kMax)) return kMax;
    return static_cast<int>(d);
}

float JsonNode::AsFloat() const {
    if (!IsNumber()) return 0.0f;
    const double d = _value->get<double>();
    // The limits are compared as doubles, because converting a value beyond the float range is
    // undefined. 1e39 therefore gives the largest float, about 3.4e38.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (d > kMax) return std::numeric_limits<float>::max();
    if (d < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(d);
}

bool JsonNode::AsBool() const { return IsBool() && _value->get<bool>(); }

std::string JsonNode::AsString() const {
    // Strings are read directly, since dump() would add quotes and escapes to them.
    if (IsString()) return _value->get<std::string>();
    if (IsNumber() || IsBool()) return _value->dump();
    return std::string();
}

std::vector<std::string> JsonNode::Keys() const {
    std::vector<std::string> keys;
    if (!IsObject()) return keys;
    keys.reserve(_value->size());
    // The sorted order comes from the std::map in which nlohmann::json keeps an object's members
    // by default.
    for (auto it = _value->begin(); it != _value->end(); ++it) keys.push_back(it.key());
    return keys;
}

JsonNode::Iterator JsonNode::begin() const { return Iterator(*this, 0); }

// For anything but an array the end index is 0, the same as begin, so a loop body never runs.
// Iterators compare by index alone, so both ends must come from the same node.
JsonNode::Iterator JsonNode::end() const { return Iterator(*this, IsArray() ? static_cast<int>(_value->size()) : 0); }

} // namespace engine
