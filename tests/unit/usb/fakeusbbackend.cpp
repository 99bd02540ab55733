/*
 * Implements a scripted USB device and backend whose behaviour comes entirely from a FakeUSBState
 * shared with the test. Every device call is appended to state.calls for later checks. Reads and
 * writes both start as pending and complete only inside WaitRead/WaitWrite or a cancel; the
 * matching ReadResult/WriteResult then report what the completion recorded. The backend lists the
 * added devices and opens them by path, handing each opened device the same state object the test
 * keeps.
 */
#include "fakeusbbackend.h"

#include <algorithm>
#include <cstring>

using namespace Connection;

namespace {

class FakeUSBDevice : public USBDevice {
public:
    // The state is shared with the test, which keeps feeding and inspecting it while the
    // connection owns this object.
    explicit FakeUSBDevice(std::shared_ptr<FakeUSBState> state) : s_(std::move(state)) {}
    // Logging "Close" on destruction lets tests see when the connection released the device.
    ~FakeUSBDevice() override { s_->calls.push_back("Close"); }

    // Nothing is read yet: the buffer is kept and the transfer stays pending until WaitRead
    // completes it.
    int StartRead(uint8_t* target, size_t size) override {
        s_->calls.push_back("StartRead " + std::to_string(size));
        target_ = target;
        size_ = size;
        reading_ = true;
        readDone_ = false;
        return kUSBPending;
    }
    // The checks run in this order. An already completed read reports Completed again without
    // taking more data, and a wait with no read started times out.
    USBWait WaitRead(int timeoutMs) override {
        s_->calls.push_back("WaitRead " + std::to_string(timeoutMs));
        if (readDone_)
            return USBWait::Completed;
        if (!reading_)
            return USBWait::TimedOut;
        if (s_->readWaitFails)
            return USBWait::Failed;
        if (s_->readError != 0)
            return CompleteRead(s_->readError, 0);
        if (s_->in.empty())
            return USBWait::TimedOut;
        const std::vector<uint8_t> data = s_->in.front();
        s_->in.pop_front();
        // Data beyond the read buffer is dropped, so a 100-byte packet read into 65 bytes copies
        // 65.
        const size_t n = std::min(size_, data.size());
        std::memcpy(target_, data.data(), n);
        return CompleteRead(kUSBSuccess, n);
    }
    int ReadResult(size_t* transferred) override {
        s_->calls.push_back("ReadResult");
        if (!readDone_)
            return kUSBPending;
        // Clearing both flags means a further WaitRead without StartRead times out, not completes.
        readDone_ = reading_ = false;
        *transferred = readCount_;
        return readResult_;
    }
    void CancelRead() override {
        s_->calls.push_back("CancelRead");
        // Only a read still outstanding ends, as interrupted; ReadResult then returns that code
        // with 0 bytes.
        if (reading_ && !readDone_)
            CompleteRead(kUSBErrorInterrupted, 0);
    }

    int StartWrite(const uint8_t* data, size_t size, unsigned transferTimeoutMs) override {
        s_->calls.push_back("StartWrite " + std::to_string(size) + " " + std::to_string(transferTimeoutMs));
        // The bytes are copied now, so the test sees what was sent even if the caller's buffer
        // changes later.
        pending_.assign(data, data + size);
        limit_ = transferTimeoutMs;
        mode_ = FakeUSBState::WriteMode::Accept;
        writeDone_ = false;
        // The next queued mode decides how this write ends; with the queue empty, the write is
        // accepted.
        if (!s_->writeModes.empty()) {
            mode_ = s_->writeModes.front();
            s_->writeModes.pop_front();
        }
        return kUSBPending;
    }
    USBWait WaitWrite(int timeoutMs) override {
        s_->calls.push_back("WaitWrite " + std::to_string(timeoutMs));
        // A write completed earlier, by a wait or by CancelWrite, keeps reporting Completed.
        if (writeDone_)
            return USBWait::Completed;
        switch (mode_) {
            case FakeUSBState::WriteMode::Accept:
                s_->out.push_back(pending_);
                return CompleteWrite(kUSBSuccess, pending_.size());
            case FakeUSBState::WriteMode::WaitFails:
                return USBWait::Failed;
            case FakeUSBState::WriteMode::Gone:
                return CompleteWrite(kUSBErrorNoDevice, 0);
            case FakeUSBState::WriteMode::Refuse:
            case FakeUSBState::WriteMode::TakenAtCancel:
                break;
        }
        // The shorter of the wait and the transfer's own limit decides.
        if (timeoutMs >= 0 && (limit_ == 0 || static_cast<unsigned>(timeoutMs) < limit_))
            return USBWait::TimedOut;
        return CompleteWrite(kUSBErrorTimeout, 0);
    }
    int WriteResult(size_t* transferred) override {
        s_->calls.push_back("WriteResult");
        *transferred = writeCount_;
        return writeResult_;
    }
    // As a system's cancel: a write still under way ends, as interrupted or
    // with its data if the device took it first.
    void CancelWrite() override {
        s_->calls.push_back("CancelWrite");
        if (writeDone_)
            return;
        if (mode_ == FakeUSBState::WriteMode::TakenAtCancel) {
            s_->out.push_back(pending_);
            CompleteWrite(kUSBSuccess, pending_.size());
        } else {
            CompleteWrite(kUSBErrorInterrupted, 0);
        }
    }

