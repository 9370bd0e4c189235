/*
 * Reads a list of layers and tests the quoted includes of a source tree against it. ReadLayers
 * turns the text into Layer records whose order matters, since a layer may only build on earlier
 * ones. Check then maps paths to layers, works out what each may include, and walks the .h and
 * .cpp files once, reporting forbidden includes and collecting a graph of components on the way. A
 * second pass finds the cycles in that graph. Files and targets that belong to no layer take part
 * in neither test.
 */
#include "includecheck/IncludeCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace includecheck {

namespace {

// Splits on any run of whitespace. Blank text gives an empty list, which ReadLayers uses to spot
// empty lines, missing names and missing folders.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string Join(const std::vector<std::string>& items, const char* sep) {
    std::string out;
    for (const auto& s : items) {
        if (!out.empty()) out += sep;
        out += s;
    }
    return out;
}

// "content/GameScene.cpp" -> "content/GameScene": a header and its source are one component.
std::string Component(const std::string& relative) {
    const fs::path p(relative);
    // Only the last extension is dropped, and generic_string writes forward slashes, so the result
    // compares equal however the path was spelled by the platform.
    return (p.parent_path() / p.stem()).generic_string();
}

struct Include {
    int line;
    std::string target; // resolved, relative to the root
};

// The name in `#include "name"` (blanks allowed around '#' and after it), or "" for any other line.
std::string QuotedInclude(const std::string& text) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos || text[i] != '#') return "";
    i = text.find_first_not_of(" \t", i + 1);
    // Only seven characters are compared, so `#include_next` gets past this test; it fails at the
    // quote test, where the next character is '_'.
    if (i == std::string::npos || text.compare(i, 7, "include") != 0) return "";
    i = text.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || text[i] != '"') return "";
    // Whatever follows the closing quote is ignored, so a trailing comment does no harm; a quote
    // that is never closed counts as no include.
    const size_t end = text.find('"', i + 1);
    return end == std::string::npos ? "" : text.substr(i + 1, end - i - 1);
}

std::vector<Include> QuotedIncludes(const fs::path& root, const fs::path& file) {
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const std::string name = QuotedInclude(text);
        if (name.empty()) continue;
        // The compiler looks beside the including file first, then from the source root.
        for (const fs::path& candidate : {file.parent_path() / name, root / name}) {
            // The error_code overload makes a lookup that fails count as "not a file" instead of
            // throwing.
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) {
                // Both sides are made canonical so that detours vanish: "../core/A.h" included
                // from ui/B.cpp comes out as "core/A.h", the form the layer maps are keyed by.
                out.push_back(
                    {line, fs::relative(fs::weakly_canonical(candidate), fs::weakly_canonical(root)).generic_string()});
                break;
            }
        }
    }
    return out;
}

} // namespace

std::vector<Layer> ReadLayers(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    std::vector<Layer> layers;
    // Names of the layers accepted so far; it serves both the duplicate test and the test that
    // dependencies come first.
    std::set<std::string> known;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const std::string where = file.string() + ":" + std::to_string(line) + ": ";
        // The comment is cut before anything is searched for, so a ':' or '|' inside it has no
        // meaning.
        if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        if (Words(text).empty()) continue;
        const auto colon = text.find(':');
        if (colon == std::string::npos) throw std::runtime_error(where + "expected `name: folders | layers below`");
        const auto names = Words(text.substr(0, colon));
        if (names.empty() || names.size() > 2 || (names.size() == 2 && names[1] != "knot"))
            throw std::runtime_error(where + "expected one layer name, optionally followed by `knot`");
        Layer l;
        l.name = names[0];
        l.knot = names.size() == 2;
        if (known.count(l.name)) throw std::runtime_error(where + "layer " + l.name + " is given twice");
        const std::string rest = text.substr(colon + 1);
        const auto bar = rest.find('|');
        // Without a bar, `bar` is npos and substr takes the whole rest as folders, leaving deps
        // empty.
        l.dirs = Words(rest.substr(0, bar));
        if (l.dirs.empty()) throw std::runtime_error(where + "layer " + l.name + " has no folder");
        if (bar != std::string::npos) l.deps = Words(rest.substr(bar + 1));
        for (const auto& d : l.deps)
            if (!known.count(d))
                throw std::runtime_error(where + "layer " + l.name + " is built on " + d +
                                         ", which is not a layer given above it");
        // The name is added only after its dependencies were checked, so a layer that names itself
        // is refused like one that names a later layer.
        known.insert(l.name);
        layers.push_back(std::move(l));
    }
    return layers;
}

