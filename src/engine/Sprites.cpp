/*
 * Builds a catalogue of sprite names, paths and world sizes from a folder of SVG files, and
 * locates the asset folder. LoadFolder reads the head of each file, ReadSvgSize takes the
 * dimensions from its start tag with the small text helpers, and Add stores the scaled result for
 * Find. No drawing is parsed here, only its size.
 */
#include "engine/Sprites.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// The value of `attr="..."` (or single quotes) in a start tag; the name must stand alone.
bool ReadAttr(const std::string& tag, const char* attr, std::string& out) {
    const std::string name(attr);
    for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        // Skips a hit inside a longer name: looking for width in `stroke-width="2" width="48"`
        // passes over the first, which follows a hyphen, and yields 48.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const char quote = tag[i];
        const size_t end = tag.find(quote, i + 1);
        if (end == std::string::npos) return false;
        out = tag.substr(i + 1, end - i - 1);
        return true;
    }
    return false;
}

bool ParseLength(const std::string& s, float& out) {
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // Written as !(v > 0) so that NaN is refused along with zero and negatives. With the unit
    // check below, "24" and "24px" pass while "100%" and "2em" fail.
    if (end == s.c_str() || !(v > 0)) return false;
    const std::string unit(end);
    if (!unit.empty() && unit != "px") return false;
    out = v;
    return true;
}

} // namespace

bool SpriteCatalog::ReadSvgSize(const std::string& text, Vec2& size) {
    const auto start = text.find("<svg");
    if (start == std::string::npos) return false;
    const auto end = text.find('>', start);
    if (end == std::string::npos) return false;
    const std::string tag = text.substr(start, end - start);
    std::string viewBox;
    if (ReadAttr(tag, "viewBox", viewBox)) {
        // The list may be separated by commas or spaces; "0,0,64,32" becomes "0 0 64 32" for the
        // stream and gives 64 by 32.
        for (char& c : viewBox)
            if (c == ',') c = ' ';
        std::istringstream in(viewBox);
        float x = 0, y = 0, w = 0, h = 0;
        if (in >> x >> y >> w >> h && w > 0 && h > 0) {
            size = {w, h};
            return true;
        }
        // A view box that is present but malformed fails outright; width and height are consulted
        // only when there is none.
        return false;
    }
    std::string w, h;
    float fw = 0, fh = 0;
    if (ReadAttr(tag, "width", w) && ReadAttr(tag, "height", h) && ParseLength(w, fw) && ParseLength(h, fh)) {
        size = {fw, fh};
        return true;
    }
    return false;
}

int SpriteCatalog::LoadFolder(const std::string& folder, std::string* problems) {
    namespace fs = std::filesystem;
    _folder = folder;
    std::error_code ec;
    int added = 0;
    // The error code overloads keep a missing or unreadable folder from throwing. An error ends
    // the loop, is reported after it, and leaves the sprites added so far in place.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() != ".svg") continue;
        std::ifstream in(p, std::ios::binary);
        // The start tag has to close within these 4096 bytes. A file that cannot be opened leaves
        // the head empty and is reported like one without a size.
        std::string head(4096, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
        Vec2 box;
        if (!ReadSvgSize(head, box)) {
            if (problems) *problems += p.string() + ": no view box or size on the <svg> element\n";
            continue;
        }
        Add(p.stem().string(), box * (1.0f / kViewBoxUnitsPerWorldUnit), p.string());
        ++added;
    }
    if (ec && problems) *problems += folder + ": " + ec.message() + "\n";
    return added;
}

void SpriteCatalog::Add(const std::string& name, Vec2 size, const std::string& path) {
    // A name added again replaces its earlier entry.
    _sprites[name] = SpriteInfo{name, path, size};
}

const SpriteInfo* SpriteCatalog::Find(const std::string& name) const {
    const auto it = _sprites.find(name);
    return it == _sprites.end() ? nullptr : &it->second;
}

std::string FindAssetFolder() {
    namespace fs = std::filesystem;
    // A non-empty variable wins without a check that the folder exists.
    if (const char* env = std::getenv("TUMBOLUNEX_ASSETS"); env && *env) return env;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For /opt/game/bin/run this tries /opt/game/bin/assets, /opt/game/assets and
        // /opt/game/share/tumbolunex/assets, in that order, and accepts the first that contains an
        // art folder.
        for (const fs::path& candidate : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets",
                                          exe.parent_path().parent_path() / "share" / "tumbolunex" / "assets"})
            if (fs::is_directory(candidate / "art", ec)) return candidate.string();
    }
#ifdef TL_SOURCE_ASSETS
    return TL_SOURCE_ASSETS;
#else
    return "assets";
#endif
}

} // namespace engine
