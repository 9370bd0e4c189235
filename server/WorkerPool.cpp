/*
 * Moves replays from request threads to child processes and brings verdicts back. Verify queues a
 * job and sleeps; one Serve thread per worker takes jobs in order, has Run exchange a frame with
 * its process, then stores the verdict and wakes the callers. The mutex guards the queue, the
 * counters, the stop flag and a job's result, while a worker's pid and pipes belong to its own
 * thread once the constructor has finished. RunWorker is the other end of the pipes, so both sides
 * must agree on the frame layout and on the hello coming first.
 */
#include "WorkerPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace scores {

namespace {

// A pipe may take only part of the buffer, so this loops until all of it is written. A signal that
// interrupts the call is retried; a closed reader gives false.
bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Returns true only when all n bytes arrived. End of file, an error or the deadline gives false,
// and the bytes read until then are lost to the caller, so the stream can't be used for frames
// afterwards. The time left is worked out anew on each pass, so a slow trickle of bytes can't
// stretch the deadline.
bool ReadAll(int fd, char* p, std::size_t n, std::chrono::steady_clock::time_point deadline) {
    while (n > 0) {
        int timeout = -1;
        if (deadline != std::chrono::steady_clock::time_point::max()) {
            // Rounded up, so that a time-out means the deadline has passed.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // The cap keeps a far deadline within poll's int; if poll wakes early because of it,
            // the loop just waits again.
            timeout = static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30));
        }
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeout);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        if (ready < 0) return false;
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// User plus system time, which is what RLIMIT_CPU counts too.
double CpuSecondsUsed() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

bool WriteFrame(int fd, const std::string& bytes) {
    if (bytes.size() > 0xffffffffu) return false;
    const auto n = static_cast<std::uint32_t>(bytes.size());
    // Low byte first: a length of 300 (0x012c) goes out as 2c 01 00 00.
    const char head[4] = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                          static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 24) & 0xff)};
    return WriteAll(fd, head, 4) && WriteAll(fd, bytes.data(), bytes.size());
}

bool ReadFrame(int fd, std::string& bytes, std::size_t maxBytes, std::chrono::steady_clock::time_point deadline) {
    unsigned char head[4];
    if (!ReadAll(fd, reinterpret_cast<char*>(head), 4, deadline)) return false;
    // The bytes are unsigned so that values from 0x80 up don't sign-extend. The top byte is
    // widened before its shift because it could overflow an int.
    const std::size_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::size_t>(head[3]) << 24);
    // Checked before the resize, so a wrong length can't cause a huge allocation. The body stays
    // unread, so the caller must give up the stream.
    if (n > maxBytes) return false;
    bytes.resize(n);
    return ReadAll(fd, bytes.data(), n, deadline);
}

// The keys are shorter than some field names (simVersion is "simulation", packHash is "pack",
// inputsHash is "inputs") and must match VerdictFromJson and WorkerVerify. The kind isn't sent: it
// is the pool's own judgement.
nlohmann::json VerdictToJson(const Verdict& v) {
    return {{"ok", v.ok},           {"error", v.error},   {"score", v.score},
            {"end", v.end},         {"steps", v.steps},   {"simulation", v.simVersion},
            {"mode", v.mode},       {"pack", v.packHash}, {"seed", v.seed},
            {"settings", v.settings}, {"inputs", v.inputsHash}, {"inhuman", v.inhuman}};
}

Verdict VerdictFromJson(const nlohmann::json& j) {
    Verdict v;
    v.kind = Verdict::Kind::Replayed;
    if (!j.is_object()) {
        v.kind = Verdict::Kind::Failed;
        v.error = "the verifier's answer was not understood";
        return v;
    }
    // An absent key keeps its default, so an answer of just "ok" and "error", as RunWorker sends
    // after an exception, is complete.
    v.ok = j.value("ok", false);
    v.error = j.value("error", std::string());
    v.score = j.value("score", std::int64_t{0});
    v.end = j.value("end", std::string());
    v.steps = j.value("steps", std::int64_t{0});
    v.simVersion = j.value("simulation", std::int64_t{0});
    v.mode = j.value("mode", std::string());
    v.packHash = j.value("pack", std::string());
    v.seed = j.value("seed", std::uint64_t{0});
    if (auto it = j.find("settings"); it != j.end() && it->is_object()) v.settings = *it;
    v.inputsHash = j.value("inputs", std::string());
    v.inhuman = j.value("inhuman", false);
    return v;
}

