// The failures of the library's calls: arguments a call cannot take, told apart from a failure of the work.
#pragma once

#include <stdexcept> // both derive from std::runtime_error

namespace kelvra {

// A failure of the work, whose message is whole as it stands (the programs' own message).
class EFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A null buffer, a size other than the canvas's, a stride too short, an unknown effect, a refused text:
// the C interface returns KELVRA_BAD_ARGUMENT for it, KELVRA_FAILED for every other failure.
class EBadArgument final : public EFailed {
public:
    using EFailed::EFailed;
};

} // namespace kelvra
