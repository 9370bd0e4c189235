// Display names: every player starts with a generated one ("Lunex-4821") and may choose another,
// which must be 3 to 16 characters of letters, digits, spaces, '-', '_' and '.', start and end
// with a letter or digit, and contain no word of the refused list, looked for inside the name
// with the usual disguises undone (case, digits for letters, separators between letters).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scores {

std::string GeneratedName(); // "Lunex-" and four random digits

class NameRules {
public:
    NameRules(); // the built-in word list
    explicit NameRules(std::vector<std::string> refusedWords);
    // Reads one word a line ('#' starts a comment); false and `error` naming the file when it
    // cannot be read.
    static bool FromFile(const std::string& path, NameRules& out, std::string& error);

    // Empty when `name` may be used, otherwise why not, as the player is told.
    std::string Check(std::string_view name) const;

private:
    std::vector<std::string> _refused; // folded as Fold() folds a name
};

// Lower case, digits read as the letters they stand for, everything but letters dropped.
std::string Fold(std::string_view text);

} // namespace scores
