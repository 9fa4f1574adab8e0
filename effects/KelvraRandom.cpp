// The standard generator: a Mersenne twister re-seeded from the time of day in UTC.
#include "KelvraRandom.h"

#include <chrono> // the system clock, for the seed
#include <random> // std::mt19937

namespace {

class TClockSeededGenerator final : public TRandomGenerator {
public:
    void Randomize() override {
        using namespace std::chrono;
        // Milliseconds since midnight UTC: system_clock counts from a UTC midnight, so the remainder
        // of a day's length is the time of day.
        const auto SinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
        FEngine.seed(static_cast<std::mt19937::result_type>(SinceEpoch.count() % (24 * 60 * 60 * 1000)));
    }
    int32_t Random(int32_t Range) override { return UniformBelow(FEngine, Range); }

private:
    std::mt19937 FEngine;
};

} // namespace

std::unique_ptr<TRandomGenerator> MakeStandardRandom() { return std::make_unique<TClockSeededGenerator>(); }
