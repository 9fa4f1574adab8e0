// The writers' threads: the cores a run may use, and one worker that encodes a sample while the show
// draws the next, with a bounded number of samples waiting, so that what is in flight stays a few frames
// whatever the cores.
#pragma once

#include <condition_variable> // the worker waits for a job, the show for room
#include <cstddef>            // counts
#include <deque>              // the jobs waiting, oldest first
#include <exception>          // a job's failure, handed back to the show
#include <functional>         // a job
#include <mutex>              // the queue, shared with the worker
#include <thread>             // the worker

// The cores this run may use (taskset narrows them), at least 1.
int UsableCores();

// The samples a writer holds at once beyond the show's own canvas, drawn and not yet written, whatever the
// cores: the pictures of the video writers, the frames of the PNG writer, each being converted, waiting or
// encoded. With them the writer's memory is a few frames, not a frame a core.
constexpr size_t FramesInFlight = 4;

// Runs the jobs pushed to it on a thread of its own, one after another in the order pushed. At most
// Capacity jobs wait; Push blocks until there is room. The first job that throws ends the work: the jobs
// after it are dropped, and its exception comes out of the next Push or of Finish. Dropped, it lets the job
// running finish and drops the rest.
class TPipeline {
public:
    explicit TPipeline(size_t Capacity);
    ~TPipeline();
    TPipeline(const TPipeline&) = delete;
    TPipeline& operator=(const TPipeline&) = delete;

    void Push(std::function<void()> Job);
    // Waits until every job pushed has run; throws the failure of one that failed.
    void Finish();

private:
    void Run(const std::stop_token& Stop);
    void ThrowFailure();

    size_t FCapacity;
    std::mutex FMutex;
    std::condition_variable_any FChanged; // a job came, went or ended
    std::deque<std::function<void()>> FWaiting;
    bool FRunning = false; // a job is running
    std::exception_ptr FFailure;
    // Last, so that the thread stops and is joined before the rest goes.
    std::jthread FThread;
};
