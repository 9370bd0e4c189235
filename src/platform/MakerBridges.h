// Small bridges to the maker's native plugins. On the phone they call into the plugin; this
// build has no plugin, so each gives the answer the phone build gives when there is nothing to
// call. Nothing in the game calls them yet.
#pragma once

#include <optional>
#include <string>

class QBDeviceInfo {
public:
    // Device pixels per interface point; the desktop draws at 1.
    static float screenScaleFactor();
    static void OpenAppSettings() {}
};

class QBNativeReviewRequest {
public:
    // Never shows a review prompt here.
    static bool RequestReview() { return false; }
};

class QBSavesCatcher {
public:
    // No saves of an earlier install to hand over.
    static std::optional<std::string> GetSaves() { return std::nullopt; }
};
