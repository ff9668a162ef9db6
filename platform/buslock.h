// The one lock over every device model: held by the bus during each port access and
// by a device thread whenever it changes a device. A leaf, so that the bus and the
// devices it dispatches to need not include each other.
#pragma once
#include <mutex>

// A device never waits for the program under it.
std::mutex& bus_mutex();
