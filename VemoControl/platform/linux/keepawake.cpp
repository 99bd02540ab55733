/*
 * Keeps a Linux system from sleeping by asking logind, over the system D-Bus, for a "sleep:idle"
 * inhibitor in block mode. The inhibitor lasts as long as the file descriptor logind returns,
 * which is held in a Lock. Hold makes at most one attempt per Release, and Release closes the
 * descriptor and allows another attempt.
 */
#include "platform/keepawake.h"

#include <unistd.h>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include "util/log.h"

namespace {

// logind answers at once; the limit only guards against a stuck bus.
constexpr int kCallTimeoutMs = 2000;

void LogFailureOnce(const char* what) {
    // The static flag lasts for the whole process, so a failure that repeats after Release is
    // still logged only once.
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    VEMO_LOG("keepawake", "KeepAwake::Hold")("Cannot keep the system awake: %s", what);
}

// Returns the inhibitor's file descriptor, or -1 with the reason logged.
int TakeInhibitor() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        LogFailureOnce(error ? error->message : "no system bus");
        g_clear_error(&error);
        return -1;
    }
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
        "Inhibit",
        g_variant_new("(ssss)", "sleep:idle", "Vemo Control", "A measuring device is connected",
                      "block"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &fds, nullptr,
        &error);
    // The bus reference is needed only for this call.
    g_object_unref(bus);
    int fd = -1;
    if (reply) {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        // The reply gives an index into the returned descriptor list, not the descriptor itself.
        fd = fds ? g_unix_fd_list_get(fds, index, &error) : -1;
        g_variant_unref(reply);
    }
    if (fd < 0)
        LogFailureOnce(error ? error->message : "no inhibitor returned");
    g_clear_error(&error);
    if (fds)
        g_object_unref(fds);
    return fd;
}

}  // namespace

// logind's inhibitor lasts as long as the file descriptor it returned.
struct KeepAwake::Lock {
    explicit Lock(int fd) : fd(fd) {}
    // Closing the descriptor ends the inhibitor.
    ~Lock() { close(fd); }
    int fd;
};

KeepAwake::KeepAwake() = default;

KeepAwake::~KeepAwake() {
    Release();
}

void KeepAwake::Hold() {
    // Without tried_, a failing bus would be asked again on every timer tick.
    if (lock_ || tried_)
        return;
    tried_ = true;
    const int fd = TakeInhibitor();
    if (fd >= 0)
        lock_ = std::make_unique<Lock>(fd);
}

void KeepAwake::Release() {
    lock_.reset();
    tried_ = false;
}
