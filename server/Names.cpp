/*
 * Makes up names for new players and judges the ones they choose. Refused words and candidate
 * names go through the same folding, so a disguised spelling and a plain one become the same run
 * of lower-case letters, and a substring search decides. The word list is settled when a NameRules
 * is built; Check() only reads it.
 */
#include "Names.h"

#include <sodium.h>

#include <fstream>

#include "Crypto.h"

namespace scores {

// randombytes_uniform(9000) gives 0 to 8999 with equal chance, so the number runs from 1000 to
// 9999 and has four digits. Two calls may return the same name.
std::string GeneratedName() {
    CryptoReady();
    return "Lunex-" + std::to_string(1000 + randombytes_uniform(9000));
}

namespace {
// Mild on purpose: a list an operator extends with --words; these are the ones every operator
// would refuse, and the names that would pass for the server's own voice.
const char* const kBuiltInWords[] = {
    "admin", "moderator", "operator", "official", "support", "fuck", "shit", "cunt", "bitch", "nigger",
    "nigga", "faggot", "whore", "slut", "rape", "nazi", "hitler", "penis", "vagina", "dick", "cock",
    "pussy", "asshole", "bastard", "wank", "retard", "porn",
};

// Plain ASCII ranges, independent of the locale: a byte of a UTF-8 accented letter fails here.
bool Alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
} // namespace

// "4dm-1N_2" folds to "admin": 4 and 1 become letters, while the separators and the 2, which has
// no letter here, are dropped.
std::string Fold(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        switch (c) {
        case '0': c = 'o'; break;
        case '1': c = 'i'; break;
        case '3': c = 'e'; break;
        case '4': c = 'a'; break;
        case '5': c = 's'; break;
        case '7': c = 't'; break;
        case '8': c = 'b'; break;
        default: break;
        }
        if (c >= 'a' && c <= 'z') out.push_back(c);
    }
    return out;
}

NameRules::NameRules() {
    for (const char* w : kBuiltInWords) _refused.push_back(Fold(w));
}

NameRules::NameRules(std::vector<std::string> refusedWords) {
    for (const std::string& w : refusedWords) {
        std::string f = Fold(w);
        // An empty word would be found inside every name and refuse them all.
        if (!f.empty()) _refused.push_back(std::move(f));
    }
}

// `out` is assigned only once the file has been opened, so a failed read leaves the caller's rules
// as they were.
bool NameRules::FromFile(const std::string& path, NameRules& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::vector<std::string> words;
    std::string line;
    while (std::getline(in, line)) {
        if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        if (!Fold(line).empty()) words.push_back(line);
    }
    out = NameRules(std::move(words));
    return true;
}

// Lengths are bytes. The size test comes first because front() and back() need a name that is not
// empty.
std::string NameRules::Check(std::string_view name) const {
    if (name.size() < 3 || name.size() > 16) return "a name has 3 to 16 characters";
    for (char c : name)
        if (!Alnum(c) && c != ' ' && c != '-' && c != '_' && c != '.')
            return "a name has only letters, digits, spaces, '-', '_' and '.'";
    if (!Alnum(name.front()) || !Alnum(name.back())) return "a name starts and ends with a letter or a digit";
    if (name.find("  ") != std::string_view::npos) return "a name has no two spaces in a row";
    // "S.u.p.p.0.r.t" passes the tests of form above but folds to "support", which is refused.
    const std::string folded = Fold(name);
    for (const std::string& w : _refused)
        if (folded.find(w) != std::string::npos) return "that name is not allowed";
    return {};
}

} // namespace scores
