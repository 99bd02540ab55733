/*
 * Tests KeepAwake against a system message bus, which it reaches through DBUS_SYSTEM_BUS_ADDRESS.
 * One test points that variable at a socket that does not exist and expects Hold to give up
 * quickly, holding nothing. The other starts FakeLogind: a private dbus-daemon plus a GLib thread
 * that owns the logind name and answers Inhibit with the write end of a fresh pipe. That test
 * checks the Inhibit arguments and, once KeepAwake is destroyed, that every handed-out write end
 * was closed. The tests rely on running in the order written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include "platform/keepawake.h"
#include "tempdir.h"

// Passed to posix_spawnp, so dbus-daemon inherits the test's environment.
extern char** environ;

// For ThreadSanitizer builds: GLib is not instrumented; only its calls into
// the C library are seen, without the atomics that order them.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so\ncalled_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgio-2.0.so\nmutex:libglib-2.0.so\n";
}

namespace {

// A private message bus standing in for the system bus, with a stand-in for
// logind that hands out the read side of a pipe's partner: the test keeps
// the read end and sees EOF once the program closes its inhibitor.
class FakeLogind {
public:
    // Spawns the daemon, then waits up to 200 x 10 ms for its socket file to appear. Only then
    // does it start the serving thread, which connects synchronously. The constructor does not
    // throw when the thread fails to serve, so tests must check Serving.
    FakeLogind() {
        address_ = "unix:path=" + dir_ / "bus";
        const std::string listen = "--address=" + address_;
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                              listen.c_str(), nullptr};
        if (posix_spawnp(&daemon_, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv),
                         environ) != 0)
            throw std::runtime_error("cannot start dbus-daemon");
        for (int i = 0; i < 200 && access((dir_ / "bus").c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        thread_ = std::thread([this] { Serve(); });
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate keeps a notify that comes before the wait from being lost. If serving_
        // never turns true, the wait runs the full 10 s.
        ready_.wait_for(lock, std::chrono::seconds(10), [this] { return serving_; });
    }

    ~FakeLogind() {
        // Quit from inside the loop, so a quit cannot come before it runs.
        if (loop_)
            g_main_context_invoke(
                context_,
                [](gpointer loop) -> gboolean {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return G_SOURCE_REMOVE;
                },
                loop_);
        // The thread is joined before the daemon is stopped. waitpid then reaps the daemon so no
        // zombie stays behind.
        thread_.join();
        kill(daemon_, SIGTERM);
        waitpid(daemon_, nullptr, 0);
        // Only the read ends are closed here; each write end went to the client with its reply.
        for (int fd : readEnds_)
            close(fd);
    }

    const std::string& Address() const { return address_; }
    bool Serving() const { return serving_; }

    std::vector<std::string> LastArguments() {
        std::lock_guard<std::mutex> lock(mutex_);
        return arguments_;
    }
    // True when every inhibitor handed out has been closed by the client.
    bool AllReleased() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int fd : readEnds_) {
            // Each read end must become readable within 1 s and then read 0 bytes (EOF). EOF comes
            // only once every copy of the write end is closed. A byte of data or a timeout counts
            // as not released.
            pollfd p{fd, POLLIN, 0};
            char c;
            if (poll(&p, 1, 1000) != 1 || read(fd, &c, 1) != 0)
                return false;
        }
        // With no inhibitor handed out at all the answer is false, so a client that never called
        // Inhibit does not pass.
        return !readEnds_.empty();
    }

private:
    // Static trampoline with the GDBus method-call signature; self is the FakeLogind registered as
    // user data in Serve.
    static void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<FakeLogind*>(self)->Inhibit(method, parameters, invocation);
    }

    // Runs on the serving thread. Any method other than Inhibit gets a D-Bus error reply.
    void Inhibit(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        if (std::string(method) != "Inhibit") {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.test.Error", "no such method");
            return;
        }
        const char *what, *who, *why, *mode;
        // The &s formats borrow strings from parameters. They are copied into arguments_ below,
        // under the mutex, because the test thread reads them through LastArguments.
        g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
        int ends[2];
        if (pipe(ends) != 0)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            arguments_ = {what, who, why, mode};
            readEnds_.push_back(ends[0]);
        }
        GUnixFDList* fds = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
        g_dbus_method_invocation_return_value_with_unix_fd_list(
            invocation, g_variant_new("(h)", 0), fds);
        g_object_unref(fds);
    }

    // Runs on its own thread with its own default main context, so the bus connection's callbacks
    // are dispatched by the loop run here.
    void Serve() {
        GMainContext* context = g_main_context_new();
        context_ = context;
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (bus) {
            static const char* kXml =
                "<node><interface name='org.freedesktop.login1.Manager'><method name='Inhibit'>"
                "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
                "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
                "<arg type='h' direction='out'/></method></interface></node>";
            GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
            // Only method calls are handled; the interface has no properties.
            static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
            g_dbus_connection_register_object(bus, "/org/freedesktop/login1", info->interfaces[0],
                                              &vtable, this, nullptr, nullptr);
            // serving_ below records only that this RequestName call got a reply; a failed call
            // leaves it false.
            GVariant* owned = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.login1", 4u), nullptr,
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            // loop_ is set before ready_ is signalled. The destructor, which may run right after
            // the constructor returns, then finds a loop to quit.
            loop_ = g_main_loop_new(context, FALSE);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                serving_ = owned != nullptr;
            }
            ready_.notify_all();
            // Runs until the destructor's quit is dispatched inside this loop.
            g_main_loop_run(loop_);
            g_main_loop_unref(loop_);
            if (owned)
                g_variant_unref(owned);
            g_dbus_node_info_unref(info);
            g_object_unref(bus);
        } else {
            // Notifies even though connecting failed; serving_ stays false, so the constructor's
            // wait ends only at its time limit.
            ready_.notify_all();
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    TempDir dir_;
    std::string address_;
    pid_t daemon_ = -1;
    std::thread thread_;
    // Lets the destructor post the quit into this thread's context.
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    // Guards serving_, arguments_ and readEnds_, which are shared between the serving thread and
    // the test thread.
    std::mutex mutex_;
    std::condition_variable ready_;
    bool serving_ = false;
    std::vector<std::string> arguments_;
    std::vector<int> readEnds_;
};

// Runs first: the process's system bus connection is made once and kept.
TEST(KeepAwake, WithoutABusTheProgramGoesOn) {
    TempDir dir;
    // The socket path lies in a fresh, empty temporary folder, so connecting to the system bus
    // fails.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir / "none").c_str(), 1);
    KeepAwake awake;
    const auto start = std::chrono::steady_clock::now();
    awake.Hold();
    awake.Hold();  // tried once per connection, not on every tick
    EXPECT_FALSE(awake.IsHeld());
    // Both Holds together must finish within 3 s, so a failed connection must not block the
    // program.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    awake.Release();
}

TEST(KeepAwake, TakesAndReleasesTheLogindInhibitor) {
    FakeLogind logind;
    ASSERT_TRUE(logind.Serving());
    // Must be set before the first Hold, which is when the bus address is used.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.Address().c_str(), 1);
    {
        KeepAwake awake;
        awake.Hold();
        ASSERT_TRUE(awake.IsHeld());
        awake.Hold();  // held: no second inhibitor
        const std::vector<std::string> args = logind.LastArguments();
        ASSERT_EQ(args.size(), 4u);
        // The arguments come in Inhibit order: what, who, why, mode. Only the reason text is left
        // unchecked beyond being non-empty.
        EXPECT_EQ(args[0], "sleep:idle");
        EXPECT_EQ(args[1], "Vemo Control");
        EXPECT_FALSE(args[2].empty());
        EXPECT_EQ(args[3], "block");
    }  // destroyed: released
    EXPECT_TRUE(logind.AllReleased());
}

}  // namespace
