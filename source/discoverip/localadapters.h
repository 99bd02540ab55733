#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One local IPv4 address and what the discovery needs to know of the
// adapter that carries it.
struct LocalAdapter {
    uint32_t address = 0;        // network byte order
    bool broadcasts = false;     // the interface carries broadcasts (loopback does not)
    uint32_t broadcast = 0;      // the network's own broadcast address; 0 when none is set
    std::string interfaceName;  // "eth0"; an address label such as "eth0:1" is given as its interface
};

// Every IPv4 address of the interfaces that are up, loopback included, in
// the order the system lists them. Empty when the system cannot tell.
std::vector<LocalAdapter> LocalAdapters();
