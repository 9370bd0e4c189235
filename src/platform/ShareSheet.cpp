/*
 * Offers each share to the system's own sheet first and, only when that is absent or declines,
 * copies the text and reports whether the copy worked.
 */
#include "platform/ShareSheet.h"

namespace platform {

std::string ClipboardShareSheet::ClipboardText(const ShareRequest& r) {
    return r.url.empty() ? r.text : r.text + "\n" + r.url;
}

void ClipboardShareSheet::Share(const ShareRequest& request) {
    _last = request;
    ++_count;
    if (systemShare && systemShare(request)) return;
    const bool copied = copyToClipboard && copyToClipboard(ClipboardText(request));
    if (confirm) confirm(copied ? "Copied to the clipboard" : "Could not copy to the clipboard");
}

} // namespace platform
