#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TeskDevice;

// One change of the device's settings as the device takes it: the values in
// the order they go out, and the saves that make them permanent. The device
// model builds it from what the device holds now; the device session runs it
// as a whole (session/devicewrite.h), so that a value the device refuses part
// way does not leave the earlier ones in force.
struct WriteStep {
    enum class Kind { Number, Text, Save };

    Kind kind = Kind::Number;
    std::string name;            // the device's name; "SAVE" for a save
    int32_t number = 0;          // Number: the value sent; Save: what is saved
    std::string text;            // Text: the value sent
    int32_t previousNumber = 0;  // what the device holds before the change
    std::string previousText;
    // False for a setting this firmware does not have: the program takes the
    // value, nothing goes out.
    bool send = true;
    // A refusal of this value does not end the change: the other values go
    // on, and the refusal is reported when they are done.
    bool keepGoing = false;
    // Save: the settings it makes permanent. A save all of whose settings
    // were refused is left out.
    std::vector<std::string> makesPermanent;

    bool IsSave() const { return kind == Kind::Save; }
    // The value as the device gets it ("8125", "10.0.0.9").
    std::string ValueText() const;
    // The same step with the value the device held before.
    WriteStep PutBack() const;
};

using WritePlan = std::vector<WriteStep>;

WriteStep NumberStep(const std::string& name, int32_t value, int32_t previous);
WriteStep SaveStep(int32_t what, std::vector<std::string> makesPermanent);

// Sends one step ("!NAME value", "!SAVE n"); throws what the device's
// parameter writes throw.
void SendStep(TeskDevice& device, const WriteStep& step);
