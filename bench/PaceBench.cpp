// An effect given a duration takes many steps in one frame: taken at once by its skipping routine, beside
// the same steps taken one call of its step routine at a time.
#include "Bench.h"

#include "effects/KelvraUnit.h" // the move kind's routines and the letter records

#include <benchmark/benchmark.h> // the benchmark registry and its timed loop

#include <string> // the line's text and the benchmarks' names

namespace {

// A drop-in of 17 letters onto the foot of the tallest canvas: 4,000 pixels for each letter to fall.
TLetterDataArray DropIn(const std::string& Text) {
    TLetterDataArray Letters(Text.size(), TLetterData{0, 5, -32, 4000, 1});
    return Letters;
}

const std::string Text = "seventeen letters";

// Steps steps from the start of the drop-in, per iteration: Skip takes them at once, One a call each.
void Register(const char* Name, int64_t Steps, bool Skip) {
    benchmark::RegisterBenchmark(Name, [Steps, Skip](benchmark::State& State) {
        const TKelvraContext Context;
        for (auto _ : State) {
            TLetterDataArray Letters = DropIn(Text);
            if (Skip)
                SkipMove(Letters, Text, Context, Steps);
            else
                for (int64_t I = 0; I < Steps; ++I) StepMove(Letters, Text, Context);
            benchmark::DoNotOptimize(Letters.data());
        }
        State.counters["steps"] = double(Steps);
    });
}

} // namespace

void RegisterPaceBenchmarks() {
    // A frame's share of a 1 s drop-in of these 64,576 steps at 60 Hz, and the whole of it.
    Register("Pace/1076Steps/skipped", 1076, true);
    Register("Pace/1076Steps/oneAtATime", 1076, false);
    Register("Pace/64576Steps/skipped", 64576, true);
    Register("Pace/64576Steps/oneAtATime", 64576, false);
}
