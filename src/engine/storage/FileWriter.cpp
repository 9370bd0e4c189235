/*
 * Runs whole-file writes either inside the Write call or on one worker thread fed by a queue. In
 * the threaded mode Write queues a job, Run takes it off and performs it, and the outcome waits in
 * _reports until Poll or Wait hands it to the callbacks on the calling thread. The queue, the
 * reports, the counters and the busy and stop flags are shared under _mutex.
 */
#include "engine/storage/FileWriter.h"

#include <algorithm>

namespace engine {

FileWriter::Mode FileWriter::DefaultMode() {
#ifdef __EMSCRIPTEN__
    return Mode::Inline;
#else
    return Mode::Background;
#endif
}

FileWriter::~FileWriter() {
    {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return _queue.empty() && !_busy; });
        // Set under the mutex, so Run cannot miss it between testing its condition and going to
        // sleep.
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

FileWriter::Outcome FileWriter::Perform(Job& job) {
    // From the folder's flush on, the new file is already under its name.
    FileStep reached = FileStep::Write;
    FileHooks hooks = job.hooks;
    // Notes each step before it runs, so a failure leaves `reached` at the step that failed:
    // Rename gives inPlace false, SyncFolder gives it true.
    hooks.beforeStep = [&reached, outer = job.hooks.beforeStep](FileStep step) {
        reached = step;
        return outer ? outer(step) : true;
    };
    Outcome outcome;
    outcome.ok = WriteFileAtomically(job.path, job.bytes, hooks, &outcome.error);
    outcome.inPlace = outcome.ok || reached == FileStep::SyncFolder;
    return outcome;
}

void FileWriter::Write(const std::string& path, std::vector<unsigned char> bytes, FileHooks hooks, Done done) {
    Job job{path, std::move(bytes), std::move(hooks), {}};
    if (done) job.done.push_back(std::move(done));
    if (_mode == Mode::Inline) {
        Report report{std::move(job.done), Perform(job)};
        {
            std::lock_guard lock(_mutex);
            ++_written;
        }
        std::vector<Report> one;
        one.push_back(std::move(report));
        Deliver(one);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        // At most one job per path waits here, and the one being written has already left the
        // queue. With A and B waiting, a new A leaves B, A.
        const auto waiting = std::find_if(_queue.begin(), _queue.end(), [&](const Job& j) { return j.path == path; });
        if (waiting != _queue.end()) {
            // Its listeners hear how the newer bytes fared: those are what they were waiting for.
            job.done.insert(job.done.begin(), std::make_move_iterator(waiting->done.begin()),
                            std::make_move_iterator(waiting->done.end()));
            _queue.erase(waiting);
            ++_replaced;
        }
        _queue.push_back(std::move(job));
        if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
    }
    _wake.notify_one();
}

void FileWriter::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
        if (_queue.empty()) return; // stopping, and nothing left
        Job job = std::move(_queue.front());
        _queue.pop_front();
        _busy = true;
        // Write and Poll can go on during the slow disk work; _busy keeps Wait from taking an
        // empty queue for finished work.
        lock.unlock();
        Outcome outcome = Perform(job);
        lock.lock();
        _busy = false;
        ++_written;
        _reports.push_back(Report{std::move(job.done), std::move(outcome)});
        if (_queue.empty()) _idle.notify_all();
    }
}

void FileWriter::Deliver(std::vector<Report>& reports) {
    for (Report& r : reports)
        for (Done& d : r.done)
            if (d) d(r.outcome);
}

void FileWriter::Poll() {
    std::vector<Report> reports;
    {
        std::lock_guard lock(_mutex);
        // Taking the reports out first lets callbacks run without the mutex, so they may call
        // Write themselves.
        reports.swap(_reports);
    }
    Deliver(reports);
}

void FileWriter::Wait() {
    {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return _queue.empty() && !_busy; });
    }
    Poll();
}

bool FileWriter::Idle() const {
    std::lock_guard lock(_mutex);
    return _queue.empty() && !_busy;
}

int FileWriter::written() const {
    std::lock_guard lock(_mutex);
    return _written;
}

int FileWriter::replaced() const {
    std::lock_guard lock(_mutex);
    return _replaced;
}

} // namespace engine
