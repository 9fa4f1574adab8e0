// CSS's timing curves, solved for the time as browsers solve them.
#include "Ease.h"

#include <algorithm> // std::find over the names
#include <array>     // the names and the control points
#include <cmath>     // std::abs of the solver's error

namespace {

constexpr std::array<std::string_view, 4> Names{"linear", "ease-in", "ease-out", "ease-in-out"};

// The x of the two inner control points of each curve; their y are 0 and 1 for every ease here.
struct TCurve {
    double X1, X2;
};
constexpr std::array<TCurve, 4> Curves{{{0, 1}, {0.42, 1}, {0, 0.58}, {0.42, 0.58}}};

// One coordinate of the curve from (0, 0) to (1, 1) with inner points P1 and P2, at parameter T.
double Bezier(double P1, double P2, double T) {
    const double U = 1 - T;
    return 3 * U * U * T * P1 + 3 * U * T * T * P2 + T * T * T;
}
double Slope(double P1, double P2, double T) {
    const double U = 1 - T;
    return 3 * U * U * P1 + 6 * U * T * (P2 - P1) + 3 * T * T * (1 - P2);
}

// The parameter at which the curve's x is X: Newton's method, and bisection where its slope is too flat
// to trust, as browsers do. x rises with T for every curve here, so the answer is unique.
double ParameterAt(const TCurve& Curve, double X) {
    double T = X;
    for (int I = 0; I < 8; ++I) {
        const double Error = Bezier(Curve.X1, Curve.X2, T) - X;
        if (std::abs(Error) < 1e-12) return T;
        const double D = Slope(Curve.X1, Curve.X2, T);
        if (std::abs(D) < 1e-6) break;
        T -= Error / D;
    }
    double Low = 0, High = 1;
    T = X;
    for (int I = 0; I < 60 && High - Low > 1e-14; ++I) {
        if (Bezier(Curve.X1, Curve.X2, T) < X)
            Low = T;
        else
            High = T;
        T = (Low + High) / 2;
    }
    return T;
}

} // namespace

double Eased(TEase Ease, double X) {
    if (X <= 0) return 0;
    if (X >= 1) return 1;
    if (Ease == TEase::Linear) return X;
    const TCurve& Curve = Curves[static_cast<size_t>(Ease)];
    // The y of the inner points are 0 and 1.
    return std::clamp(Bezier(0, 1, ParameterAt(Curve, X)), 0.0, 1.0);
}

std::string_view EaseName(TEase Ease) { return Names[static_cast<size_t>(Ease)]; }

std::optional<TEase> FindEase(std::string_view Name) {
    const auto It = std::find(Names.begin(), Names.end(), Name);
    if (It == Names.end()) return std::nullopt;
    return static_cast<TEase>(It - Names.begin());
}

std::span<const std::string_view> EaseNames() { return Names; }
