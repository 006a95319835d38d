// The stop flag and the handlers behind it: the first signal is kept, the
// handlers leave the process running, an ignored signal stays ignored, and a
// read blocked in another thread returns EINTR.
#include "platform/stop_signal.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace qm {
namespace {

// Every case starts with no stop and the default actions, and leaves them so.
class StopSignalTest : public ::testing::Test {
  protected:
    StopSignalTest() { reset(); }
    ~StopSignalTest() override { reset(); }
    static void reset() {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        clearStopRequest();
    }
};

TEST_F(StopSignalTest, TheFirstStopIsKept) {
    EXPECT_FALSE(stopRequested());
    EXPECT_EQ(stopSignalNumber(), 0);
    requestStop(SIGHUP);
    requestStop(SIGTERM);
    EXPECT_TRUE(stopRequested());
    EXPECT_EQ(stopSignalNumber(), SIGHUP);
    EXPECT_EQ(stopFlag().load(), SIGHUP);
    clearStopRequest();
    EXPECT_FALSE(stopRequested());
    requestStop(0);  // a stop that no signal asked for
    EXPECT_TRUE(stopRequested());
    EXPECT_EQ(stopSignalNumber(), 0);
    requestStop(SIGINT);
    EXPECT_EQ(stopSignalNumber(), 0);
}

TEST_F(StopSignalTest, EachStopSignalIsRecordedAndTheProcessGoesOn) {
    installStopHandlers();
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        clearStopRequest();
        ASSERT_EQ(raise(sig), 0);
        EXPECT_EQ(stopSignalNumber(), sig) << strsignal(sig);
    }
}

TEST_F(StopSignalTest, ASignalIgnoredAtTheStartStaysIgnored) {
    signal(SIGHUP, SIG_IGN);
    installStopHandlers();
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_FALSE(stopRequested());
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(stopSignalNumber(), SIGTERM);
}

TEST_F(StopSignalTest, NoHandlerRestartsABlockedCall) {
    installStopHandlers();
    struct sigaction sa {};
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ASSERT_EQ(sigaction(sig, nullptr, &sa), 0);
        EXPECT_EQ(sa.sa_flags & SA_RESTART, 0) << strsignal(sig);
    }
}

// A worker reads a pipe that never gets data, as a read of a file that never
// ends would block. A signal to the process (which the kernel gives to one
// thread, most often the main one) ends that read with EINTR, and the worker
// sees the stop.
TEST_F(StopSignalTest, AReadBlockedInAnInterruptibleThreadReturnsEintr) {
    installStopHandlers();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::atomic<bool> reading{false};
    std::atomic<int> readErrno{0};
    std::thread worker([&] {
        StopInterruptible scope;
        char c;
        while (!stopRequested()) {
            reading = true;
            if (read(pipeEnds[0], &c, 1) < 0) readErrno = errno;
        }
    });
    while (!reading) std::this_thread::yield();
    // The signal may come just before the worker enters its read; it is sent
    // again until the worker is out (a user presses Ctrl-C again the same way).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (readErrno == 0 && std::chrono::steady_clock::now() < deadline) {
        kill(getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool woken = readErrno != 0;
    if (!woken) (void)!write(pipeEnds[1], "x", 1);  // let the worker out to fail cleanly
    worker.join();
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_TRUE(woken) << "the blocked read was not interrupted";
    EXPECT_EQ(readErrno.load(), EINTR);
    EXPECT_EQ(stopSignalNumber(), SIGTERM);
}

}  // namespace
}  // namespace qm
