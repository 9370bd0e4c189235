// A score server that verifies the tests' made-up replays in process, for tests that run
// several servers on one database: test-server --db URL --port-file FILE
#include <csignal>
#include <fstream>
#include <thread>

#include "HttpFront.h"
#include "server/support/FakeReplay.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
} // namespace

int main(int argc, char** argv) {
    std::string db, portFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--db") db = argv[i + 1];
        if (a == "--port-file") portFile = argv[i + 1];
    }
    scores::Store store(db, 4);
    scores_test::FakeVerifier verifier;
    scores::ServiceConfig config;
    config.addressBurst = 1e6;
    config.keyBurst = 1e6;
    scores::ScoresService service(store, verifier, config);
    scores::HttpOptions http;
    http.port = 0;
    scores::HttpFront front(service, http);
    std::string error;
    if (!front.Bind(error)) return 1;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::thread watch([&] {
        while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        front.Stop();
    });
    // The port file appears whole: written aside and renamed.
    std::ofstream(portFile + ".tmp") << front.Port() << "\n";
    std::rename((portFile + ".tmp").c_str(), portFile.c_str());
    front.Run();
    gStop = 1;
    watch.join();
    return 0;
}
