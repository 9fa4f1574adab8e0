// The pseudo-random generator the random effects draw from, behind a seam that tests and the exporter
// replace; each line manager has its own.
#pragma once

#include <cstdint> // the range and result of a draw
#include <memory>  // the standard generator is handed out owned
#include <random>  // std::mt19937 behind the seeded picks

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
    int32_t Random(int32_t Range) override {
        return std::uniform_int_distribution<int32_t>(0, Range - 1)(FEngine);
    }

private:
    std::mt19937 FEngine;
};

// A new standard generator: a Mersenne twister re-seeded from the time of day on every Randomize.
std::unique_ptr<TRandomGenerator> MakeStandardRandom();
