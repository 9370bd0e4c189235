/*
 * Reads the time out of an HTTP reply and runs the request that fetches it. Start launches the
 * fetch, whose callback interprets the reply with ReadHttpTime and stores the answer in a slot
 * shared with the handle. Done, Result and WaitFor read that slot under its lock.
 */
#include "platform/HttpTime.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>

#include "engine/Text.h"

namespace platform {

namespace {

using engine::Trimmed;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from 1 March, which puts a leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted to round down: -1 gives era
    // -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // For 6 November, m - 3 is 8 and (153 * 8 + 2) / 5 is 245 days before the month, so doy is
    // 250.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and
    // 1970-01-01. 6 November 1994: 4 * 146097 + 144155 - 719468 = 9075.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool ReadNumber(const std::string& s, std::size_t at, std::size_t len, unsigned& out) {
    if (at + len > s.size()) return false;
    // Checked digit by digit because from_chars would stop at a stray character and still accept
    // "1x" as 1.
    for (std::size_t i = at; i < at + len; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    std::from_chars(s.data() + at, s.data() + at + len, out);
    return true;
}

} // namespace

std::optional<std::int64_t> ParseUnixSecondsBody(const std::string& body) {
    const std::string t = Trimmed(body);
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The parse must reach the end of the text, so "12 34" is refused; a value too large for 64
    // bits sets ec.
    if (t.empty() || ec != std::errc() || p != t.data() + t.size() || v <= 0) return std::nullopt;
    return v;
}

std::optional<std::int64_t> ParseHttpDate(const std::string& date) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": fixed positions.
    const std::string s = Trimmed(date);
    // The length is tested first, which keeps every fixed index below in range. The weekday's name
    // is not checked.
    if (s.size() != 29 || s[3] != ',' || s[4] != ' ' || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' || s[19] != ':' ||
        s[22] != ':' || s.compare(25, 4, " GMT") != 0)
        return std::nullopt;
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    unsigned month = 0;
    for (unsigned i = 0; i < kMonths.size(); ++i)
        if (s.compare(8, 3, kMonths[i]) == 0) month = i + 1;
    unsigned day = 0, year = 0, h = 0, m = 0, sec = 0;
    if (month == 0 || !ReadNumber(s, 5, 2, day) || !ReadNumber(s, 12, 4, year) || !ReadNumber(s, 17, 2, h) ||
        !ReadNumber(s, 20, 2, m) || !ReadNumber(s, 23, 2, sec))
        return std::nullopt;
    static constexpr std::array<unsigned, 12> kDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Second 60 is let through for a leap second and counts as the start of the next minute.
    if (day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) || h > 23 || m > 59 || sec > 60)
        return std::nullopt;
    // The date in the example above gives 9075 * 86400 + 31777 = 784111777.
    const std::int64_t t = DaysFromCivil(year, month, day) * 86400 + h * 3600 + m * 60 + sec;
    if (t <= 0) return std::nullopt;
    return t;
}

HttpTimeResult ReadHttpTime(const HttpResult& reply) {
    HttpTimeResult r;
    r.body = reply.body;
    if (!reply.ok) {
        r.error = reply.error.empty() ? "the request failed" : reply.error;
        return r;
    }
    if (auto v = ParseUnixSecondsBody(reply.body)) {
        r.ok = true;
        r.unixSeconds = *v;
        return r;
    }
    if (auto v = ParseHttpDate(reply.date)) {
        r.ok = true;
        r.unixSeconds = *v;
        return r;
    }
    r.error = "the reply holds no time";
    return r;
}

std::shared_ptr<HttpTimeRequest> HttpTimeRequest::Start(const std::string& url, long timeoutMs) {
    auto request = std::shared_ptr<HttpTimeRequest>(new HttpTimeRequest());
    // The fetch holds only the slot, so it may outlive the handle and whoever polled it.
    HttpRequest get;
    get.url = url;
    get.timeoutMs = timeoutMs;
    get.maxBytes = 4096; // a time is a few digits
    // For a refused address the browser build calls this before Start returns, so the slot must
    // already exist.
    FetchInBackground(std::move(get), [slot = request->_slot](HttpResult reply) {
        HttpTimeResult result = ReadHttpTime(reply);
        {
            // The result and done change under one lock, so a reader that sees done also sees the
            // whole result.
            std::lock_guard<std::mutex> guard(slot->lock);
            slot->result = std::move(result);
            slot->done = true;
        }
        slot->doneSignal.notify_all();
    });
    return request;
}

bool HttpTimeRequest::Done() const {
    std::lock_guard<std::mutex> guard(_slot->lock);
    return _slot->done;
}

std::optional<HttpTimeResult> HttpTimeRequest::Result() const {
    std::lock_guard<std::mutex> guard(_slot->lock);
    if (!_slot->done) return std::nullopt;
    return _slot->result;
}

bool HttpTimeRequest::WaitFor(std::chrono::milliseconds wait) const {
    std::unique_lock<std::mutex> guard(_slot->lock);
    // The condition is tested before waiting too, so a reply that came earlier returns at once.
    return _slot->doneSignal.wait_for(guard, wait, [this] { return _slot->done; });
}

} // namespace platform
