// Our JSON reader against the library's own parser: the same documents accepted (ours also
// refuses nesting deeper than it reads), the same values read, and never an exception.
#include "engine/storage/Json.h"
#include "FuzzTarget.h"

TL_FUZZ_TARGET {
    const std::string_view text = fuzz::Text(data, size);
    nlohmann::json ours;
    std::string error;
    const bool accepted = engine::ParseJson(text, ours, &error);
    const nlohmann::json theirs = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (accepted) {
        fuzz::Check(!theirs.is_discarded(), "what we accept the library accepts");
        fuzz::Check(ours == theirs, "we read the same document");
    } else {
        fuzz::Check(error.rfind("line ", 0) == 0, "a refusal gives the place");
        // The library takes a NUL byte for the end of the input; we refuse the byte.
        fuzz::Check(theirs.is_discarded() || error.find("nested deeper") != std::string::npos ||
                        error.find("NUL byte") != std::string::npos,
                    "what the library accepts we accept, unless it nests too deep or holds a NUL byte");
    }
    // Walking the document through the forgiving view never throws either.
    const engine::JsonNode root = engine::JsonNode::Parse(text, nullptr);
    for (const engine::JsonNode& n : root) {
        n.AsInt();
        n.AsFloat();
        n.AsString();
        n.Keys();
    }
    for (const std::string& k : root.Keys()) root[k].AsInt();
    return 0;
}
