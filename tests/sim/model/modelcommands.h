#pragma once

// The device-changing commands of the model-based test, each as both front
// ends carry it out through the core: set values (vemoctl set), load and
// save a parameter file, measure the background, calibrate, update the
// firmware. Each may carry a fault injected at a random point, and checks
// after it ran what the core reported against what the simulator holds.

#include <optional>
#include <ostream>
#include <rapidcheck.h>
#include <rapidcheck/state.h>
#include <string>
#include <vector>

#include "modelharness.h"

namespace model {

// Nothing the device will hold can be foreseen without it (a fault may or
// may not strike, a measurement counts at random): the checks relate each
// report to the device's state before and after the command. The model
// keeps what the sequence has done so far, for the record.
struct Model {
    int commands = 0;
};

using Command = rc::state::Command<Model, World>;

// Runs a command: the fault armed, the command carried out, the faults
// cleared, the device observed and the outcome checked, the link settled.
class Checked : public Command {
public:
    void apply(Model& model) const override { ++model.commands; }
    void run(const Model& model, World& world) const override;
    void show(std::ostream& os) const override;

protected:
    Fault fault;
    // Carries the command out and states what the device may hold after it.
    virtual void Execute(World& world, const DeviceState& before, class Expectation& expect) const = 0;
    virtual std::string Text() const = 0;
};

struct Assignment {
    std::string name;
    std::string text;    // as the user types it, in the program's units
    std::string device;  // what the device gets
    bool inLimits;
};

class SetValues : public Checked {
public:
    SetValues();

private:
    void Execute(World& world, const DeviceState& before, Expectation& expect) const override;
    std::string Text() const override;
    std::vector<Assignment> assignments_;
};

// One channel's values as a parameter file keeps them (device units).
struct FileChannel {
    long lowerLevel, upperLevel, bkg, smooth, range, enable;
};

class LoadFile : public Checked {
public:
    LoadFile();

private:
    void Execute(World& world, const DeviceState& before, Expectation& expect) const override;
    std::string Text() const override;
    FileChannel channels_[2];
};

class SaveFile : public Checked {
private:
    void Execute(World& world, const DeviceState& before, Expectation& expect) const override;
    std::string Text() const override { return "params save"; }
};

class Background : public Checked {
public:
    Background();

private:
    void Execute(World& world, const DeviceState& before, Expectation& expect) const override;
    std::string Text() const override;
    bool sourceIn_;
    bool accept_;
    std::optional<int> abortAt_;  // records
};

class Calibrate : public Checked {
public:
    Calibrate();

private:
    void Execute(World& world, const DeviceState& before, Expectation& expect) const override;
    std::string Text() const override;
    int energy_;
    bool accept_;
    std::optional<int> abortAt_;  // records
};

class Flash : public Checked {
public:
    enum class File { Valid, EmptyRecordBelow, TwoValues, Checksum, Outside };
    Flash();

private:
    void Execute(World& world, const DeviceState& before, Expectation& expect) const override;
    std::string Text() const override;
    File file_;
    int records_;
    unsigned seed_;
    std::optional<int> stopAt_;  // record; 0: while the bootloader starts
};

}  // namespace model
