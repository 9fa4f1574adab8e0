// The pseudo-random generator the random effects draw from, behind a seam that tests and the exporter
// replace; each line manager has its own.
#pragma once

#include <cstdint> // the range and result of a draw
#include <memory>  // the standard generator is handed out owned
#include <random>  // std::mt19937 behind the seeded picks

// An integer uniformly distributed over 0 to Range - 1 (Range >= 1) from Engine's next numbers, worked out
// the same way whatever the C++ library: the standard leaves uniform_int_distribution's method to each, and
// the web build's library draws other picks from the same numbers. This is the method GCC's library uses
// (a multiply and shift, numbers that would favour some results drawn again), so native picks are as ever.
inline int32_t UniformBelow(std::mt19937& Engine, int32_t Range) {
    const auto Span = static_cast<uint32_t>(Range);
    uint64_t Product = uint64_t(static_cast<uint32_t>(Engine())) * Span;
    if (static_cast<uint32_t>(Product) < Span) {
        const uint32_t Threshold = (0u - Span) % Span;
        while (static_cast<uint32_t>(Product) < Threshold)
            Product = uint64_t(static_cast<uint32_t>(Engine())) * Span;
    }
    return static_cast<int32_t>(Product >> 32);
}

class TRandomGenerator {
public:
    virtual ~TRandomGenerator() = default;
    // Re-seeds the generator from the current time of day.
    virtual void Randomize() = 0;
    // An integer uniformly distributed over 0 to Range - 1, for Range >= 1.
    virtual int32_t Random(int32_t Range) = 0;
};

// The same picks on every run with the same seed: Randomize keeps the sequence going instead of
// re-seeding from the clock, so that a show does not depend on the time it was made.
class TSeededRandom final : public TRandomGenerator {
public:
    explicit TSeededRandom(uint32_t Seed) : FEngine(Seed) {}
    void Randomize() override {}
    int32_t Random(int32_t Range) override { return UniformBelow(FEngine, Range); }

private:
    std::mt19937 FEngine;
};

// A new standard generator: a Mersenne twister re-seeded from the time of day on every Randomize.
std::unique_ptr<TRandomGenerator> MakeStandardRandom();
