// tl-includecheck SOURCE_ROOT LAYERS_FILE [STAMP]
//
// Prints every include that climbs a layer and every include cycle, as compiler-style
// errors, and exits 1 when there is any. With STAMP, touches that file on success, so the
// build runs the check again only when a source changes.
#include <fstream>
#include <iostream>

#include "includecheck/IncludeCheck.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: tl-includecheck SOURCE_ROOT LAYERS_FILE [STAMP]\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::vector<includecheck::Layer> layers;
    try {
        layers = includecheck::ReadLayers(argv[2]);
    } catch (const std::exception& ex) {
        std::cerr << ex.what() << "\n";
        return 2;
    }
    const auto findings = includecheck::Check(root, layers);
    for (const auto& f : findings) {
        if (f.file.empty()) std::cerr << root.generic_string() << ": error: " << f.message << "\n";
        else std::cerr << (root / f.file).generic_string() << ":" << f.line << ": error: " << f.message << "\n";
    }
    if (!findings.empty()) return 1;
    if (argc == 4) std::ofstream(argv[3]) << "layers hold\n";
    return 0;
}
