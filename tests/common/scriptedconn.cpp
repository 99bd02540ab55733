/*
 * Plays a device's side against the host's writes: Add parses transcript lines into a queue of
 * Expect, Send and Fail steps, and DoWrite matches each written byte against the current
 * expectation. Once an expectation is used up, PlayAnswers moves the Send steps right after it
 * into the byte queue that DoRead hands out. After each change, Update copies the failure, the
 * steps left and the bytes sent into the shared Result, so a holder of Watch() sees them even
 * after the connection is destroyed. Once a failure is recorded, every later write throws again.
 */
#include "scriptedconn.h"

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Only backslash followed by r is replaced, so "a\rb" becomes a, CR, b; a backslash before any
// other character, or at the end, is kept.
std::string UnescapeCr(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'r') {
            out += '\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

ScriptedConn::ScriptedConn(const std::string& transcript, const wxString& name) {
    name_ = name;
    Add(transcript);
}

void ScriptedConn::Add(const std::string& transcript) {
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "fail")
            steps_.push_back({Kind::Fail, ""});
        else if (line.rfind("> ", 0) == 0)
            steps_.push_back({Kind::Expect, UnescapeCr(line.substr(2)) + "\n"});
        else if (line.rfind("< ", 0) == 0)
            steps_.push_back({Kind::Send, UnescapeCr(line.substr(2)) + "\n"});
        else
            throw std::invalid_argument("ScriptedConn: bad transcript line: " + line);
    }
    // Answers at the head of the transcript, before any ">" line, go to the input at once, so the
    // host can read them before it sends anything.
    PlayAnswers();
    Update();
}

void ScriptedConn::Update() {
    result_->failure = failure_;
    // A half-matched expectation still counts as one step left.
    result_->stepsLeft = steps_.size() + (expected_.empty() ? 0 : 1);
    result_->sent = sent_;
}

// Answers due now (after the last expectation was met) go to the input.
void ScriptedConn::PlayAnswers() {
    while (expected_.empty() && !steps_.empty() && steps_.front().kind == Kind::Send) {
        input_.insert(input_.end(), steps_.front().text.begin(), steps_.front().text.end());
        steps_.pop_front();
    }
}

void ScriptedConn::Refuse(const std::string& why) {
    if (failure_.empty())
        failure_ = why;
    // With steps and the expectation cleared, no further answers can be queued.
    steps_.clear();
    expected_.clear();
    Update();
    throw Connection::Exception(wxString::FromUTF8("scripted device: " + why));
}

int ScriptedConn::DoWrite(const void* data, size_t length) {
    if (!failure_.empty())
        Refuse(failure_);
    const char* bytes = static_cast<const char*>(data);
    for (size_t i = 0; i < length; ++i) {
        if (expected_.empty()) {
            if (steps_.empty())
                Refuse("unexpected byte after the transcript's end; sent so far: " + sent_);
            // A Fail step removes itself and throws before the byte is added to sent_, so the next
            // write starts on the step after it.
            if (steps_.front().kind == Kind::Fail) {
                steps_.pop_front();
                Update();
                throw Connection::Exception(wxString("scripted device: the send failed"));
            }
            expected_ = steps_.front().text;
            steps_.pop_front();
        }
        sent_ += bytes[i];
        if (bytes[i] != expected_[0])
            Refuse("expected \"" + expected_ + "\", got \"" + sent_.substr(sent_.rfind('\n', sent_.size() - 2) + 1) +
                   "\"");
        expected_.erase(0, 1);
        // Each finished expectation releases the answers that follow it: with "> A" then "< B",
        // "B\n" enters the input as soon as the host writes the "\n" of "A\n".
        if (expected_.empty())
            PlayAnswers();
    }
    Update();
    return static_cast<int>(length);
}

int ScriptedConn::DoRead(char* byte) {
    if (input_.empty()) {
        // An empty input returns 0 after a 1 ms pause, so a reader that polls does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    *byte = input_.front();
    input_.pop_front();
    return 1;
}
