// What an NTP server (or anyone on the path) can send back, and the server list of the
// settings: the reply checks and the time read from a reply, and the parse of each entry.
#include "platform/Ntp.h"
#include "FuzzTarget.h"

TL_FUZZ_TARGET {
    const std::span<const std::uint8_t> reply(data, size);
    // The origin the reply carries, so that the checks after it are reached too.
    std::uint64_t origin = 0;
    for (std::size_t i = 24; i < 32 && i < size; ++i) origin = origin << 8 | data[i];
    for (bool fromServer : {false, true}) {
        const platform::NtpReplyFault fault = platform::CheckNtpReply(reply, fromServer, origin);
        if (fault == platform::NtpReplyFault::None) {
            fuzz::Check(fromServer && size >= platform::kNtpPacketSize, "only a full reply from the server passes");
            const std::uint64_t ms = platform::NtpTransmitMilliseconds(reply);
            fuzz::Check(ms >= static_cast<std::uint64_t>(platform::kNtpEpochToUnixSeconds) * 1000,
                        "a passed reply is after 1970");
        }
    }
    // The same bytes as one entry of the server list, and as the list itself.
    const std::string text(fuzz::Text(data, size));
    if (const auto a = platform::ParseNtpServer(text)) {
        fuzz::Check(!a->host.empty() && a->port != 0, "an accepted entry has a host and a port");
    }
    return 0;
}
