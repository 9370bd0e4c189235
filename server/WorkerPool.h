// Replays run in worker processes, never in the server's own: a hostile replay runs game code,
// and the engine keeps one current engine per process. Each worker is the server's binary
// started again in its worker mode (or another binary built on RunWorker), fed replays one at
// a time on its standard input and answering on its standard output. A worker gets a CPU
// budget per replay (RLIMIT_CPU, which ends it past the budget) and the pool a wall-clock
// limit (it kills a worker that takes longer and starts a new one). Submissions wait in a
// bounded queue; when it is full, Verify answers Busy at once.
//
// Frames both ways: a 4-byte little-endian length, then the bytes (a replay in, JSON out).
// A worker first writes a hello frame: the simulation it plays (SimulationInfo as JSON).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Verifier.h"

namespace scores {

struct WorkerOptions {
    std::string binary;                             // the program to start
    std::vector<std::string> args;                  // its arguments (the worker mode)
    int workers = 2;
    int queue = 64;                                 // submissions waiting, beyond those being replayed
    int cpuSeconds = 5;                             // CPU budget per replay
    std::chrono::milliseconds wall{10000};          // wall-clock limit per replay
};

class WorkerPool final : public Verifier {
public:
    explicit WorkerPool(WorkerOptions options); // starts the workers; throws when the first cannot start
    ~WorkerPool() override;
    Verdict Verify(const std::string& replay) override;
    SimulationInfo Simulation() const override { return _info; }
    int Waiting();   // submissions in the queue
    int InFlight();  // submissions in the queue or being played

private:
    struct Job {
        std::string replay;
        Verdict verdict;
        bool done = false;
    };
    struct Worker {
        pid_t pid = -1;
        int in = -1, out = -1; // our ends: we write `in`, read `out`
    };
    bool Start(Worker& w, std::string& error, SimulationInfo* info = nullptr);
    void Stop(Worker& w);
    void Serve(int index);
    Verdict Run(Worker& w, const std::string& replay);

    WorkerOptions _options;
    SimulationInfo _info;
    std::mutex _mutex;
    std::condition_variable _jobs, _doneCv;
    std::deque<std::shared_ptr<Job>> _queue;
    bool _stopping = false;
    int _inFlight = 0;
    std::vector<Worker> _workers;
    std::vector<std::thread> _threads;
};

// The worker's side: reads replays from `in`, answers with `verify`'s JSON on `out`, until its
// input closes. `hello` is written first. Each replay runs under a CPU budget of `cpuSeconds`.
int RunWorker(int in, int out, const nlohmann::json& hello,
              const std::function<nlohmann::json(const std::string&)>& verify, int cpuSeconds);

// Frame I/O, shared by both sides. ReadFrame gives up at `deadline` (and on a frame longer than
// `maxBytes`).
bool WriteFrame(int fd, const std::string& bytes);
bool ReadFrame(int fd, std::string& bytes, std::size_t maxBytes,
               std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

} // namespace scores