std::vector<Finding> Check(const fs::path& root, const std::vector<Layer>& layers) {
    // A layer claims whole folders and, where a folder is shared, single headers; a header
    // claimed on its own belongs to that layer, not to its folder's.
    std::map<std::string, const Layer*> byName;
    // The pointers lead into the caller's `layers`, which must stay unchanged during the call.
    std::map<std::string, const Layer*> layerOfDir, layerOfFile;
    for (const auto& l : layers) {
        byName[l.name] = &l;
        // An extension decides which map an entry goes to: "engine/Math.h" is a file, "engine" a
        // folder.
        for (const auto& d : l.dirs) (fs::path(d).has_extension() ? layerOfFile : layerOfDir)[d] = &l;
    }
    auto layerOf = [&](const std::string& rel) -> const Layer* {
        if (auto f = layerOfFile.find(rel); f != layerOfFile.end()) return f->second;
        // The match is on the exact parent folder. A file in content/sub is not covered by
        // "content"; the subfolder needs an entry of its own.
        auto d = layerOfDir.find(fs::path(rel).parent_path().generic_string());
        return d == layerOfDir.end() ? nullptr : d->second;
    };
    // Each layer with everything it is built on, directly or further down.
    std::map<std::string, std::set<std::string>> below;
    // One pass is enough because dependencies come earlier in the list, so below[d] is already
    // complete. With core, engine on core and ui on engine, ui gets {core, engine, ui}. A layer's
    // own name is in its set, which lets it include itself.
    for (const auto& l : layers) {
        std::set<std::string> names{l.name};
        for (const auto& d : l.deps) names.insert(below[d].begin(), below[d].end());
        below[l.name] = names;
    }

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext == ".h" || ext == ".cpp") files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting keeps the findings in the same order
    // from run to run.
    std::sort(files.begin(), files.end());

    std::vector<Finding> findings;
    std::map<std::string, std::set<std::string>> edges; // component -> components it includes
    for (const auto& f : files) {
        const std::string rel = fs::relative(f, root).generic_string();
        const Layer* from = layerOf(rel);
        for (const Include& inc : QuotedIncludes(root, f)) {
            const Layer* to = layerOf(inc.target);
            if (!from || !to) continue;
            const auto& may = below[from->name];
            if (!may.count(to->name)) {
                findings.push_back({rel, inc.line,
                                    "layer " + from->name + " includes \"" + inc.target + "\" of layer " + to->name +
                                        ", which is not below it (" + from->name + " may include: " +
                                        Join(std::vector<std::string>(may.begin(), may.end()), " ") + ")"});
            }
            const std::string a = Component(rel), b = Component(inc.target);
            // A source including its own header is no edge. Only edges inside a knot layer are
            // left out, so a loop that leaves the knot and returns is still found. A forbidden
            // include is recorded too and can show up again as part of a cycle.
            if (a != b && !(from == to && from->knot)) edges[a].insert(b);
        }
    }

    // Cycles: the strongly connected components of the component graph (Tarjan), each reported
    // once with one loop through it.
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    int counter = 0;
    std::vector<std::vector<std::string>> cycles;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack.insert(v);
        // edges[v] may add an empty entry for a component that includes nothing. Inserting into a
        // std::map leaves references valid, so the recursion does not upset this loop.
        for (const auto& w : edges[v]) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        // Not the root of its group: v stays on the stack until the root pops the whole group. For
        // a -> b -> a, b ends with low 0 and index 1, and a pops both.
        if (low[v] != index[v]) return;
        std::vector<std::string> scc;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            scc.push_back(w);
        } while (w != v);
        // A group of one is no cycle, because edges from a component to itself were never
        // recorded.
        if (scc.size() > 1) cycles.push_back(scc);
    };
    // The names are copied first because visit can add entries to `edges` while it runs.
    std::vector<std::string> nodes;
    for (const auto& [v, _] : edges) nodes.push_back(v);
    for (const auto& v : nodes)
        if (!index.count(v)) visit(v);

    std::vector<Finding> cycleFindings;
    for (auto& scc : cycles) {
        std::sort(scc.begin(), scc.end());
        const std::set<std::string> members(scc.begin(), scc.end());
        // Shortest loop from the first member back to itself, staying inside the component.
        std::map<std::string, std::string> cameFrom;
        // A breadth-first search: the queue grows while it is walked, so the first edge found back
        // to scc[0] closes a shortest loop. Starting from the smallest name keeps the report the
        // same between runs.
        std::vector<std::string> queue{scc[0]};
        std::string last;
        for (size_t i = 0; i < queue.size() && last.empty(); ++i)
            for (const auto& w : edges[queue[i]]) {
                if (!members.count(w)) continue;
                if (w == scc[0]) {
                    last = queue[i];
                    break;
                }
                if (!cameFrom.count(w)) {
                    cameFrom[w] = queue[i];
                    queue.push_back(w);
                }
            }
        std::vector<std::string> loop{scc[0]};
        // The walk goes backwards from the last member, so each step is inserted right after the
        // start. For a -> b -> c -> a, c goes in first, then b before it.
        for (std::string v = last; v != scc[0]; v = cameFrom[v]) loop.insert(loop.begin() + 1, v);
        loop.push_back(scc[0]);
        cycleFindings.push_back({"", 0, "include cycle: " + Join(loop, " -> ")});
    }
    std::sort(cycleFindings.begin(), cycleFindings.end(),
              [](const Finding& x, const Finding& y) { return x.message < y.message; });
    findings.insert(findings.end(), cycleFindings.begin(), cycleFindings.end());
    return findings;
}

} // namespace includecheck
