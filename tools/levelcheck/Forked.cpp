/*
 * Spreads jobs over forked children, each joined to the caller by two pipes. The caller sends an
 * index; the child runs the job and answers with the index, a length and the text, then waits for
 * the next. A poll loop gathers the answers and gives each worker new work as it becomes free, so
 * long jobs do not hold up short ones. Closing a worker's job pipe is what tells it to finish. If
 * no child can be started, the jobs run in the caller.
 */
#include "levelcheck/Forked.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>

namespace levelcheck {

namespace {

// write may accept only part of the data, so the loop goes on from where it stopped; a call
// interrupted by a signal is simply repeated. Zero bytes succeed at once, which is the case for an
// empty text.
bool WriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        // Zero means the other end is closed. In a child that is the normal end of work; in the
        // caller it means the worker is gone.
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The child's loop: a job index in, its length-prefixed text out, until the pipe closes.
[[noreturn]] void Serve(int in, int out, const std::function<std::string(size_t)>& job) {
    uint64_t index = 0;
    while (ReadAll(in, &index, sizeof index)) {
        const std::string text = job(static_cast<size_t>(index));
        const uint64_t len = text.size();
        // The order index, length, text is the protocol; the reads in RunForked must match it
        // field by field.
        if (!WriteAll(out, &index, sizeof index) || !WriteAll(out, &len, sizeof len) ||
            !WriteAll(out, text.data(), text.size()))
            break;
    }
    // No exit handlers: they belong to the parent (its test framework, its buffered output).
    ::_exit(0);
}

struct Worker {
    pid_t pid = -1;
    // -1 marks an end that is already closed, so that no descriptor is closed twice.
    int in = -1, out = -1; // our ends: jobs to it, results from it
    bool busy = false;
    size_t job = 0;
};

} // namespace

std::vector<std::optional<std::string>> RunForked(const std::vector<size_t>& order, size_t jobs, int workers,
                                                  const std::function<std::string(size_t)>& job,
                                                  const std::function<void(size_t)>& onDone) {
    // Each index in `order` must be below `jobs`. Entries that `order` does not mention stay
    // empty.
    std::vector<std::optional<std::string>> results(jobs);
    if (workers <= 1 || order.size() <= 1) {
        for (size_t i : order) {
            results[i] = job(i);
            if (onDone) onDone(i);
        }
        return results;
    }
    std::fflush(nullptr); // nothing buffered is written twice
    // A worker that died must not take the caller with it on the next write to its pipe.
    struct IgnorePipe {
        // With the signal ignored, writing to a dead worker fails with an error, which WriteAll
        // returns as false.
        void (*old)(int) = ::signal(SIGPIPE, SIG_IGN);
        ~IgnorePipe() { ::signal(SIGPIPE, old); }
    } ignorePipe;
    std::vector<Worker> pool;
    for (int w = 0; w < workers && static_cast<size_t>(w) < order.size(); ++w) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0) break;
        if (::pipe(fromChild) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            // The fork copied the caller's ends for the earlier workers. Left open here, they
            // would keep those workers' job pipes alive after the caller closed its own, and they
            // would never see the end of input.
            for (const Worker& o : pool) {
                ::close(o.in);
                ::close(o.out);
            }
            Serve(toChild[0], fromChild[1], job);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (pid < 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            break;
        }
        pool.push_back({pid, toChild[1], fromChild[0]});
    }
    // With one worker the call takes the in-process branch, so it recurses only once.
    if (pool.empty()) return RunForked(order, jobs, 1, job, onDone);

    size_t next = 0;
    auto give = [&](Worker& w) {
        // Nothing left to hand out: closing the job pipe ends the child's loop.
        if (next >= order.size()) {
            if (w.in >= 0) ::close(w.in);
            w.in = -1;
            return;
        }
        const uint64_t index = order[next];
        if (!WriteAll(w.in, &index, sizeof index)) {
            // Gone: the job stays for another worker.
            ::close(w.in);
            w.in = -1;
            w.busy = false;
            return;
        }
        // Moves on only after a complete write, so a job that could not be delivered is still next
        // in line.
        ++next;
        w.busy = true;
        w.job = static_cast<size_t>(index);
    };
    for (Worker& w : pool) give(w);
    size_t open = pool.size();
    while (open > 0) {
        std::vector<pollfd> fds;
        std::vector<Worker*> who;
        for (Worker& w : pool)
            if (w.out >= 0) {
                fds.push_back({w.out, POLLIN, 0});
                who.push_back(&w);
            }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *who[k];
            uint64_t index = 0, len = 0;
            std::string text;
            // The length is tested before the text is sized, so a garbled header cannot demand a
            // huge allocation; answers must stay below 1 GiB.
            bool ok = ReadAll(w.out, &index, sizeof index) && ReadAll(w.out, &len, sizeof len) && len < (1u << 30);
            if (ok) {
                text.resize(static_cast<size_t>(len));
                ok = ReadAll(w.out, text.data(), text.size());
            }
            if (!ok || index != w.job) {
                // The worker died (or garbled its answer): its job is lost, the others go on.
                ::close(w.out);
                w.out = -1;
                if (w.in >= 0) ::close(w.in);
                w.in = -1;
                // A lost job is reported as done although its result stays empty, so a count of
                // finished jobs still adds up. An idle worker has nothing to report.
                if (w.busy && onDone) onDone(w.job);
                w.busy = false;
                --open;
                continue;
            }
            results[w.job] = std::move(text);
            w.busy = false;
            if (onDone) onDone(w.job);
            give(w);
            // `give` found no more work or could not deliver it; either way this worker is
            // finished with and leaves the poll set.
            if (!w.busy && w.in < 0) {
                ::close(w.out);
                w.out = -1;
                --open;
            }
        }
    }
    for (Worker& w : pool) {
        // The job pipe has to be closed before waiting, or a child still reading from it would
        // never exit and waitpid would not return.
        if (w.in >= 0) ::close(w.in);
        if (w.out >= 0) ::close(w.out);
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
    }
    // Jobs never handed out because every worker died run here.
    for (size_t i = next; i < order.size(); ++i) {
        results[order[i]] = job(order[i]);
        if (onDone) onDone(order[i]);
    }
    return results;
}

} // namespace levelcheck
