/*
 * Implements the lock-free ring: Push fills the slot at the write index before publishing the next
 * index, and Pop empties the slot at the read index before publishing its advance.
 */
#include "teskprotocol/actualdatafifo.h"

#include <utility>

bool ActualDataFifo::Push(std::string line) {
    const unsigned write = writeIndex_.load(std::memory_order_relaxed);
    // With 64 slots, write index 63 wraps to 0. A next index equal to the read index would read as
    // empty, so the ring counts as full there.
    const unsigned next = (write + 1) % kSlots;
    if (next == readIndex_.load(std::memory_order_acquire))
        return false;
    slots_[write] = std::move(line);
    writeIndex_.store(next, std::memory_order_release);
    return true;
}

bool ActualDataFifo::Pop(std::string* line) {
    const unsigned read = readIndex_.load(std::memory_order_relaxed);
    if (read == writeIndex_.load(std::memory_order_acquire))
        return false;
    *line = std::move(slots_[read]);
    slots_[read].clear();
    readIndex_.store((read + 1) % kSlots, std::memory_order_release);
    return true;
}
