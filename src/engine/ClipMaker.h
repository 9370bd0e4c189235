// Sound clips made on a worker thread, so that starting the game never waits for them.
//
// The worker makes the clips one after the other in the order given; a clip asked for while it
// is still waiting moves to the front. Asking never blocks: a clip is ready (its bytes are handed
// over once), still pending, or not one of this maker's. What the provider notes (a cache file
// that could not be read, say) is kept for the main thread, which owns the log.
//
// A build without threads (the browser's) makes the clips on the main thread instead, a few at a
// time: the front end calls MakeSome once a frame with the time it can spare, so the frames go on
// while the clips come in, in the same order and under the same rules. A clip is split only when
// the maker is given a piece provider (SetPieces): a long clip (the music) is then made a piece
// in each frame instead of taking a whole frame's time in one.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class ClipMaker {
public:
    // Makes one clip. Runs on the worker; `note` may be set to a line for the log.
    using Provider = std::function<std::vector<uint8_t>(const std::string& clip, std::string& note)>;
    // Makes one clip a piece at a time: works on `clip` for about `budget` seconds and returns
    // true once `out` holds it, false to be called again for the rest (the work done so far is
    // the provider's to keep). Runs on the caller's thread (Worker::Caller only).
    using PieceProvider =
        std::function<bool(const std::string& clip, std::vector<uint8_t>& out, std::string& note, double budget)>;
    enum class State {
        Unknown, // not one of the clips given to Start (or Start not called)
        Pending, // not made yet
        Ready,   // made; Take hands the bytes over and the clip counts as taken
        Taken,   // handed over earlier
    };

    enum class Worker {
        Thread, // a thread of the maker's own makes every clip
        Caller, // the caller makes them, a few at each MakeSome
    };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr bool kThreads = false; // the browser build has no threads
#else
    static constexpr bool kThreads = true;
#endif
    static constexpr Worker kDefaultWorker = kThreads ? Worker::Thread : Worker::Caller;

    ClipMaker() = default;
    // Stops after the clip in hand and waits for the worker.
    ~ClipMaker();
    ClipMaker(const ClipMaker&) = delete;
    ClipMaker& operator=(const ClipMaker&) = delete;

    // Starts making `clips` (once; later calls are ignored). Without threads `worker` is always
    // Caller.
    void Start(Provider provider, std::vector<std::string> clips, Worker worker = kDefaultWorker);
    // With Worker::Caller: makes waiting clips in turn, the first at once and each further one
    // only while the time left of `budget` seconds is more than the longest clip made so far
    // took, so that a frame never runs far past its share; returns how many it made.
    // Does nothing (0) with a thread or when nothing waits.
    int MakeSome(double budget);
    // The clock MakeSome reads, in seconds (a steady clock unless replaced).
    void SetClock(std::function<double()> clock) { _clock = std::move(clock); }
    // With Worker::Caller, clips are made through `pieces` rather than the provider.
    void SetPieces(PieceProvider pieces) { _pieces = std::move(pieces); }
    // Never waits for the worker. On Ready moves the clip's bytes into `out`; on Pending moves
    // the clip to the front of the queue.
    State Take(const std::string& clip, std::vector<uint8_t>& out);
    // The provider's notes since the last call, oldest first.
    std::vector<std::string> TakeNotes();
    // The worker has ended: every clip is made (or the maker is being torn down).
    bool finished() const { return _finished.load(); }

private:
    void Work();
    enum class Made { Clip, Nothing, Piece }; // a clip made, none waiting, a piece of one made
    // Makes the clip at the front of the queue (with pieces, a piece of it in `budget` seconds).
    Made MakeNext(double budget);

    Provider _provider;
    PieceProvider _pieces;
    std::function<double()> _clock;
    double _longest = 0; // seconds: the longest a clip made in MakeSome took
    bool _started = false;
    bool _byCaller = false; // Worker::Caller: made in MakeSome
    std::thread _worker;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _finished{false};
    std::mutex _lock; // guards everything below
    std::deque<std::string> _queue;
    std::map<std::string, State> _state;
    std::map<std::string, std::vector<uint8_t>> _ready;
    std::vector<std::string> _notes;
};

} // namespace engine
