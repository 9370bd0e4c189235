/*
 * Makes a list of named clips ahead of need and hands each one's bytes over once. Start fills a
 * queue, which either a worker thread drains through Work or the caller drains in slices through
 * MakeSome; both go through MakeNext. Take collects a finished clip or moves a pending one to the
 * front. The queue, states, finished bytes and notes are shared under one lock.
 */
#include "engine/ClipMaker.h"

#include <algorithm>
#include <chrono>

namespace engine {

// The stop flag is read only between clips, so the join waits for a clip already being made.
ClipMaker::~ClipMaker() {
    _stop.store(true);
    if (_worker.joinable()) _worker.join();
}

void ClipMaker::Start(Provider provider, std::vector<std::string> clips, Worker worker) {
    if (_started || !provider) return;
    _started = true;
    _byCaller = !kThreads || worker == Worker::Caller;
    _provider = std::move(provider);
    {
        std::lock_guard<std::mutex> g(_lock);
        for (auto& c : clips) {
            // A repeated name is queued once.
            if (_state.count(c)) continue;
            _state[c] = State::Pending;
            _queue.push_back(std::move(c));
        }
    }
    if (!_byCaller) _worker = std::thread([this] { Work(); });
}

// Makes at least one attempt whatever the budget, then goes on only while the time left exceeds
// the longest clip so far. With a budget of 10 ms and clips of 4 ms, it makes two and stops with 2
// ms left.
int ClipMaker::MakeSome(double budget) {
    if (!_byCaller || _finished.load()) return 0;
    const auto now = [this] {
        if (_clock) return _clock();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const double start = now();
    int made = 0;
    double left = budget;
    do {
        const double began = now();
        const Made m = MakeNext(left);
        if (m == Made::Nothing) {
            _finished.store(true);
            break;
        }
        if (m == Made::Piece) break; // its time is spent; the rest of the clip comes next frame
        ++made;
        const double end = now();
        _longest = std::max(_longest, end - began);
        left = budget - (end - start);
    } while (left > _longest);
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
        // The bytes are moved out, so later calls for this clip get Taken and leave `out` alone.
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
    while (!_stop.load() && MakeNext(0) == Made::Clip) {}
    _finished.store(true);
}

ClipMaker::Made ClipMaker::MakeNext(double budget) {
    std::string clip;
    const bool inPieces = _byCaller && _pieces;
    {
        std::lock_guard<std::mutex> g(_lock);
        if (_queue.empty()) return Made::Nothing;
        clip = _queue.front();
        // A clip made in pieces stays in the queue until it is whole, so that asking for it
        // keeps it in line (or moves another one before it, whose pieces then come first).
        if (!inPieces) _queue.pop_front();
    }
    std::string note;
    std::vector<uint8_t> bytes;
    // Runs without the lock, so Take never waits for a clip being made.
    const bool whole = inPieces ? _pieces(clip, bytes, note, budget) : (bytes = _provider(clip, note), true);
    std::lock_guard<std::mutex> g(_lock);
    if (!note.empty()) _notes.push_back(std::move(note));
    if (!whole) return Made::Piece;
    // Searched for by name, since a Take during the making may have put another clip in front.
    if (inPieces)
        if (auto q = std::find(_queue.begin(), _queue.end(), clip); q != _queue.end()) _queue.erase(q);
    _ready[clip] = std::move(bytes);
    _state[clip] = State::Ready;
    return Made::Clip;
}

} // namespace engine
