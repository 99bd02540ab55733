// The model-based test of the device-changing commands: RapidCheck generates
// sequences of commands (set one or several values, load and save a
// parameter file, background, calibration with abort, firmware update with a
// valid or an unflashable file and Ctrl-C at a random record) with faults
// injected at random points through the simulator's control socket, and
// after every command compares what the core reported with what the
// simulator holds:
//   - success reported: the device holds exactly the values asked for,
//     working and stored;
//   - failure reported: the device holds what it held before, or exactly
//     what the report says was (perhaps) changed;
//   - no value outside a field's limits on the wire (the simulator runs
//     strict, which also ends the run on a record the bootloader refuses);
//   - the flash is erased only by an update that then succeeds, or that a
//     device fault ended;
//   - every completed procedure has its QC entry, saying what happened.
// A failing sequence is shrunk to a short one; each one found so far is a
// fixed case in the ordinary tests.
//
// The test command runs a fixed seed and a bounded number of sequences;
// scripts/model.sh runs more (VEMO_MODEL_SEED, VEMO_MODEL_SEQUENCES,
// VEMO_MODEL_SIZE, or RapidCheck's own RC_PARAMS).
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <rapidcheck/gtest.h>

#include "modelcommands.h"
#include "modelharness.h"

// The sanitizer builds run fewer sequences of seeds of their own
// (tests/CMakeLists.txt).
#ifndef VEMO_MODEL_SEED_DEFAULT
#define VEMO_MODEL_SEED_DEFAULT 20260311
#define VEMO_MODEL_SEQUENCES_DEFAULT 14
#endif

namespace {

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// A minute or two in the test command; RC_PARAMS, where given, decides.
rc::detail::TestParams Params() {
    // Loaded first, so that RapidCheck's own line about it comes before ours.
    const rc::detail::Configuration& configuration = rc::detail::configuration();
    if (std::getenv("RC_PARAMS"))
        return configuration.testParams;
    rc::detail::TestParams params;
    params.seed = EnvNumber("VEMO_MODEL_SEED", VEMO_MODEL_SEED_DEFAULT);
    params.maxSuccess = static_cast<int>(EnvNumber("VEMO_MODEL_SEQUENCES", VEMO_MODEL_SEQUENCES_DEFAULT));
    params.maxSize = static_cast<int>(EnvNumber("VEMO_MODEL_SIZE", 10));
    return params;
}

void Sequence() {
    ++model::Counts().sequences;
    model::World world;
    rc::state::check(model::Model(), world,
                     rc::state::gen::execOneOfWithArgs<model::SetValues, model::SetValues, model::LoadFile,
                                                       model::SaveFile, model::Background, model::Calibrate,
                                                       model::Flash>());
}

}  // namespace

TEST(DeviceModel, WhatTheProgramSaysIsWhatTheDeviceHolds) {
    const rc::detail::TestParams params = Params();
    rc::detail::TestMetadata metadata;
    metadata.id = "DeviceModel/WhatTheProgramSaysIsWhatTheDeviceHolds";
    metadata.description = "WhatTheProgramSaysIsWhatTheDeviceHolds";
    std::cout << "model test: seed " << params.seed << ", " << params.maxSuccess << " sequences of up to "
              << params.maxSize << " commands" << std::endl;
    // Under RC_PARAMS RapidCheck's own configuration decides, a reproduce
    // string included.
    const rc::detail::TestResult result = std::getenv("RC_PARAMS")
                                              ? rc::detail::checkTestable(&Sequence, metadata)
                                              : rc::detail::checkTestable(&Sequence, metadata, params);
    std::cout << "model test tried " << model::Counts().Text() << std::endl;
    RecordProperty("sequences", model::Counts().sequences);
    RecordProperty("commands", model::Counts().commands);
    RecordProperty("faults", model::Counts().Faults());
    if (!result.template is<rc::detail::SuccessResult>()) {
        std::ostringstream message;
        rc::detail::printResultMessage(result, message);
        FAIL() << message.str();
    }
}
