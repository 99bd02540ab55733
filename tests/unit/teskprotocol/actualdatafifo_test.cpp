/*
 * Tests ActualDataFifo as a bounded queue of text lines: its capacity, its order, wrap-around of
 * its indices, and one producer with one consumer on separate threads. Push returns false when the
 * queue is full and Pop returns false when it is empty, so both threads in the last test retry
 * after a yield.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "teskprotocol/actualdatafifo.h"

TEST(ActualDataFifo, HoldsSixtyThreeLinesInOrder) {
    ActualDataFifo fifo;
    std::string line;
    EXPECT_FALSE(fifo.Pop(&line));
    for (int i = 0; i < 63; ++i)
        ASSERT_TRUE(fifo.Push("@" + std::to_string(i))) << i;
    // Sixty-three lines fill the queue, so the sixty-fourth push is refused.
    EXPECT_FALSE(fifo.Push("@63"));
    for (int i = 0; i < 63; ++i) {
        ASSERT_TRUE(fifo.Pop(&line));
        EXPECT_EQ(line, "@" + std::to_string(i));
    }
    EXPECT_FALSE(fifo.Pop(&line));
}

TEST(ActualDataFifo, IndicesWrapAround) {
    ActualDataFifo fifo;
    std::string line;
    // Two hundred push/pop pairs carry the indices past the capacity several times, so a wrap
    // error would show up as a wrong line.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(fifo.Push(std::to_string(i)));
        ASSERT_TRUE(fifo.Pop(&line));
        EXPECT_EQ(line, std::to_string(i));
    }
}

// One producer and one consumer at full speed: every line arrives once, in
// order, and complete (ThreadSanitizer checks the slot hand-over).
TEST(ActualDataFifo, ProducerAndConsumerOnTwoThreads) {
    ActualDataFifo fifo;
    constexpr int kLines = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kLines;) {
            if (fifo.Push("@CNTA=" + std::to_string(i) + ";padding-to-defeat-small-string-optimisation"))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    int expected = 0;
    std::string line;
    while (expected < kLines) {
        if (!fifo.Pop(&line)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(line, "@CNTA=" + std::to_string(expected) + ";padding-to-defeat-small-string-optimisation");
        ++expected;
    }
    producer.join();
    EXPECT_FALSE(fifo.Pop(&line));
}
