#include "platform/WebOpener.h"

#include <gtest/gtest.h>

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
        {"https://-n.example", false},      // would read as an option to the opener
        {"https://a.example/x y", false},   // a space
        {"https://a.example/\n", false},    // a control character
        {"HTTPS://a.example", false},       // only the plain lower-case schemes
        {"--help", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::IsWebAddress(c.url), c.ok) << c.url;
}

TEST(WebOpener, TheOpenerIsStartedWithoutAShell) {
    std::string why;
    // `true` ignores its argument; a shell would have run the rest of the line.
    EXPECT_TRUE(platform::OpenWebPage("https://a.example/;touch${IFS}/tmp/x", &why, "true")) << why;
    EXPECT_FALSE(platform::OpenWebPage("https://a.example", &why, "/no/such/opener"));
    EXPECT_NE(why.find("cannot start"), std::string::npos);
    EXPECT_FALSE(platform::OpenWebPage("ftp://a.example", &why, "true"));
}

TEST(ShareSheet, TheClipboardGetsTheTextAndTheAddress) {
    platform::ClipboardShareSheet sheet;
    std::string copied, shown;
    sheet.copyToClipboard = [&copied](const std::string& t) {
        copied = t;
        return true;
    };
    sheet.confirm = [&shown](const std::string& m) { shown = m; };
    sheet.Share({"I've got 3", "/tmp/icon.jpg", "https://a.example", "", "text/html", false, "Select sharing app"});
    EXPECT_EQ(copied, "I've got 3\nhttps://a.example");
    EXPECT_EQ(shown, "Copied to the clipboard");
    sheet.copyToClipboard = nullptr;
    sheet.Share({"no address", "", "", "", "", false, ""});
    EXPECT_EQ(shown, "Could not copy to the clipboard");
    ASSERT_EQ(sheet.shared().size(), 2u);
}

} // namespace
