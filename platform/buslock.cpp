/*
 * Makes the shared mutex on first use, safely between threads.
 */
#include "platform/buslock.h"

std::mutex& bus_mutex() {
    static std::mutex lock;
    return lock;
}
