// The one pseudo-random generator of the engine, behind a seam that tests can replace.
#pragma once

#include <cstdint> // the range and result of a draw

class TRandomGenerator {
public:
    virtual ~TRandomGenerator() = default;
    // Re-seeds the generator from the current time of day.
    virtual void Randomize() = 0;
    // An integer uniformly distributed over 0 to Range - 1, for Range >= 1.
    virtual int32_t Random(int32_t Range) = 0;
};

// The process-wide generator: the installed one, or the standard one seeded from the clock.
TRandomGenerator& KelvraRandom();
// Installs Generator for every later draw (not owned); null puts the standard one back.
void SetKelvraRandom(TRandomGenerator* Generator);
