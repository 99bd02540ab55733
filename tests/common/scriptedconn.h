#pragma once

#include <deque>
#include <memory>
#include <string>

#include "connect/conn.h"

// An in-process connection that plays the device's side of a conversation
// from a transcript, for code that talks to a Conn directly (the firmware
// update's bootloader exchange):
//
//   > ?DEV             the host must send exactly "?DEV\n" next
//   < =DEV=BOOTLOADER  the device answers "=DEV=BOOTLOADER\n"
//   fail               the host's next send fails as a dead link does
//
// In "<" and ">" lines \r stands for CR. Lines may be added with Add. The
// first byte that differs from the transcript, or any byte sent when no
// step is left, fails the send with Connection::Exception and is kept in
// Failure(); reads find nothing more, as on a dead device.
class ScriptedConn : public Connection::Conn {
public:
    // What became of the conversation; kept up to date, and readable after
    // the connection is gone (the code under test may own and close it).
    struct Result {
        std::string failure;   // empty when the host sent exactly what was expected
        size_t stepsLeft = 0;  // steps not played (an answer not read counts as played)
        std::string sent;      // every byte the host sent
    };

    explicit ScriptedConn(const std::string& transcript, const wxString& name = "scripted");

    void Add(const std::string& transcript);
    std::shared_ptr<const Result> Watch() const { return result_; }

protected:
    int DoRead(char* byte) override;
    int DoWrite(const void* data, size_t length) override;
    void DiscardInput() override { input_.clear(); }

private:
    enum class Kind { Expect, Send, Fail };
    struct Step {
        Kind kind;
        std::string text;
    };
    void PlayAnswers();
    void Update();
    [[noreturn]] void Refuse(const std::string& why);

    std::deque<Step> steps_;
    std::string expected_;  // what is left of the expectation being matched
    std::deque<char> input_;
    std::string sent_;
    std::string failure_;
    std::shared_ptr<Result> result_ = std::make_shared<Result>();
};