    int GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                            size_t* transferred) override {
        *transferred = 0;
        // Index 0 is excluded from stringLanguages, so only the languages asked for the strings
        // themselves are recorded.
        if (index != 0)
            s_->stringLanguages.push_back(langId);
        auto it = s_->descriptors.find(index);
        if (it == s_->descriptors.end())
            return kUSBErrorIO;
        *transferred = std::min(size, it->second.size());
        std::memcpy(buffer, it->second.data(), *transferred);
        return kUSBSuccess;
    }
    bool FlushIn() override {
        s_->calls.push_back("FlushIn");
        return !s_->flushFails;
    }

private:
    // Both helpers return Completed, so the wait paths can return their result directly.
    USBWait CompleteRead(int result, size_t n) {
        readDone_ = true;
        readResult_ = result;
        readCount_ = n;
        return USBWait::Completed;
    }
    USBWait CompleteWrite(int result, size_t n) {
        writeDone_ = true;
        writeResult_ = result;
        writeCount_ = n;
        return USBWait::Completed;
    }

    std::shared_ptr<FakeUSBState> s_;
    uint8_t* target_ = nullptr;
    size_t size_ = 0;
    bool reading_ = false;
    bool readDone_ = false;
    int readResult_ = 0;
    size_t readCount_ = 0;
    std::vector<uint8_t> pending_;
    unsigned limit_ = 0;
    FakeUSBState::WriteMode mode_ = FakeUSBState::WriteMode::Accept;
    bool writeDone_ = false;
    int writeResult_ = 0;
    size_t writeCount_ = 0;
};

}  // namespace

std::vector<std::string> FakeUSBState::Calls(const std::string& prefix) const {
    std::vector<std::string> result;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            result.push_back(c);
    return result;
}

int FakeUSBState::IndexOf(const std::string& name) const {
    auto it = std::find(calls.begin(), calls.end(), name);
    return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
}

// The returned state is the one the opened device will share; devices are listed in the order
// added.
std::shared_ptr<FakeUSBState> FakeUSBBackend::Add(uint16_t vid, uint16_t pid, const std::string& path,
                                                  int openResult) {
    auto state = std::make_shared<FakeUSBState>();
    devices_.push_back({{vid, pid, wxString::FromUTF8(path)}, openResult, state});
    return state;
}

int FakeUSBBackend::List(std::vector<USBListEntry>* devices) {
    // A failing listResult is returned before anything is appended to the caller's vector.
    if (listResult != kUSBSuccess)
        return listResult;
    for (const Entry& e : devices_)
        devices->push_back(e.entry);
    return kUSBSuccess;
}

int FakeUSBBackend::Open(const wxString& path, std::unique_ptr<USBDevice>* device) {
    // The first entry with the path decides. A device object is made only on kUSBSuccess, and any
    // other openResult is returned with the pointer untouched.
    for (const Entry& e : devices_) {
        if (e.entry.path != path)
            continue;
        if (e.openResult == kUSBSuccess)
            *device = std::make_unique<FakeUSBDevice>(e.state);
        return e.openResult;
    }
    return kUSBErrorNotFound;
}

std::vector<uint8_t> Utf16Descriptor(const std::u16string& text) {
    // Byte 0 is the total length and byte 1 the string-descriptor type 3, followed by UTF-16LE
    // code units: "AB" gives {6, 3, 'A', 0, 'B', 0}.
    std::vector<uint8_t> d{static_cast<uint8_t>(2 + 2 * text.size()), 3};
    for (char16_t c : text) {
        d.push_back(static_cast<uint8_t>(c & 0xFF));
        d.push_back(static_cast<uint8_t>(c >> 8));
    }
    return d;
}
