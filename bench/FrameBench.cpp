// The full-script frame beside SDL2 doing the same blits and beside its floor, the frame's allocation
// check, and the frame's growth with the number of lines.
#include "Bench.h"

#include "Allocations.h" // the allocation count of the check

#include <benchmark/benchmark.h> // the benchmark registry and its timed loop

#include <algorithm> // std::max and std::min, clipping the floor's rectangles
#include <chrono>    // the paced frame's deadlines and its timing
#include <cstring>   // memcpy and memset, the floor
#include <map>       // one scene per line count
#include <memory>    // owns the scenes
#include <thread>    // the paced frame's sleep to each deadline

#ifdef KELVRA_HAVE_SDL2
#include "SdlReplay.h" // the recorded frame replayed in SDL
#endif

namespace {

// The seven script lines, each once.
TScriptScene& ScriptScene() {
    static TScriptScene Made(Script(), {0, 1, 2, 3, 4, 5, 6});
    return Made;
}

// Lines copies of script line 0, the drop in, held where it draws all its 36 letters whole: every letter
// costs the same, so that the time per letter shows how the cost grows.
TScriptScene& GrowthScene(int32_t Lines) {
    static std::map<int32_t, std::unique_ptr<TScriptScene>> Made;
    std::unique_ptr<TScriptScene>& Scene = Made[Lines];
    if (!Scene) Scene = std::make_unique<TScriptScene>(Script(), std::vector<size_t>(size_t(Lines), 0));
    return *Scene;
}

// The draws of the full-script frame, recorded once.
const std::vector<TDrawCall>& FrameCalls() {
    static const std::vector<TDrawCall> Calls = ScriptScene().Record();
    return Calls;
}

void OursFrame(benchmark::State& State) {
    TScriptScene& Frame = ScriptScene();
    const auto Letters = static_cast<int64_t>(FrameCalls().size());
    // The first frame may size what later frames reuse; from the second on nothing may be allocated.
    Frame.Rewind();
    Frame.Frame();
    const size_t Before = AllocationCount();
    for (int32_t I = 0; I < CheckedFrames; ++I) {
        Frame.Rewind();
        Frame.Frame();
        if (!Frame.AllRunning()) return State.SkipWithError("a held line finished");
    }
    const size_t Allocated = AllocationCount() - Before;
    State.counters["allocations"] = static_cast<double>(Allocated);
    if (Allocated != 0) return State.SkipWithError("a steady-state frame allocated");

    for (auto _ : State) {
        Frame.Rewind();
        Frame.Frame();
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Letters);
}

// The same frame once a refresh period, as the demo draws it: the thread sleeps to the next deadline of a
// 60 Hz rhythm between frames, and only the frame is timed. Beside Frame/ours, which draws frame after
// frame in warm caches, it shows what a frame costs after the sleep, when the machine has run other work
// and the frame's code and pixels have to be fetched again. With Again, the frame is drawn once untimed
// after the sleep and the second drawing is timed: what the sleep costs that a second frame no longer pays.
void OursFramePaced(benchmark::State& State, bool Again) {
    using TClock = std::chrono::steady_clock;
    constexpr auto Period = std::chrono::nanoseconds(1'000'000'000 / 60);
    TScriptScene& Frame = ScriptScene();
    Frame.Rewind();
    Frame.Frame();
    auto Deadline = TClock::now();
    for (auto _ : State) {
        Deadline += Period;
        std::this_thread::sleep_until(Deadline);
        if (Again) {
            Frame.Rewind();
            Frame.Frame();
        }
        const auto Start = TClock::now();
        Frame.Rewind();
        Frame.Frame();
        benchmark::ClobberMemory();
        State.SetIterationTime(std::chrono::duration<double>(TClock::now() - Start).count());
    }
    if (!Frame.AllRunning()) State.SkipWithError("a held line finished");
}

// The floor of the frame: memset of the back surface, and memcpy of every draw's destination rows on it.
void FloorFrame(benchmark::State& State) {
    std::vector<uint32_t> Back(size_t(AreaWidth) * AreaRows), Spare(Back.size(), 0x204060);
    std::vector<TRect> Rows;
    for (const TDrawCall& Call : FrameCalls()) {
        const TRect R{std::max(Call.Dest.Left, 0), std::max(Call.Dest.Top, 0),
                      std::min(Call.Dest.Right, AreaWidth), std::min(Call.Dest.Bottom, AreaRows)};
        if (!R.Empty()) Rows.push_back(R);
    }
    for (auto _ : State) {
        std::memset(Back.data(), 0, Back.size() * sizeof(uint32_t));
        for (const TRect& R : Rows)
            for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
                std::memcpy(&Back[size_t(Y) * AreaWidth + R.Left], &Spare[size_t(Y) * AreaWidth + R.Left],
                            size_t(R.Width()) * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
}

#ifdef KELVRA_HAVE_SDL2
void SdlFrame(benchmark::State& State) {
    TSdlFrame Frame(FrameCalls());
    Frame.Run();
    for (auto _ : State) {
        Frame.Run();
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(FrameCalls().size()));
}
#endif

// The lines' part of a frame (no fill), so that its cost per letter drawn can be compared across counts.
void Growth(benchmark::State& State, int32_t Lines) {
    TScriptScene& Frame = GrowthScene(Lines);
    const auto Letters = static_cast<int64_t>(Frame.Record().size());
    for (auto _ : State) {
        Frame.Rewind();
        Frame.Update();
        benchmark::ClobberMemory();
    }
    if (!Frame.AllRunning()) State.SkipWithError("a held line finished");
    State.counters["letters"] = static_cast<double>(Letters);
    State.SetItemsProcessed(State.iterations() * Letters);
}

} // namespace

void RegisterFrameBenchmarks() {
    AddSummaryRow(FrameKey, "full-script frame: fill and Update of the 7 script lines");
    benchmark::RegisterBenchmark((FrameKey + "/ours").c_str(), OursFrame)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((FrameKey + "/floor").c_str(), FloorFrame)->Unit(benchmark::kMicrosecond);
    // Five seconds of frames at 60 Hz each.
    for (const bool Again : {false, true})
        benchmark::RegisterBenchmark((FrameKey + (Again ? "/ours/paced/again" : "/ours/paced")).c_str(),
                                     OursFramePaced, Again)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime()
            ->Iterations(300);
#ifdef KELVRA_HAVE_SDL2
    benchmark::RegisterBenchmark((FrameKey + "/sdl2").c_str(), SdlFrame)->Unit(benchmark::kMicrosecond);
#endif
    for (const int32_t Lines : GrowthLines)
        benchmark::RegisterBenchmark(("Growth/" + std::to_string(Lines)).c_str(), Growth, Lines)
            ->Unit(benchmark::kMicrosecond);
}
