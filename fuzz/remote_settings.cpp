// Remote settings as a server or a settings file may send them: applied as a whole, then every
// key read through every typed read the game uses (the service's own, the list and index reads
// of the game's settings helper, and the tunables with their array values).
#include "FuzzTarget.h"
#include "core/RSettings.h"
#include "core/RemoteTunables.h"
#include "engine/Engine.h"
#include "engine/storage/RemoteSettings.h"

#include <cmath>

TL_FUZZ_TARGET {
    // The helper reads the running engine's settings; one engine serves every input.
    static engine::Engine e;
    e.log.echoToStderr = false;
    engine::RemoteSettings& service = e.remote();
    std::string error;
    if (!service.ApplyJsonText(std::string(fuzz::Text(data, size)), &error)) {
        fuzz::Check(!error.empty(), "a refusal says why");
        return 0;
    }
    RSettings::ResetForTests();
    RSettings::SetDefault("NtpServersA", "a b c");
    RSettings::SetDefault("UseServerTime", true);

    // Every key of the object, plus the game's own, through each read.
    std::vector<std::string> keys = {"NtpServersA",       "UseServerTime",  "GiftValues",
                                     "NotificationHours", "CoinsForRevive", "ShareString"};
    nlohmann::json doc = nlohmann::json::parse(fuzz::Text(data, size), nullptr, false);
    if (doc.is_object())
        for (auto it = doc.begin(); it != doc.end() && keys.size() < 64; ++it) keys.push_back(it.key());
    for (const std::string& k : keys) {
        service.GetInt(k, 7);
        fuzz::Check(!std::isnan(service.GetFloat(k, 1.5f)), "a float read is a number");
        service.GetString(k, "d");
        // The helper's documented refusal of text that is not a number is its only exception.
        auto read = [](auto&& f) {
            try {
                f();
            } catch (const RSettingsFormatError&) {}
        };
        read([&] { RSettings::GetBool(k); });
        read([&] { RSettings::GetInt(k); });
        read([&] { RSettings::GetFloat(k); });
        read([&] { RSettings::GetString(k); });
        read([&] { RSettings::GetStringsArray(k); });
        for (int i : {-1, 0, 3, 1000000})
            for (bool last : {false, true}) {
                read([&] { RSettings::GetInt(k, i, last); });
                read([&] { RSettings::GetFloat(k, i, last); });
                read([&] { RSettings::GetString(k, i, last); });
            }
        const int def[] = {1, 2};
        RemoteTunables::ReadIntArray(&service, k, def, {});
    }
    const RemoteTunables tunables(&service, {});
    tunables.GiftValues();
    tunables.NotificationHours();
    tunables.CoinsForRevive();
    tunables.ShareString();
    return 0;
}
