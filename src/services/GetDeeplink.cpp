/*
 * Carries an outside link to the analytics under an event token from the remote settings. Deliver
 * stores the link and raises the event; the component subscribes at start, waits one second and
 * then takes up a stored link, so one that arrived before it existed is handled as well.
 */
#include "services/GetDeeplink.h"

#include <nlohmann/json.hpp>

#include "core/MyDebug.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/storage/RemoteSettings.h"
#include "platform/Analytics.h"

namespace {

// Control characters of an outside link shown as '?', so a link cannot forge log lines.
std::string Printable(const std::string& text) {
    std::string out = text;
    // The cast matters where char is signed: bytes of 0x80 and up would be negative, fall below
    // 0x20 and turn UTF-8 text into question marks.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

} // namespace

AppLinks& AppLinks::Current() {
    if (Toolbox* tb = Toolbox::Instance()) return tb->Slot<AppLinks>();
    static AppLinks none; // no engine: nothing listens
    return none;
}

void AppLinks::Deliver(const std::string& url) {
    AppLinks& links = Current();
    links.absoluteURL = url;
    links.deepLinkActivated.Raise(url);
}

void GetDeeplink::Start() { StartCoroutine(StartRoutine()); }

engine::Routine GetDeeplink::StartRoutine() {
    // Kept for the component's life; dropped when it goes so a late link cannot reach it.
    if (_subscription == 0)
        _subscription = AppLinks::Current().deepLinkActivated.Subscribe(
            [this](const std::string& url) { onDeepLinkActivated(url); });
    co_await engine::WaitForSeconds(1);
    const std::string launch = AppLinks::Current().absoluteURL;
    if (launch.empty()) deeplinkURL = kNoLink;
    else onDeepLinkActivated(launch);
}

void GetDeeplink::OnDestroy() {
    // Zero stands for no subscription, as when the component goes before its start routine has
    // run.
    if (_subscription != 0) AppLinks::Current().deepLinkActivated.Unsubscribe(_subscription);
}

void GetDeeplink::onDeepLinkActivated(const std::string& url) {
    // The link is kept and tracked as received; only the log line gets the printable form.
    deeplinkURL = url;
    MyDebug::Log("url = " + Printable(url));
    const std::string token = engine().remote().GetString(kEventTokenSetting, "");
    if (token.empty()) {
        engine().log.Warning(std::string("[GetDeeplink] the setting ") + kEventTokenSetting +
                             " is empty; the link is not sent");
        return;
    }
    if (analytics) analytics->Track(token, {{kCallbackParameter, url}});
}
