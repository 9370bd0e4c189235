// The sprite catalogue: every piece of art the game can draw, by name, with its natural size in
// world units. The art is SVG (assets/art/NAME.svg) drawn at 100 units of its view box per
// world unit, so a file's view box gives the sprite's size; the headless build reads the same
// sizes so that layouts do not depend on whether anything is drawn.
#pragma once

#include <map>
#include <string>

#include "engine/Math.h"

namespace engine {

struct SpriteInfo {
    std::string name;
    std::string path; // the SVG file; empty for sprites known only by size (tests)
    Vec2 size;        // world units at scale 1
};

class SpriteCatalog {
public:
    static constexpr float kViewBoxUnitsPerWorldUnit = 100;

    // Reads the size of every *.svg in `folder`. Files whose size cannot be read are skipped
    // and named in `problems` (one line each). Returns the number of sprites added.
    int LoadFolder(const std::string& folder, std::string* problems = nullptr);
    void Add(const std::string& name, Vec2 size, const std::string& path = {});
    // Null when there is no sprite of that name.
    const SpriteInfo* Find(const std::string& name) const;
    const std::map<std::string, SpriteInfo>& all() const { return _sprites; }
    const std::string& folder() const { return _folder; }

    // The view box size of an SVG document (width and height of `viewBox`, or of the
    // `width`/`height` attributes of the root). False when neither is there.
    static bool ReadSvgSize(const std::string& svgText, Vec2& viewBoxSize);

private:
    std::map<std::string, SpriteInfo> _sprites;
    std::string _folder;
};

// Where the game's assets live: $TUMBOLUNEX_ASSETS, else the assets folder beside the
// executable's build tree or installed next to it, else the source tree's.
std::string FindAssetFolder();

} // namespace engine
