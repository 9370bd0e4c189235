/*
 * Builds the SDK's configuration from the remote settings and the preferences, then activates it;
 * an empty key is only warned about, and activation still goes ahead.
 */
#include "services/AnalyticsActivator.h"

#include "engine/Engine.h"
#include "engine/storage/PrefsStore.h"
#include "engine/storage/RemoteSettings.h"
#include "platform/FileAnalytics.h"

bool AnalyticsActivator::IsFirstLaunch(const engine::PrefsStore& prefs) { return !prefs.HasKey(kFirstStartKey); }

bool AnalyticsActivator::IsFirstLaunch() {
    engine::Engine* e = engine::Engine::Current();
    return !e || IsFirstLaunch(e->prefs());
}

void AnalyticsActivator::Activate(engine::Engine& e, platform::FileAnalytics& sdk) {
    platform::AnalyticsConfig config;
    config.apiKey = e.remote().GetString(kApiKeySetting, "");
    // Must be read before the first-start key is written: without the key this is false, and once
    // it exists a new install would count as an update.
    config.firstActivationAsUpdate = !IsFirstLaunch(e.prefs());
    if (config.apiKey.empty())
        e.log.Warning(std::string("[AnalyticsActivator] the setting ") + kApiKeySetting + " is empty");
    sdk.Activate(config);
    e.log.Info(std::string("[AnalyticsActivator] Activating the analytics SDK (first activation as update: ") +
               (config.firstActivationAsUpdate ? "true" : "false") + ")");
}