// ---- the worker's side -----------------------------------------------------------------------

int RunWorker(int in, int out, const nlohmann::json& hello,
              const std::function<nlohmann::json(const std::string&)>& verify, int cpuSeconds) {
    if (!WriteFrame(out, hello.dump())) return 1;
    std::string replay;
    while (ReadFrame(in, replay, 16u << 20)) {
        // The budget counts from what this worker has used so far; past it the kernel ends the
        // worker (SIGXCPU), and the pool starts another.
        rlimit cpu{};
        getrlimit(RLIMIT_CPU, &cpu);
        // The limit covers the process's whole life, so it is raised for each replay. The used
        // time is cut to whole seconds and the 1 makes up for it: with 12.9 s used and a budget of
        // 5, the limit is 18, leaving 5.1 s.
        cpu.rlim_cur = static_cast<rlim_t>(CpuSecondsUsed()) + static_cast<rlim_t>(cpuSeconds) + 1;
        // A soft limit above the hard one would make setrlimit fail. The hard limit is left as it
        // was, so the next replay can raise the soft one again.
        if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
        setrlimit(RLIMIT_CPU, &cpu);
        nlohmann::json answer;
        try {
            answer = verify(replay);
        } catch (const std::exception& e) {
            answer = {{"ok", false}, {"error", std::string("the replay could not be played: ") + e.what()}};
        }
        // Text from a replay may not be valid UTF-8, on which dump would throw; the bad bytes are
        // replaced instead.
        if (!WriteFrame(out, answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))) return 1;
    }
    return 0;
}

// ---- the pool --------------------------------------------------------------------------------

WorkerPool::WorkerPool(WorkerOptions options) : _options(std::move(options)) {
    // A worker that dies leaves a closed pipe: writing to it must fail, not end the server.
    signal(SIGPIPE, SIG_IGN);
    // Sized once and not resized later, because each Serve thread keeps a reference to its
    // element.
    _workers.resize(static_cast<std::size_t>(std::max(1, _options.workers)));
    for (std::size_t i = 0; i < _workers.size(); ++i) {
        std::string error;
        if (!Start(_workers[i], error, &_info)) {
            // The destructor doesn't run when a constructor throws, so the workers already started
            // are ended here. Stop does nothing to those not yet started.
            for (auto& w : _workers) Stop(w);
            throw std::runtime_error(error);
        }
    }
    // Threads come last, when every worker is up and _info is final.
    for (std::size_t i = 0; i < _workers.size(); ++i) _threads.emplace_back([this, i] { Serve(static_cast<int>(i)); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(_mutex);
        // Set under the mutex, so a thread that has just tested the flag can't miss the wake-up.
        _stopping = true;
    }
    _jobs.notify_all();
    _doneCv.notify_all();
    // Join before Stop: a thread may still be in Run with its worker, and finishes that replay
    // first. Jobs still queued are dropped.
    for (auto& t : _threads) t.join();
    for (auto& w : _workers) Stop(w);
}

bool WorkerPool::Start(Worker& w, std::string& error, SimulationInfo* info) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        error = std::string("cannot start a worker: ") + std::strerror(errno);
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    // Everything exec needs is made before fork: the child only moves descriptors and execs.
    std::vector<std::string> args;
    args.push_back(_options.binary);
    args.insert(args.end(), _options.args.begin(), _options.args.end());
    std::vector<char*> argv;
    // These pointers go into the strings of args, which must not change or go away before exec.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start a worker: ") + std::strerror(errno);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        // The copies made by dup2 lose the close-on-exec flag, so only they live on as the
        // worker's standard input and output.
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // Nothing of the server's (its listening socket, its database) reaches the worker.
        close_range(3, ~0u, 0);
        execv(argv[0], argv.data());
        // _exit skips the server's exit handlers and buffered output, which fork copied. The
        // parent sees the pipe close and reports a failed start.
        _exit(127);
    }
    // The parent must drop the child's ends: with its own copy of the write end open, it would not
    // see end of file when the worker dies.
    close(toChild[0]);
    close(fromChild[1]);
    w.pid = pid;
    w.in = toChild[1];
    w.out = fromChild[0];
    std::string hello;
    if (!ReadFrame(w.out, hello, 1 << 16, std::chrono::steady_clock::now() + std::chrono::seconds(30))) {
        error = "the verification worker " + _options.binary + " did not start";
        Stop(w);
        return false;
    }
    const auto j = nlohmann::json::parse(hello, nullptr, false);
    if (!j.is_object()) {
        error = "the verification worker " + _options.binary + " did not say what it plays";
        Stop(w);
        return false;
    }
    // Run passes no info when it replaces a worker, so _info isn't written while Simulation reads
    // it without a lock.
    if (info) {
        info->simVersion = j.value("simulation", std::int64_t{0});
        info->packHash = j.value("pack", std::string());
        if (auto it = j.find("settings"); it != j.end() && it->is_object()) info->settings = *it;
    }
    return true;
}

