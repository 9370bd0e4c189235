// Writes whole files off the frame's thread, so a slow disk never holds a frame.
//
// A write is handed over with its bytes (the caller has already made them, in its own frame)
// and goes to the disk with the crash-safe steps of WriteFileAtomically. Writes reach the disk
// in the order they were handed over. A write to a file that already waits its turn takes the
// waiting one's place at the end of the line: the waiting bytes are stale, and writing the
// newer ones after everything handed over before them keeps the disk passing only through
// states the game was in (never a newer file beside an older one that followed it).
//
// What a write reports comes back on the thread that calls Poll or Wait, never on the writer's
// own, so a report may log, touch the scene or start the next thing. Wait is for the moments
// that must find everything on the disk: quitting, going to the background, copying the data
// folder out, reading a file back.
//
// Where there are no threads (the browser), or when asked, writes happen inside Write itself
// and their reports come at once.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/AtomicFile.h"

namespace engine {

class FileWriter {
public:
    struct Outcome {
        bool ok = false;      // every step done, the folder flushed too
        bool inPlace = false; // the new file is under the target name (ok, or only the folder's flush failed)
        std::string error;    // why not ok; names the file and the step
    };
    using Done = std::function<void(const Outcome&)>;

    enum class Mode {
        Background, // a thread of its own, started by the first write
        Inline,     // inside Write, on the caller's thread
    };
    // Background where the platform has threads, Inline in the browser.
    static Mode DefaultMode();

    explicit FileWriter(Mode mode = DefaultMode())
        : _mode(mode) {}
    // Finishes every write handed over (a quit must not lose one); reports not yet delivered
    // are dropped, since whoever asked may be gone.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Hands `bytes` over to be written to `path`; `done` (may be empty) hears how it went. When
    // this write replaces a waiting one, the waiting one's `done` hears this one's outcome.
    void Write(const std::string& path, std::vector<unsigned char> bytes, FileHooks hooks = {}, Done done = nullptr);
    // Delivers the reports of the writes finished since the last call.
    void Poll();
    // Blocks until every write handed over is on the disk (or failed), then delivers the reports.
    void Wait();

    bool Idle() const;    // nothing waiting and nothing being written
    Mode mode() const { return _mode; }
    int written() const;  // writes finished, failed ones included; replaced ones never count
    int replaced() const; // writes that a later one of the same file took the place of

private:
    struct Job {
        std::string path;
        std::vector<unsigned char> bytes;
        FileHooks hooks;
        std::vector<Done> done;
    };
    struct Report {
        std::vector<Done> done;
        Outcome outcome;
    };
    static Outcome Perform(Job& job);
    void Run();
    void Deliver(std::vector<Report>& reports);

    const Mode _mode;
    mutable std::mutex _mutex;
    std::condition_variable _wake; // a job came, or the writer should stop
    std::condition_variable _idle; // the line ran empty
    std::deque<Job> _queue;
    std::vector<Report> _reports;
    bool _busy = false; // the thread is writing a job it took off the line
    bool _stop = false;
    int _written = 0;
    int _replaced = 0;
    std::thread _thread;
};

} // namespace engine
