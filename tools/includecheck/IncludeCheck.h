// The walls between the layers, checked on every build.
//
// Each layer is a set of source folders and the layers it is built on. A file may include
// headers of its own layer's folders and of the layers below it (those it names and everything
// they are built on); an include that climbs, or reaches sideways into a layer it does not name,
// is an error. The check also looks for include cycles between components: a component is a
// header and its source file together (`content/GameScene.h` and `.cpp`), so two components whose
// sources include each other's headers count as a cycle even though no header includes itself.
//
// A layer entry that names a header (`engine/Math.h`) claims that one file, for the few basic
// headers that a folder shares with the layers beneath it.
//
// Only quoted includes that resolve to a file under the source root are looked at; system and
// library headers are not ours to check.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace includecheck {

struct Layer {
    std::string name;              // "core"
    std::vector<std::string> dirs; // folders or single headers, relative to the source root
    std::vector<std::string> deps; // names of the layers it is built on
    bool knot = false;             // its own components may include each other in a circle
};

// One line per layer: `name: folder folder ... | dep dep ...` ('#' starts a comment); `name knot:`
// lets the layer's own components include each other in a circle (the engine's object model:
// an object reaches its engine and the engine owns its objects). A layer may only name layers
// given before it, so the layers cannot form a cycle among themselves.
// Throws std::runtime_error naming the file, the line and what is wrong.
std::vector<Layer> ReadLayers(const std::filesystem::path& file);

struct Finding {
    std::string file; // relative to the source root; empty for a cycle
    int line = 0;     // 1-based; 0 for a cycle
    std::string message;
};

// Every upward include and every cycle under `root`, in a stable order.
std::vector<Finding> Check(const std::filesystem::path& root, const std::vector<Layer>& layers);

} // namespace includecheck
