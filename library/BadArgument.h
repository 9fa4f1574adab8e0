// The failure of a call given arguments it cannot take, told apart from a failure of the work itself.
#pragma once

#include "kelvra/kelvra.hpp" // kelvra::Error, which it is to every caller of the C++ interface

namespace kelvra {

// A null buffer, a size other than the canvas's, a stride too short, an unknown effect: the C interface
// returns KELVRA_BAD_ARGUMENT for it, KELVRA_FAILED for every other Error.
class EBadArgument final : public Error {
public:
    using Error::Error;
};

} // namespace kelvra
