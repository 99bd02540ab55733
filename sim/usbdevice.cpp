/*
 * Models one USB device between tunnel sessions and a firmware link. Host writes fill out_, which
 * the worker thread swaps out and feeds to the link. Firmware output arrives through PushIn and
 * queues in in_ until a host Read drains it. Both directions are paced by FramePacer waits that
 * end early once Remove marks the device gone, and one session at a time owns the device through
 * Open and Release.
 */
#include "usbdevice.h"

#include <algorithm>

#include "usblink.h"

namespace {

constexpr size_t kPayload = 64;
constexpr size_t kReport = kPayload + 1;
// A bulk read returns at most 128 bytes, however large the host's buffer.
constexpr size_t kBulkReadMax = 128;
// Bulk writes block once 4096 bytes wait for the worker; the IN queue drops pushes that would take
// it past 65536 bytes.
constexpr size_t kOutCapacity = 4096;
constexpr size_t kInCapacity = 65536;

}  // namespace

UsbDevice::UsbDevice(UsbIdentity identity, std::shared_ptr<HostLink> link, bool pace, int bulkPacketsPerFrame)
    : identity_(std::move(identity)),
      link_(std::move(link)),
      hid_(identity_.kind == 'H'),
      inPacer_(pace, hid_ ? 1 : bulkPacketsPerFrame),
      outPacer_(pace, hid_ ? 1 : bulkPacketsPerFrame) {
    if (auto usb = std::dynamic_pointer_cast<UsbLink>(link_))
        usb->Attach(this);
    if (link_)
        worker_ = std::thread([this] { Worker(); });
}

UsbDevice::~UsbDevice() {
    Remove();
    if (auto usb = std::dynamic_pointer_cast<UsbLink>(link_))
        usb->Attach(nullptr);
}

void UsbDevice::Remove() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gone_ = true;
        changed_.notify_all();
    }
    if (link_)
        link_->Close();
    // Joining is skipped when Remove runs on the worker itself, since a thread cannot join itself.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        worker_.join();
}

bool UsbDevice::Gone() {
    std::lock_guard<std::mutex> lock(mutex_);
    return gone_;
}

int UsbDevice::Open(uint64_t session) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_)
        return kGone;
    if (owner_ != 0 && owner_ != session)
        return kAccess;  // opened exclusively by another program
    owner_ = session;
    return 0;
}

void UsbDevice::Release(uint64_t session) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner_ == session)
        owner_ = 0;
}

bool UsbDevice::WaitUntil(FramePacer::Clock::time_point t) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_until(lock, t, [this] { return gone_; });
    return !gone_;
}

int UsbDevice::Write(const std::string& data, int timeoutMs) {
    if (Gone())
        return kGone;
    return hid_ ? WriteHid(data) : WriteBulk(data, timeoutMs);
}

int UsbDevice::WriteHid(const std::string& data) {
    if (data.empty() || data.size() > kReport || data[0] != 0)
        return kIo;  // one report with report id 0
    // The pacer charges every HID report as a full 64-byte payload, whatever its length.
    if (!WaitUntil(outPacer_.Complete(kPayload)))
        return kGone;
    std::string payload = data.substr(1);
    // Example: report 00 41 42 00 00… becomes payload "AB", since the id byte is dropped and the
    // rest is cut at the first zero.
    payload = payload.substr(0, payload.find('\0'));  // a zero byte ends the data
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_)
        return kGone;
    if (out_.size() + payload.size() <= kOutCapacity * 16)
        out_ += payload;
    changed_.notify_all();
    return static_cast<int>(data.size());
}

int UsbDevice::WriteBulk(const std::string& data, int timeoutMs) {
    size_t accepted = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        changed_.wait_until(lock, deadline, [this] { return gone_ || out_.size() < kOutCapacity; });
        if (gone_)
            return kGone;
        // Takes only what fits: with 4000 bytes queued and 500 offered, 96 are accepted and the
        // caller must send the rest again.
        accepted = std::min(data.size(), kOutCapacity - std::min(out_.size(), kOutCapacity));
        if (accepted == 0 && !data.empty())
            return kTimeout;
    }
    // The pace wait releases the lock while it waits, so the worker and readers keep running.
    if (!WaitUntil(outPacer_.Complete(accepted)))
        return kGone;
    std::lock_guard<std::mutex> lock(mutex_);
    out_.append(data, 0, accepted);
    changed_.notify_all();
    return static_cast<int>(accepted);
}

int UsbDevice::Read(std::string& data, size_t max, int timeoutMs) {
    data.clear();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        changed_.wait_until(lock, deadline, [this] { return gone_ || !in_.empty(); });
        if (gone_)
            return kGone;
        if (in_.empty() || max == 0)
            return 0;
        if (hid_) {
            // A HID read rebuilds the report: id 0, the payload, zero padding to 65 bytes, then a
            // cut to max.
            data = std::string(1, '\0') + in_.front();
            data.resize(kReport, '\0');
            data.resize(std::min(max, kReport));
            inBytes_ -= in_.front().size();
            in_.pop_front();
        } else {
            // Bulk reads join queued chunks up to min(max, 128); a chunk taken only in part keeps
            // its rest at the front.
            size_t limit = std::min(max, kBulkReadMax);
            while (!in_.empty() && data.size() < limit) {
                std::string& chunk = in_.front();
                size_t take = std::min(limit - data.size(), chunk.size());
                data.append(chunk, 0, take);
                chunk.erase(0, take);
                inBytes_ -= take;
                if (chunk.empty())
                    in_.pop_front();
            }
        }
    }
    // A HID report crosses the wire as its 64 payload bytes: the report id 0
    // is not sent when a device has no report ids.
    if (!WaitUntil(inPacer_.Complete(hid_ ? kPayload : data.size())))
        return kGone;
    return static_cast<int>(data.size());
}

// The device's IN FIFO is finite: what does not fit is lost, as on the
// device when the host stops reading.
void UsbDevice::PushIn(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A push that would overflow is dropped whole, not truncated.
    if (gone_ || inBytes_ + bytes.size() > kInCapacity)
        return;
    if (hid_) {
        // HID output is split into 64-byte payloads: 150 bytes become entries of 64, 64 and 22.
        for (size_t pos = 0; pos < bytes.size(); pos += kPayload)
            in_.push_back(bytes.substr(pos, kPayload));
    } else {
        in_.push_back(bytes);
    }
    inBytes_ += bytes.size();
    changed_.notify_all();
}

void UsbDevice::Worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return gone_ || !out_.empty(); });
        if (gone_)
            return;
        std::string data;
        // Swapping takes everything queued at once and leaves out_ empty, so writers can refill it
        // while the link is fed.
        data.swap(out_);
        changed_.notify_all();  // room for writers waiting on a full buffer
        lock.unlock();
        // Feed runs without the lock, so output the link produces can reach PushIn, which takes
        // mutex_, without blocking on this thread.
        link_->Feed(data.data(), data.size());
        lock.lock();
    }
}
