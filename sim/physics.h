#pragma once

#include <random>
#include <string>

// The detector as the counting electronics sees it. Events arrive as Poisson
// processes: an exponentially falling background and, when the check source
// is in place, a photo peak (Gaussian, FWHM proportional to the square root
// of the energy) with a flat Compton continuum up to the Compton edge. The
// measured energy is the true energy times the gain (V / Vcal)^7 of a
// photomultiplier, so measured and true energy agree at the calibration
// voltage. Dead time is non-paralysable and triggered by every event above
// the integral threshold LLCHI, so that correcting CNTI1 with 1/(1 - n tau)
// restores the true rate of every channel.
class Physics {
public:
    struct Config {
        double hvCal = 700.0;
        double bkgRate = 150.0;     // events/s over all energies
        double bkgE0 = 150.0;       // keV
        double sourceRate = 3000.0; // source events/s (peak + continuum)
        double photoFraction = 0.35;
        double resolution = 7.0;    // % FWHM at 662 keV
        double noiseRate = 2.0;
        double overflowKeV = 3000.0;
        double pileupTau = 0.1e-6;  // s
    };
    // The device settings the model depends on (device units converted).
    struct Settings {
        double volts = 700.0;
        double deadTime = 0.0;      // s
        double llA = 0, ulA = 0, llB = 0, ulB = 0, llI1 = 0, llI2 = 0;  // keV
    };
    struct Rates {
        double a = 0, b = 0, i1 = 0, i2 = 0, pileup = 0, overflow = 0, noise = 0;
        double liveFraction = 1.0;
    };
    struct Counts {
        unsigned long a = 0, b = 0, i1 = 0, i2 = 0, pileup = 0, overflow = 0, noise = 0;
        double liveFraction = 1.0;
    };

    Physics(const Config& config, unsigned long seed);

    void SetSource(const std::string& isotope);  // "none", "cs137", "f18"
    void SetSourceIn(bool in) { sourceIn_ = in; }
    void SetSourceRate(double rate) { config_.sourceRate = rate; }
    bool SourceIn() const { return sourceIn_ && peakEnergy_ > 0; }
    std::string SourceName() const { return isotope_; }

    // True rates (before dead time) in counts per second.
    Rates TrueRates(const Settings& settings) const;
    // One counting interval of dt seconds, drawn from Poisson distributions.
    Counts Sample(const Settings& settings, double dt);
    // Measured energy / true energy at this voltage.
    double Gain(double volts) const;

private:
    double TrueRateBetween(double lo, double hi) const;      // true keV, events/s
    double MeasuredRateAbove(double lo, double gain) const;  // measured keV
    double MeasuredRateBetween(double lo, double hi, double gain) const;
    unsigned long Draw(double mean);

    Config config_;
    std::mt19937_64 rng_;
    std::string isotope_ = "cs137";
    double peakEnergy_ = 661.7;
    bool sourceIn_ = true;
};
