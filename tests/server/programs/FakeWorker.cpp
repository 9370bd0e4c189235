// A verification worker on the tests' made-up replay format, which can also misbehave on
// request: {"spin": true} burns CPU, {"sleep": MS} waits, {"crash": true} aborts.
#include <cstdlib>

#include "WorkerPool.h"
#include "server/support/FakeReplay.h"

int main(int argc, char** argv) {
    const int cpu = argc > 1 ? std::atoi(argv[1]) : 1;
    const nlohmann::json hello = {{"simulation", scores_test::kFakeSimulation}, {"pack", ""}};
    return scores::RunWorker(0, 1, hello, [](const std::string& replay) {
        const auto j = nlohmann::json::parse(replay, nullptr, false);
        if (j.is_object() && j.value("crash", false)) std::abort();
        if (j.is_object() && j.value("spin", false)) {
            volatile unsigned long x = 0;
            for (;;) x = x + 1;
        }
        if (j.is_object() && j.contains("sleep"))
            std::this_thread::sleep_for(std::chrono::milliseconds(j.value("sleep", 0)));
        return scores::VerdictToJson(scores_test::FakeVerdict(replay));
    }, cpu);
}
