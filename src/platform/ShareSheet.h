// The share sheet. Where the system has a share sheet of its own (a phone's browser) the share
// goes there; otherwise (the desktop) a share puts the text and the address on the clipboard
// and says so on screen. The picture is left where the game wrote it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct ShareRequest {
    std::string text;      // the body
    std::string imagePath; // a picture to attach
    std::string url;       // an address to attach; may be empty
    std::string subject;
    std::string mimeType;
    bool forceChooser = false;
    std::string chooserTitle;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void Share(const ShareRequest& request) = 0;
};

class ClipboardShareSheet : public ShareSheet {
public:
    // Puts text on the clipboard; false when it could not.
    std::function<bool(const std::string&)> copyToClipboard;
    // Shows a short confirmation.
    std::function<void(const std::string&)> confirm;
    // The system's own share sheet, when there is one: true when it took the request (it then
    // shows itself, and nothing is copied).
    std::function<bool(const ShareRequest&)> systemShare;

    // What the clipboard gets: the text, then the address on its own line when there is one.
    static std::string ClipboardText(const ShareRequest& r);
    void Share(const ShareRequest& request) override;

    // The last request shared (null before the first) and how many there were: a share sheet
    // open for a long session must not hold on to every request it was given.
    const ShareRequest* last() const { return _last ? &*_last : nullptr; }
    std::size_t shareCount() const { return _count; }

private:
    std::optional<ShareRequest> _last;
    std::size_t _count = 0;
};

} // namespace platform
