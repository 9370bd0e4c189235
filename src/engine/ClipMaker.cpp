/*
 * Makes sound clips one at a time from a queue and holds each one's bytes until Take collects
 * them. Start fills the queue; from then on either the thread in Work or the caller through
 * MakeSome runs MakeNext until nothing is left. The lock guards the queue, states, bytes and
 * notes, but isn't held while the provider runs, so Take needn't wait for a clip in the making.
 */
#include "engine/ClipMaker.h"

#include <algorithm>
#include <chrono>

namespace engine {

ClipMaker::~ClipMaker() {
    // A joinable std::thread has to be joined before it is destroyed, or the program terminates.
    _stop.store(true);
    if (_worker.joinable()) _worker.join();
}

void ClipMaker::Start(Provider provider, std::vector<std::string> clips, Worker worker) {
    if (_started || !provider) return;
    _started = true;
    _byCaller = !kThreads || worker == Worker::Caller;
    // Set before the thread starts, because MakeNext calls it without the lock.
    _provider = std::move(provider);
    {
        std::lock_guard<std::mutex> g(_lock);
        for (auto& c : clips) {
            // A name given twice is queued once.
            if (_state.count(c)) continue;
            _state[c] = State::Pending;
            _queue.push_back(std::move(c));
        }
    }
    if (!_byCaller) _worker = std::thread([this] { Work(); });
}

int ClipMaker::MakeSome(double budget) {
    if (!_byCaller || _finished.load()) return 0;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int made = 0;
    do {
        // An empty queue is final, since only the first accepted Start adds clips to it.
        if (!MakeNext()) {
            _finished.store(true);
            break;
        }
        ++made;
    } while (std::chrono::duration<double>(Clock::now() - start).count() < budget);
    return made;
}

ClipMaker::State ClipMaker::Take(const std::string& clip, std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> g(_lock);
    const auto it = _state.find(clip);
    if (it == _state.end()) return State::Unknown;
    if (it->second == State::Pending) {
        // Wanted now: made next (unless it is in the worker's hands already).
        if (auto q = std::find(_queue.begin(), _queue.end(), clip); q != _queue.end() && q != _queue.begin()) {
            _queue.erase(q);
            _queue.push_front(clip);
        }
        return State::Pending;
    }
    if (it->second == State::Ready) {
        out = std::move(_ready[clip]);
        _ready.erase(clip);
        it->second = State::Taken;
        return State::Ready;
    }
    return State::Taken;
}

std::vector<std::string> ClipMaker::TakeNotes() {
    std::lock_guard<std::mutex> g(_lock);
    std::vector<std::string> out;
    out.swap(_notes);
    return out;
}

void ClipMaker::Work() {
    while (!_stop.load() && MakeNext()) {}
    _finished.store(true);
}

bool ClipMaker::MakeNext() {
    std::string clip;
    {
        std::lock_guard<std::mutex> g(_lock);
        if (_queue.empty()) return false;
        clip = std::move(_queue.front());
        _queue.pop_front();
    }
    std::string note;
    std::vector<uint8_t> bytes = _provider(clip, note);
    std::lock_guard<std::mutex> g(_lock);
    if (!note.empty()) _notes.push_back(std::move(note));
    _ready[clip] = std::move(bytes);
    _state[clip] = State::Ready;
    return true;
}

} // namespace engine
