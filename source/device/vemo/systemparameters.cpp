/*
 * Holds the out-of-line destructor of the system parameter set and reads the POLYCORR answer into
 * four coefficients.
 */
#include "device/vemo/systemparameters.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Vemo {

SystemParameters::~SystemParameters() = default;

std::array<double, 4> ParsePolynomialCorrection(const std::string& text) {
    std::string numbers = text;
    // Commas become blanks, so "0,1,0,0" and "0 1 0 0" read alike; anything after the fourth
    // number is ignored.
    std::replace(numbers.begin(), numbers.end(), ',', ' ');
    std::istringstream in(numbers);
    in.imbue(std::locale::classic());  // the device writes a decimal point
    std::array<double, 4> coefficients{};
    for (double& c : coefficients)
        if (!(in >> c))
            throw std::runtime_error("polynomial coefficient read error");
    return coefficients;
}

}  // namespace Vemo
