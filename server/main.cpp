// tumbolunex-scores: the score server (see README.md, "The score server").
//
//   tumbolunex-scores [serve] [options]    serve the boards
//   tumbolunex-scores hide PLAYER --db URL  take a player (hex key or name) off the boards
//   tumbolunex-scores show PLAYER --db URL  put them back
//   tumbolunex-scores migrate --db URL      bring a database's schema up to date and stop
//   tumbolunex-scores worker                (started by the server itself: replays on stdin)
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Crypto.h"
#include "HttpFront.h"
#include "Store.h"
#include "WorkerGame.h"
#include "WorkerPool.h"

namespace {

// The defaults quoted here are plain text: those for workers, queue and CPU seconds are set in
// WorkerOptions and the wall limit in main, so a change there needs one here.
const char* kUsage =
    "usage: tumbolunex-scores [serve] [options]\n"
    "       tumbolunex-scores hide|show PLAYER --db URL\n"
    "       tumbolunex-scores migrate --db URL\n"
    "options:\n"
    "  --db URL             SQLite file (default scores.sqlite) or postgresql://...\n"
    "  --host ADDR          address to listen on (default 127.0.0.1)\n"
    "  --port N             port (default 8787; 0 picks a free one)\n"
    "  --origin ORIGIN      a page origin allowed by CORS (repeatable; * for any)\n"
    "  --trust-proxy ADDR   believe X-Forwarded-For from this address (repeatable)\n"
    "  --cert FILE --key FILE  serve HTTPS with this PEM certificate and key\n"
    "  --threads N          connections served at once (default 8)\n"
    "  --connections N      connections waiting beyond those (default 64)\n"
    "  --backlog N          connections the kernel holds until they are taken (default 1024)\n"
    "  --workers N          verification worker processes (default 2)\n"
    "  --queue N            submissions waiting for a worker (default 64)\n"
    "  --cpu-seconds N      CPU budget of one replay (default 5)\n"
    "  --wall-seconds N     wall-clock limit of one replay (default 10)\n"
    "  --address-limit N    requests a second per address (default 4, bursts of 30 times that)\n"
    "  --key-limit N        submissions and changes a minute per key (default 12)\n"
    "  --simulations LIST   accepted simulation versions, comma-separated (default: the workers')\n"
    "  --settings FILE      JSON array of the accepted sets of play-changing remote settings\n"
    "  --words FILE         the words refused in names, one a line\n"
    "  --user NAME          started as root: run as this user (the server never runs as root)\n"
    "  --port-file FILE     write the port listened on to FILE\n";

// The handler only sets this flag, of a type a signal handler may write; the watch thread in main
// does the actual stopping.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// Gives up root for good, or returns false with the reason in error. A process that isn't root
// passes unchanged, and its --user is then ignored. A user whose uid is 0 is refused like an
// unknown one.
bool DropRoot(const std::string& user, std::string& error) {
    if (geteuid() != 0) return true;
    if (user.empty()) {
        error = "the score server does not run as root: give --user NAME to run as that user";
        return false;
    }
    const passwd* pw = getpwnam(user.c_str());
    if (!pw || pw->pw_uid == 0) {
        error = "--user " + user + ": no such user, or root";
        return false;
    }
    // The order matters: groups first, then the group id, and the user id last, since without root
    // the process could no longer change its groups. The final setuid(0) has to fail; if it
    // succeeds, root could be regained and the drop counts as failed.
    if (initgroups(pw->pw_name, pw->pw_gid) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0 ||
        setuid(0) == 0) {
        error = "cannot become user " + user;
        return false;
    }
    return true;
}

// Accepts text only when it is a number to its last character and within lo to hi; out is left
// alone otherwise. "12x" stops after 2 of 3 characters and is refused, while empty text or a
// number too large for a long makes stol throw, which also gives false.
bool ParseInt(const std::string& text, int lo, int hi, int& out) {
    try {
        std::size_t used = 0;
        const long v = std::stol(text, &used);
        if (used != text.size() || v < lo || v > hi) return false;
        out = static_cast<int>(v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string command = "serve";
    // Only the first argument can name the command, and only without a leading "--"; with none, as
    // in "--port 9000", the program serves.
    if (!args.empty() && args[0].rfind("--", 0) != 0) {
        command = args[0];
        args.erase(args.begin());
    }
    // Handled before the options and the change of user: a worker already runs as the user the
    // server had when it forked. Standard output carries the frames, so nothing else may be
    // printed there in this mode.
    if (command == "worker") {
        int cpu = 5;
        // Matches the arguments that the serve branch builds below. With any other arguments the
        // budget stays at 5 s; a bad number exits with 2.
        if (args.size() == 2 && args[0] == "--cpu-seconds" && !ParseInt(args[1], 1, 3600, cpu)) return 2;
        return scores::RunWorker(0, 1, scores::WorkerHello(), scores::WorkerVerify, cpu);
    }

    std::string db = "scores.sqlite", user, portFile, settingsFile, wordsFile, player;
    scores::HttpOptions http;
    scores::WorkerOptions work;
    scores::ServiceConfig config;
    int wallSeconds = 10;
    int limit = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and moves the loop past it, whatever it looks like:
        // "--db --port" makes "--port" the database. Returns false at the end of the list.
        const auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        // False both for a missing value and for one outside lo to hi; the check after the chain
        // reports either.
        const auto number = [&](int lo, int hi, int& out) {
            std::string t;
            return value(t) && ParseInt(t, lo, hi, out);
        };
        std::string text;
        bool ok = true;
        if (a == "--db") ok = value(db);
        else if (a == "--host") ok = value(http.host);
        else if (a == "--port") ok = number(0, 65535, http.port);
        else if (a == "--origin") {
            ok = value(text);
            // Added even when the value was missing, which does no harm: the program then exits
            // before using the list.
            http.origins.push_back(text);
        } else if (a == "--trust-proxy") {
            ok = value(text);
            http.proxies.push_back(text);
        }
        else if (a == "--cert") ok = value(http.cert);
        else if (a == "--key") ok = value(http.key);
        else if (a == "--threads") ok = number(1, 1024, http.threads);
        else if (a == "--connections") ok = number(1, 100000, http.queue);
        else if (a == "--backlog") ok = number(1, 65535, http.backlog);
        else if (a == "--workers") ok = number(1, 256, work.workers);
        else if (a == "--queue") ok = number(1, 100000, work.queue);
        else if (a == "--cpu-seconds") ok = number(1, 3600, work.cpuSeconds);
        else if (a == "--wall-seconds") ok = number(1, 3600, wallSeconds);
        else if (a == "--address-limit") {
            ok = number(1, 1000000, limit);
            config.addressPerSecond = limit;
            // The burst is 30 seconds' worth: a limit of 4 allows 4 a second and 120 at once.
            config.addressBurst = 30.0 * limit;
        } else if (a == "--key-limit") {
            ok = number(1, 1000000, limit);
            // The option is per minute and the setting per second, so 12 becomes 0.2; dividing by
            // 60.0 avoids an integer division, which would give 0. The burst is the limit but at
            // least 5, so a limit of 3 still lets 5 through together.
            config.keyPerSecond = limit / 60.0;
            config.keyBurst = std::max(5, limit);
        }
        else if (a == "--settings") ok = value(settingsFile);
        else if (a == "--words") ok = value(wordsFile);
        else if (a == "--user") ok = value(user);
        else if (a == "--port-file") ok = value(portFile);
        else if (a == "--simulations") {
            ok = value(text);
            std::stringstream in(text);
            std::string item;
            // Stops at the first bad item: "7,8" adds both versions, while "7,x" or "7,,8" fails
            // the whole option.
            while (ok && std::getline(in, item, ',')) {
                int v = 0;
                ok = ParseInt(item, 0, INT_MAX, v);
                config.simVersions.insert(v);
            }
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if ((command == "hide" || command == "show") && player.empty() && a.rfind("--", 0) != 0) {
            player = a;
        } else {
            std::fprintf(stderr, "tumbolunex-scores: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
        // One check for every branch above; a still names the option, because value moves the
        // index and not this reference.
        if (!ok) {
            std::fprintf(stderr, "tumbolunex-scores: %s: a value is missing or out of range\n", a.c_str());
            return 2;
        }
    }
    // True when exactly one of the two was given.
    if (http.cert.empty() != http.key.empty()) {
        std::fprintf(stderr, "tumbolunex-scores: --cert and --key go together\n");
        return 2;
    }
    std::string error;
    // Done before the words and settings are read, the database is opened or a worker starts, so
    // all of these happen as the target user, who needs access to those files. It applies to hide,
    // show and migrate as well.
    if (!DropRoot(user, error)) {
        std::fprintf(stderr, "tumbolunex-scores: %s\n", error.c_str());
        return 1;
    }
    // libsodium has to be initialised before its functions are used, so this comes ahead of the
    // store and the service.
    if (!scores::CryptoReady()) {
        std::fprintf(stderr, "tumbolunex-scores: libsodium cannot start\n");
        return 1;
    }
    if (!wordsFile.empty() && !scores::NameRules::FromFile(wordsFile, config.names, error)) {
        std::fprintf(stderr, "tumbolunex-scores: --words %s\n", error.c_str());
        return 1;
    }
    if (!settingsFile.empty()) {
        std::ifstream in(settingsFile);
        const auto j = nlohmann::json::parse(in, nullptr, false);
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "tumbolunex-scores: --settings %s: cannot be read\n", settingsFile.c_str());
            return 1;
        }
        if (!j.is_array()) {
            std::fprintf(stderr, "tumbolunex-scores: --settings %s: not a JSON array of objects\n", settingsFile.c_str());
            return 1;
        }
        for (std::size_t k = 0; k < j.size(); ++k) {
            // Every item must be an object, or the server doesn't start; the message counts items
            // from 0.
            if (!j[k].is_object()) {
                std::fprintf(stderr, "tumbolunex-scores: --settings %s: item %zu: not an object\n", settingsFile.c_str(), k);
                return 1;
            }
            config.settings.push_back(j[k]);
        }
    }

    // Exceptions from here on, such as the pool's when a worker can't start, end as one line on
    // standard error and exit code 1.
    try {
        if (command == "migrate" || command == "hide" || command == "show") {
            scores::Store store(db, 1);
            if (command == "migrate") {
                std::printf("schema version %d\n", store.SchemaVersion());
                return 0;
            }
            if (player.empty()) {
                std::fprintf(stderr, "tumbolunex-scores: %s needs a player (hex key or name)\n", command.c_str());
                return 2;
            }
            const int n = store.SetHidden(player, command == "hide");
            std::printf("%d player%s %s\n", n, n == 1 ? "" : "s", command == "hide" ? "hidden" : "shown");
            // Exit code 1 when no player matched, so a script can tell.
            return n > 0 ? 0 : 1;
        }
        // Reached by serve and by unknown names, since the other commands have returned by now.
        if (command != "serve") {
            std::fprintf(stderr, "tumbolunex-scores: unknown command %s\n%s", command.c_str(), kUsage);
            return 2;
        }
        work.binary = "/proc/self/exe";
        char self[PATH_MAX];
        // Resolves the link to the program's real path for starting workers; if that fails, the
        // link itself is used. readlink adds no terminating zero, so the length it returns is what
        // bounds the string.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) work.binary.assign(self, static_cast<std::size_t>(n));
        // Read back by the worker branch at the top of main, which expects exactly these two
        // arguments after the command and the same range, 1 to 3600.
        work.args = {"worker", "--cpu-seconds", std::to_string(work.cpuSeconds)};
        work.wall = std::chrono::seconds(wallSeconds);

        // Each object is built on the ones before it, and they are destroyed in reverse: the front
        // goes first, then the service, then the pool, which joins its threads and ends its
        // workers, and the store last.
        scores::Store store(db, http.threads);
        scores::WorkerPool pool(work);
        if (pool.Simulation().simVersion == 0)
            std::fprintf(stderr, "scores: built without the game's simulation: every run will be refused\n");
        scores::ScoresService service(store, pool, config);
        scores::HttpFront front(service, http);
        if (!front.Bind(error)) {
            std::fprintf(stderr, "tumbolunex-scores: %s\n", error.c_str());
            return 1;
        }
        // Written after Bind, so with --port 0 it holds the port really picked, and a script
        // waiting for the file finds the port already bound.
        if (!portFile.empty()) std::ofstream(portFile) << front.Port() << "\n";
        // Installed only now: until here a signal has its default effect and simply ends the
        // process, as there is no front to stop yet.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        // Stopping the front is more than a signal handler may do, so this thread checks the flag
        // every 100 ms and calls Stop from ordinary code, which lets Run return.
        std::thread watch([&] {
            while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            front.Stop();
        });
        std::fprintf(stderr, "scores: %s database, simulation %lld, serving %s://%s:%d\n",
                     std::string(store.Kind()).c_str(), static_cast<long long>(pool.Simulation().simVersion),
                     http.cert.empty() ? "http" : "https", http.host.c_str(), front.Port());
        front.Run();
        // Run may also return without a signal; setting the flag lets the watch thread leave its
        // loop, as the join would otherwise wait forever. The join must come before front is
        // destroyed, since the thread uses it.
        gStop = 1;
        watch.join();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumbolunex-scores: %s\n", e.what());
        return 1;
    }
}