void WorkerPool::Stop(Worker& w) {
    if (w.in >= 0) close(w.in);
    if (w.out >= 0) close(w.out);
    w.in = w.out = -1;
    if (w.pid > 0) {
        kill(w.pid, SIGKILL);
        // Reaps the process so that no zombie stays behind.
        while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    w.pid = -1;
}

Verdict WorkerPool::Run(Worker& w, const std::string& replay) {
    Verdict v;
    v.kind = Verdict::Kind::Failed;
    // An earlier failure left no process here; a new one is started when the next job needs it,
    // before the deadline is set, so starting up doesn't use the replay's time.
    if (w.pid < 0) {
        std::string error;
        if (!Start(w, error)) {
            v.error = "the verifier is not available";
            std::fprintf(stderr, "scores: %s\n", error.c_str());
            return v;
        }
    }
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + _options.wall;
    if (!WriteFrame(w.in, replay) || !ReadFrame(w.out, answer, 1 << 20, deadline)) {
        // Too slow, out of CPU time or crashed: the replay is refused and the worker replaced.
        int status = 0;
        // Read before the kill and the wait, whose own time must not count as the replay's.
        const bool timedOut = std::chrono::steady_clock::now() >= deadline;
        kill(w.pid, SIGKILL);
        waitpid(w.pid, &status, 0);
        w.pid = -1;
        close(w.in);
        close(w.out);
        w.in = w.out = -1;
        // The exit status tells a spent CPU budget from a crash; Stop discards it, so the cleanup
        // is done here.
        const bool cpu = WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU);
        v.error = timedOut || cpu ? "the replay took too long to play" : "the replay could not be played";
        return v;
    }
    // Parsing without exceptions turns a malformed answer into a non-object, which VerdictFromJson
    // reports as Failed.
    const auto j = nlohmann::json::parse(answer, nullptr, false);
    return VerdictFromJson(j);
}

void WorkerPool::Serve(int index) {
    Worker& w = _workers[static_cast<std::size_t>(index)];
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(_mutex);
            _jobs.wait(lock, [&] { return _stopping || !_queue.empty(); });
            // Stopping wins over jobs that are still queued.
            if (_stopping) return;
            job = _queue.front();
            _queue.pop_front();
        }
        // Run without the lock, so other workers and new submissions go on during a replay.
        Verdict v = Run(w, job->replay);
        {
            std::lock_guard lock(_mutex);
            job->verdict = std::move(v);
            job->done = true;
            --_inFlight;
        }
        // All callers wait on one condition variable, so waking just one could wake the wrong one.
        _doneCv.notify_all();
    }
}

Verdict WorkerPool::Verify(const std::string& replay) {
    // Shared, because at a stop the caller may leave while a Serve thread still holds the job.
    auto job = std::make_shared<Job>();
    job->replay = replay;
    std::unique_lock lock(_mutex);
    // Jobs being played have left the queue: with 2 workers busy and 64 jobs waiting, the next one
    // gets Busy.
    if (static_cast<int>(_queue.size()) >= _options.queue) {
        Verdict busy;
        busy.kind = Verdict::Kind::Busy;
        busy.error = "the server is busy replaying other runs";
        return busy;
    }
    _queue.push_back(job);
    ++_inFlight;
    _jobs.notify_one();
    _doneCv.wait(lock, [&] { return job->done || _stopping; });
    if (!job->done) {
        Verdict stopped;
        // The kind stays at its default, Failed.
        stopped.error = "the server is stopping";
        return stopped;
    }
    return job->verdict;
}

int WorkerPool::InFlight() {
    std::lock_guard lock(_mutex);
    return _inFlight;
}

int WorkerPool::Waiting() {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_queue.size());
}

} // namespace scores
