// The writers' worker thread and the cores they may use.
#include "Pipeline.h"

#include <sched.h> // sched_getaffinity: the cores this run may use

#include <algorithm> // std::max of the cores
#include <utility>   // std::move of a job

// A failed call, as on a machine with more cores than cpu_set_t has room for, counts as one core.
int UsableCores() {
    cpu_set_t Cores;
    return sched_getaffinity(0, sizeof Cores, &Cores) == 0 ? std::max(1, CPU_COUNT(&Cores)) : 1;
}

TPipeline::TPipeline(size_t Capacity)
    : FCapacity(Capacity), FThread([this](std::stop_token Stop) { Run(Stop); }) {}

TPipeline::~TPipeline() {
    FThread.request_stop();
    FChanged.notify_all();
}

void TPipeline::Push(std::function<void()> Job) {
    std::unique_lock Lock(FMutex);
    // The job running has left the queue, so a Capacity of 2 allows three unfinished jobs. A
    // failure ends the wait too: the worker is gone and would never make room.
    FChanged.wait(Lock, [this] { return FWaiting.size() < FCapacity || FFailure; });
    ThrowFailure();
    FWaiting.push_back(std::move(Job));
    FChanged.notify_all();
}

void TPipeline::Finish() {
    std::unique_lock Lock(FMutex);
    FChanged.wait(Lock, [this] { return (FWaiting.empty() && !FRunning) || FFailure; });
    ThrowFailure();
}

// Called with FMutex held. The failure stays set, so each later Push or Finish throws it again.
void TPipeline::ThrowFailure() {
    if (FFailure) std::rethrow_exception(FFailure);
}

void TPipeline::Run(const std::stop_token& Stop) {
    std::unique_lock Lock(FMutex);
    for (;;) {
        if (!FChanged.wait(Lock, Stop, [this] { return !FWaiting.empty(); })) return;
        std::function<void()> Job = std::move(FWaiting.front());
        FWaiting.pop_front();
        // Set under the lock that took the job out, or Finish could find the queue empty before
        // the job has run.
        FRunning = true;
        Lock.unlock();
        std::exception_ptr Failure;
        try {
            Job();
        } catch (...) {
            // An exception leaving the thread's function would end the program.
            Failure = std::current_exception();
        }
        Lock.lock();
        FRunning = false;
        if (Failure) {
            FFailure = Failure;
            FWaiting.clear();
        }
        FChanged.notify_all();
        if (Failure) return;
    }
}
