// The level pack as a player's levelPack.txt (or a per-level file) may hold it: parsed and
// checked by the loader's own code, then every cell read as the level builder reads it.
#include "FuzzTarget.h"
#include "services/LevelPack.h"

#include <cmath>

TL_FUZZ_TARGET {
    const std::string text(fuzz::Text(data, size));
    std::string error;
    if (const auto pack = levels::ParsePack(text, "levelPack.txt", error)) {
        fuzz::Check(error.empty(), "an accepted pack has no error");
        for (const auto& level : *pack)
            for (const auto& segment : level)
                for (const auto& cellJson : segment) {
                    const levels::Cell cell = levels::ReadCell(cellJson);
                    fuzz::Check(std::isfinite(cell.speed) && std::isfinite(cell.offset) && std::isfinite(cell.offtime),
                                "a cell's numbers are finite");
                }
    } else {
        fuzz::Check(error.rfind("levelPack.txt", 0) == 0, "a refusal names the file");
    }
    levels::ParseLevel(text, "level1.txt", 0, error);
    return 0;
}
