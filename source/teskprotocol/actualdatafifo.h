#pragma once

#include <array>
#include <atomic>
#include <string>

// The ring that carries "@" live-data lines from the protocol thread (the one
// producer) to the live-data poll (the one consumer) without a lock. Each side
// moves only its own index, after the slot is complete (release), and reads
// the other side's index with acquire; so a slot is never touched by both at
// once. Holds at most kSlots - 1 lines (equal indices mean empty).
class ActualDataFifo {
public:
    static constexpr unsigned kSlots = 64;

    // Producer only. False when the ring is full; the line is not stored.
    bool Push(std::string line);
    // Consumer only. False when the ring is empty; *line is untouched.
    bool Pop(std::string* line);

private:
    std::array<std::string, kSlots> slots_;
    std::atomic<unsigned> readIndex_{0};
    std::atomic<unsigned> writeIndex_{0};
};
