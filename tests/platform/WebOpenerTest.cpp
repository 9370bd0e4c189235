/*
 * Checks how a web page is handed to an outside program and how a share request falls back to the
 * clipboard. OpenWebPage first judges the address, then starts the opener named by its last
 * argument, which lets the tests put `true`, a missing path or a script of their own in its place.
 * The script reports from inside the child what it inherited, and /proc shows whether the child
 * was reaped. The share sheet is tested through its two replaceable callbacks, without a real
 * clipboard.
 */
#include "platform/WebOpener.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/GameFixture.h"

#include "platform/ShareSheet.h"

namespace {

TEST(WebOpener, OnlyPlainWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://tumbolunex.example/privacy.html", true},
        {"http://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://-n.example", false},    // would read as an option to the opener
        {"https://a.example/x y", false}, // a space
        {"https://a.example/\n", false},  // a control character
        {"HTTPS://a.example", true},      // schemes compare without case
        {"hTTp://a.example/x", true},
        {"HTTPS:/a.example", false},
        {"--help", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::IsWebAddress(c.url), c.ok) << c.url;
}

TEST(WebOpener, TheOpenerIsStartedWithoutAShell) {
    // The address uses ${IFS} where a shell would need a space, because a real space would be
    // refused before any program was started.
    std::string why;
    // `true` ignores its argument; a shell would have run the rest of the line.
    EXPECT_TRUE(platform::OpenWebPage("https://a.example/;touch${IFS}/tmp/x", &why, "true")) << why;
    // A program that cannot be started is reported by the call itself, with the reason in `why`.
    // The ftp address after it fails although `true` could be started, so there the address alone
    // decides.
    EXPECT_FALSE(platform::OpenWebPage("https://a.example", &why, "/no/such/opener"));
    EXPECT_NE(why.find("cannot start"), std::string::npos);
    EXPECT_FALSE(platform::OpenWebPage("ftp://a.example", &why, "true"));
}

// Zombie children of this process, from /proc.
int ExitedChildrenNotReaped() {
    int n = 0;
    for (const auto& d : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(d.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        // The line reads like "4312 (opener.sh) Z 4300 ...". The name in parentheses may itself
        // hold spaces or a ')', so the last ')' is searched for, and the state and parent id are
        // read from two characters after it. Entries of /proc without a readable stat file, and
        // processes that have just gone, were skipped above.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == ::getpid() && state == 'Z') ++n;
    }
    return n;
}

// The opener gets standard input, output and error and nothing else the game holds open, an
// environment without the preferences key, and is reaped once it is done.
TEST(WebOpener, TheOpenerInheritsNoFilesNoKeyAndIsReaped) {
    tltest::TempDir dir;
    const int leaked = ::open("/dev/null", O_RDONLY); // as a library might, without close-on-exec
    // Descriptors 0 to 2 are meant to reach the opener, so the test needs one above them.
    ASSERT_GE(leaked, 3);
    ::setenv("TUMBOLUNEX_PREFS_KEY", std::string(64, 'a').c_str(), 1);
    const std::string report = dir / "report.txt";
    const std::string opener = dir / "opener.sh";
    // The number of the open descriptor is written into the script, which looks it up under its
    // own process id. The report is built under another name and then moved, so the loop below,
    // which waits for the file to exist, cannot read half of it. The temporary stream closes at
    // the end of this statement, before the script is started.
    std::ofstream(opener) << "#!/bin/sh\n"
                          << "{ [ -e /proc/$$/fd/" << leaked << " ] && echo fd || echo nofd\n"
                          << "  env | grep -q TUMBOLUNEX_PREFS_KEY && echo key || echo nokey; } > " << report
                          << ".tmp\n"
                          << "mv " << report << ".tmp " << report << "\n";
    // A file made by ofstream has no execute permission, and the opener is run directly.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    std::string why;
    ASSERT_TRUE(platform::OpenWebPage("https://a.example/", &why, opener)) << why;
    for (int i = 0; i < 5000 && !std::filesystem::exists(report); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::ifstream in(report);
    std::string fd, key;
    in >> fd >> key;
    EXPECT_EQ(fd, "nofd");
    EXPECT_EQ(key, "nokey");
    // An opener that has exited stays a zombie until it is reaped, so the count is repeated, up to
    // 5000 times a millisecond apart, and stops at the first zero. Children left by earlier tests
    // in this process are counted too.
    int zombies = 1;
    for (int i = 0; i < 5000 && (zombies = ExitedChildrenNotReaped()) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(zombies, 0);
    ::unsetenv("TUMBOLUNEX_PREFS_KEY");
    ::close(leaked);
}

TEST(ShareSheet, TheClipboardGetsTheTextAndTheAddress) {
    platform::ClipboardShareSheet sheet;
    std::string copied, shown;
    sheet.copyToClipboard = [&copied](const std::string& t) {
        copied = t;
        return true;
    };
    sheet.confirm = [&shown](const std::string& m) { shown = m; };
    // Text and address are joined by a line break; the picture's path and the chooser's title stay
    // out of the clipboard.
    sheet.Share({"I've got 3", "/tmp/icon.jpg", "https://a.example", "", "text/html", false, "Select sharing app"});
    EXPECT_EQ(copied, "I've got 3\nhttps://a.example");
    EXPECT_EQ(shown, "Copied to the clipboard");
    // With no callback set the copy counts as failed. The player is still told through `confirm`,
    // and the request is still kept and counted.
    sheet.copyToClipboard = nullptr;
    sheet.Share({"no address", "", "", "", "", false, ""});
    EXPECT_EQ(shown, "Could not copy to the clipboard");
    // Only the last request is kept, however many there were.
    ASSERT_NE(sheet.last(), nullptr);
    EXPECT_EQ(sheet.last()->text, "no address");
    EXPECT_EQ(sheet.shareCount(), 2u);
}

} // namespace
