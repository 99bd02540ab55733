/*
 * Turns device settings into expected count rates and random counts for each energy window. The
 * spectrum has three parts: an exponential background, a flat Compton continuum and a Gaussian
 * photo peak. The flow is Sample → Gain and TrueRates → MeasuredRateBetween → TrueRateBetween,
 * then Draw. The random generator rng_ is shared state, so results depend on the seed and on the
 * order of Sample calls.
 */
#include "physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kElectronMass = 511.0;  // keV
constexpr double kInf = std::numeric_limits<double>::infinity();

// k = 2E/511. For 661.7 keV, k ≈ 2.590, so the edge is 661.7·2.590/3.590 ≈ 477 keV; for 511 keV it
// is 340.7 keV.
double ComptonEdge(double e) {
    double k = 2.0 * e / kElectronMass;
    return e * k / (1.0 + k);
}

// Standard normal CDF, expressed through erfc.
double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

}  // namespace

Physics::Physics(const Config& config, unsigned long seed) : config_(config), rng_(seed) {}

// An unknown name sets the peak to 0, which makes SourceIn false, so only background is counted.
// The name is still stored as given.
void Physics::SetSource(const std::string& isotope) {
    isotope_ = isotope;
    if (isotope == "cs137")
        peakEnergy_ = 661.7;
    else if (isotope == "f18")
        peakEnergy_ = 511.0;
    else
        peakEnergy_ = 0.0;
}

// A zero gain means no counts downstream. At hvCal 700, 700 V gives a gain of 1 and 800 V gives
// (8/7)^7 ≈ 2.55.
double Physics::Gain(double volts) const {
    if (volts <= 0.0 || config_.hvCal <= 0.0)
        return 0.0;
    return std::pow(volts / config_.hvCal, 7.0);
}

double Physics::TrueRateBetween(double lo, double hi) const {
    // The spectrum starts at 0 keV, so negative lower edges are clamped.
    lo = std::max(lo, 0.0);
    if (hi <= lo)
        return 0.0;
    const double e0 = config_.bkgE0;
    // This is the integral of the exponential between lo and hi; over [0, ∞) it equals bkgRate.
    double rate = config_.bkgRate * (std::exp(-lo / e0) - (std::isinf(hi) ? 0.0 : std::exp(-hi / e0)));
    if (!SourceIn())
        return rate;
    const double photo = config_.sourceRate * config_.photoFraction;
    const double compton = config_.sourceRate - photo;
    const double edge = ComptonEdge(peakEnergy_);
    // The continuum is flat from 0 to the edge, so only the part of the window below the edge
    // counts. A window entirely above the edge gets 0.
    double overlap = std::max(0.0, std::min(hi, edge) - lo);
    rate += compton * overlap / edge;
    // FWHM is converted to sigma by dividing by 2.3548 and scaled by √(E/661.7). At 7% and 661.7
    // keV: FWHM 46.3 keV, sigma ≈ 19.7 keV.
    double sigma = config_.resolution / 100.0 * 661.7 / 2.3548 * std::sqrt(peakEnergy_ / 661.7);
    double upper = std::isinf(hi) ? 1.0 : NormalCdf((hi - peakEnergy_) / sigma);
    rate += photo * (upper - NormalCdf((lo - peakEnergy_) / sigma));
    return rate;
}

// Measured energies are divided by the gain to get true ones: at gain 2, the measured window
// 600–700 keV covers true 300–350 keV. Gains near zero return 0 instead of dividing.
double Physics::MeasuredRateBetween(double lo, double hi, double gain) const {
    if (gain <= 1e-9 || hi <= lo)
        return 0.0;
    return TrueRateBetween(lo / gain, hi / gain);
}

double Physics::MeasuredRateAbove(double lo, double gain) const { return MeasuredRateBetween(lo, kInf, gain); }

// Pile-up grows with the square of the integral rate. The live fraction follows the
// non-paralysable form 1/(1 + n·τ): with i1 = 3000/s and a dead time of 1 µs it is about 0.997.
Physics::Rates Physics::TrueRates(const Settings& s) const {
    const double g = Gain(s.volts);
    Rates r;
    r.a = MeasuredRateBetween(s.llA, s.ulA, g);
    r.b = MeasuredRateBetween(s.llB, s.ulB, g);
    r.i1 = MeasuredRateAbove(s.llI1, g);
    r.i2 = MeasuredRateAbove(s.llI2, g);
    r.overflow = MeasuredRateAbove(config_.overflowKeV, g);
    r.pileup = r.i1 * r.i1 * config_.pileupTau;
    r.noise = config_.noiseRate;
    r.liveFraction = 1.0 / (1.0 + r.i1 * s.deadTime);
    return r;
}

// A non-positive mean returns 0 without touching rng_, because poisson_distribution requires a
// positive mean.
unsigned long Physics::Draw(double mean) {
    if (mean <= 0.0)
        return 0;
    std::poisson_distribution<unsigned long> poisson(mean);
    return poisson(rng_);
}

// The energy axis is cut at every window edge into disjoint slices; each
// slice gets its own Poisson draw, and each channel sums its slices. So the
// channels stay consistent with each other (an integral channel never counts
// less than a window inside it), and each is still Poisson distributed.
Physics::Counts Physics::Sample(const Settings& s, double dt) {
    const double g = Gain(s.volts);
    const Rates r = TrueRates(s);
    const double f = r.liveFraction;
    // Every channel's lower edge is in this list, so the slice below the smallest edge belongs to
    // no channel and is never drawn. A window with ul below ll can contain no slice and stays 0.
    std::vector<double> edges = {s.llA, s.ulA, s.llB, s.ulB, s.llI1, s.llI2, config_.overflowKeV};
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Counts c;
    c.liveFraction = f;
    for (size_t i = 0; i < edges.size(); ++i) {
        double lo = edges[i];
        // The last slice reaches to infinity, so integral channels and overflow see the whole
        // tail.
        double hi = i + 1 < edges.size() ? edges[i + 1] : kInf;
        unsigned long n = Draw(MeasuredRateBetween(lo, hi, g) * f * dt);
        auto inside = [&](double from, double to) { return lo >= from && hi <= to; };
        if (inside(s.llA, s.ulA)) c.a += n;
        if (inside(s.llB, s.ulB)) c.b += n;
        if (inside(s.llI1, kInf)) c.i1 += n;
        if (inside(s.llI2, kInf)) c.i2 += n;
        if (inside(config_.overflowKeV, kInf)) c.overflow += n;
    }
    c.pileup = Draw(r.pileup * f * dt);
    // Noise is not scaled by the live fraction, whereas slice counts and pile-up are.
    c.noise = Draw(r.noise * dt);
    return c;
}
