/*
 * Runs the tunnel backend against a peer serving a Unix socket on its own thread. A frame is a
 * 4-byte little-endian length covering opcode and payload, then the opcode letter and the payload;
 * strings carry a 2-byte length. Each session of ScriptedTunnel accepts one connection, compares
 * each request byte for byte with its script and sends the scripted reply. A test calls Mismatch
 * after the client is done to confirm that exactly the expected requests arrived. The cases cover
 * listing by kind, whole HID reports, bulk limits and error codes, and how open status and a
 * missing socket become open errors.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "connect/usberror.h"
#include "connect/usbhidconn.h"
#include "connect/usb/linux/usbtunnelbackend.h"
#include "connect/winusbconn.h"
#include "tempdir.h"
#include "usbtestsupport.h"

// The tunnel client against a scripted peer that checks every request byte
// for byte and fails on the first one it did not expect.
namespace {

using namespace Connection;

// Low byte first, n bytes, higher bits dropped: Le(0x3A71, 2) is 0x71 then 0x3A.
std::string Le(uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}
// The length counts the opcode too, so Frame('L', "") is 01 00 00 00 followed by 'L'.
std::string Frame(char opcode, const std::string& payload) {
    return Le(static_cast<uint32_t>(payload.size() + 1), 4) + opcode + payload;
}
std::string Str(const std::string& s) {
    return Le(static_cast<uint32_t>(s.size()), 2) + s;
}

const std::string kHidPath = "sim:1-1:vid_3a71&pid_0007";
const std::string kBulkPath = "sim:1-2:vid_3a71&pid_000b";

// A count of two, then per device a kind byte ('H' or 'B'), vendor id, product id, path, product
// and serial; the HID entry's serial is empty.
std::string ListReply() {
    return Frame('l', Le(2, 2) + 'H' + Le(0x3A71, 2) + Le(0x0007, 2) + Str(kHidPath) + Str("Vemo Bootloader") +
                          Str("") + 'B' + Le(0x3A71, 2) + Le(0x000B, 2) + Str(kBulkPath) + Str("Vemo") + Str("42"));
}

// Serves one session per script: each step is the request expected and the
// reply sent; after the last step the session is closed.
class ScriptedTunnel {
public:
    using Script = std::vector<std::pair<std::string, std::string>>;

    // Bind and listen finish before the constructor returns, so a client may connect at once; the
    // thread then serves the scripted sessions in order.
    explicit ScriptedTunnel(std::vector<Script> sessions) : path_(dir_ / "usb.sock") {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof(a.sun_path), "%s", path_.c_str());
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        listen(fd_, 4);
        thread_ = std::thread([this, sessions] {
            for (const Script& s : sessions)
                Serve(s);
        });
    }
    ~ScriptedTunnel() {
        Finish();
        close(fd_);
    }
    const std::string& Path() const { return path_; }
    // Empty when every request was as expected. Call when the client is done.
    std::string Mismatch() {
        Finish();
        return mismatch_;
    }

private:
    void Finish() {
        shutdown(fd_, SHUT_RDWR);  // ends a wait for a session that never comes
        if (thread_.joinable())
            thread_.join();
    }
    void Serve(const Script& script) {
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        // Reads exactly as many bytes as the request has, so an extra byte from the client shows
        // up at the start of the next step; a short read counts as a mismatch.
        for (const auto& [request, reply] : script) {
            std::string got(request.size(), '\0');
            size_t n = 0;
            while (n < got.size()) {
                const ssize_t r = recv(c, &got[n], got.size() - n, 0);
                if (r <= 0)
                    break;
                n += static_cast<size_t>(r);
            }
            if (got.substr(0, n) != request) {
                mismatch_ += "expected " + Printable(request) + ", got " + Printable(got.substr(0, n)) + "\n";
                break;
            }
            // MSG_NOSIGNAL stops a client that has already gone from raising SIGPIPE in the test
            // process.
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        // Closing after the last step is what the client sees as the peer going away.
        close(c);
    }
    static std::string Printable(const std::string& s) {
        std::string out;
        for (unsigned char ch : s)
            out += (ch >= 32 && ch < 127) ? std::string(1, static_cast<char>(ch)) : wxString::Format("\\x%02x", ch).ToStdString();
        return out;
    }

    // dir_ is declared before path_, so the directory exists when path_ is built from it.
    TempDir dir_;
    std::string path_;
    int fd_ = -1;
    std::thread thread_;
    std::string mismatch_;
};

TEST(USBTunnel, ListsTheDevicesOfItsKindOnly) {
    ScriptedTunnel peer({{{Frame('L', ""), ListReply()}}, {{Frame('L', ""), ListReply()}}});
    std::vector<USBListEntry> hid, bulk;
    EXPECT_EQ(USBTunnelBackend(peer.Path(), USBKind::HID).List(&hid), kUSBSuccess);
    EXPECT_EQ(USBTunnelBackend(peer.Path(), USBKind::Bulk).List(&bulk), kUSBSuccess);
    ASSERT_EQ(hid.size(), 1u);
    EXPECT_EQ(hid[0].path, kHidPath);
    EXPECT_EQ(hid[0].productId, 0x0007);
    ASSERT_EQ(bulk.size(), 1u);
    EXPECT_EQ(bulk[0].path, kBulkPath);
    EXPECT_EQ(peer.Mismatch(), "");
}

TEST(USBTunnel, HidReportsTravelWholeAndALostSessionIsADisconnect) {
    // One report as it crosses the tunnel: a zero report id, the 16-character line and 48 zeros,
    // 65 bytes in all.
    const std::string report = std::string(1, '\0') + "=DEV=BOOTLOADER\n" + std::string(48, '\0');
    const std::string written = std::string(1, '\0') + "?DEV\n" + std::string(59, '\0');
    // The write carries its 100 ms limit and then the report. Each read asks for 65 bytes with a
    // 10 ms wait, and the first read comes back with count 0 before the report arrives.
    ScriptedTunnel peer({{
        {Frame('L', ""), ListReply()},
        {Frame('O', Str(kHidPath)), Frame('o', Le(0, 4))},
        {Frame('W', Le(100, 4) + written), Frame('w', Le(65, 4))},
        {Frame('R', Le(65, 4) + Le(10, 4)), Frame('r', Le(0, 4))},
        {Frame('R', Le(65, 4) + Le(10, 4)), Frame('r', Le(65, 4) + report)},
    }});
    Exposed<USBHIDConn> c(wxString(kHidPath), *std::make_unique<USBTunnelBackend>(peer.Path(), USBKind::HID));
    EXPECT_EQ(c.DoWrite("?DEV\n", 5), 5);
    char line[40];
    EXPECT_EQ(c.Receive(line, 39, 1000), 15u);
    EXPECT_STREQ(line, "=DEV=BOOTLOADER");
    // The script ends: the peer closes the session as a simulator that dies would.
    EXPECT_EQ(ThrownText<Exception>([&] { c.Receive(line, 39, 1000); }), "USB device disconnected");
    EXPECT_EQ(peer.Mismatch(), "");
}

TEST(USBTunnel, BulkTransfersCarryTheirLimitsAndDescriptorsComeFromTheList) {
    // Each call that needs the peer uses the next session. The last session is the connection:
    // open, a write with a 2000 ms limit answered by status -7, a 128-byte read with limit 0, then
    // close. No script holds a descriptor request, so product and serial come from the list.
    ScriptedTunnel peer({{{Frame('L', ""), ListReply()}},
                         {{Frame('L', ""), ListReply()},
                          {Frame('O', Str(kBulkPath)), Frame('o', Le(0, 4))},
                          {Frame('C', ""), Frame('c', "")}},
                         {{Frame('L', ""), ListReply()},
                          {Frame('O', Str(kBulkPath)), Frame('o', Le(0, 4))},
                          {Frame('W', Le(2000, 4) + "?SN\n"), Frame('w', Le(-7, 4))},
                          {Frame('R', Le(128, 4) + Le(0, 4)), Frame('r', Le(5, 4) + std::string("ab\0c\n", 5))},
                          {Frame('C', ""), Frame('c', "")}}});
    USBTunnelBackend backend(peer.Path(), USBKind::Bulk);
    const auto found = WinUSBConn::Enumerate(0x3A71, 0x000B, backend);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].productName, "Vemo");
    EXPECT_EQ(found[0].serialNumber, "42");
    {
        Exposed<WinUSBConn> c(wxString(kBulkPath), backend);
        // The write status -7 surfaces as the I/O error text carrying that code.
        EXPECT_EQ(ThrownText<Exception>([&] { c.DoWrite("?SN\n", 4); }), "USB IO error, error code -7");
        char line[40];
        // The reply holds "ab\0c\n", and the zero byte is not part of the line, leaving "abc".
        EXPECT_EQ(c.Receive(line, 39, 1000), 3u);
        EXPECT_STREQ(line, "abc");
    }
    EXPECT_EQ(peer.Mismatch(), "");
}

TEST(USBTunnel, OpenStatusAndAMissingSocketMapToTheOpenErrors) {
    // Open status -3 maps to the access-denied text.
    ScriptedTunnel peer({{{Frame('L', ""), ListReply()}, {Frame('O', Str(kBulkPath)), Frame('o', Le(-3, 4))}}});
    USBTunnelBackend backend(peer.Path(), USBKind::Bulk);
    EXPECT_EQ(ThrownText<OpenError>([&] { WinUSBConn c(wxString(kBulkPath), backend); }),
              "USB Device found, but access is denied.\n\nThe device might be in use by other applications.");
    EXPECT_EQ(peer.Mismatch(), "");
    // A socket path with nothing behind it: listing fails as an OpenError, and opening by path
    // gives the not-found text.
    USBTunnelBackend nowhere(peer.Path() + ".missing", USBKind::Bulk);
    EXPECT_EQ(ThrownText<OpenError>([&] { WinUSBConn::Enumerate(0x3A71, 0, nowhere); }),
              "Error opening WinUSB connection");
    EXPECT_EQ(ThrownText<OpenError>([&] { WinUSBConn c(wxString(kBulkPath), nowhere); }), "USB Device not found");
}

}  // namespace
