#include "engine/ClipMaker.h"

#include <algorithm>

namespace engine {

ClipMaker::~ClipMaker() {
    _stop.store(true);
    if (_worker.joinable()) _worker.join();
}

void ClipMaker::Start(Provider provider, std::vector<std::string> clips) {
    if (_worker.joinable() || !provider) return;
    _provider = std::move(provider);
    {
        std::lock_guard<std::mutex> g(_lock);
        for (auto& c : clips) {
            if (_state.count(c)) continue;
            _state[c] = State::Pending;
            _queue.push_back(std::move(c));
        }
    }
    _worker = std::thread([this] { Work(); });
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
    while (!_stop.load()) {
        std::string clip;
        {
            std::lock_guard<std::mutex> g(_lock);
            if (_queue.empty()) break;
            clip = std::move(_queue.front());
            _queue.pop_front();
        }
        std::string note;
        std::vector<uint8_t> bytes = _provider(clip, note);
        std::lock_guard<std::mutex> g(_lock);
        if (!note.empty()) _notes.push_back(std::move(note));
        _ready[clip] = std::move(bytes);
        _state[clip] = State::Ready;
    }
    _finished.store(true);
}

} // namespace engine
