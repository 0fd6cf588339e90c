// The thread's list of files with a read transaction held open.
#include "runtime/isam/held_reads.h"

#include <algorithm>
#include <vector>

namespace rt::isam::held_reads {

namespace {

thread_local bool holding = false;
thread_local std::vector<HeldRead*> held;

}  // namespace

bool on() {
    return holding;
}

void hold(bool on) {
    holding = on;
    if (!on) end_all();
}

void keep(HeldRead* file) {
    if (std::find(held.begin(), held.end(), file) == held.end()) held.push_back(file);
}

void drop(HeldRead* file) {
    std::erase(held, file);
}

void end_all() {
    std::vector<HeldRead*> ending;
    ending.swap(held);
    for (HeldRead* file : ending) file->end_read();
}

}  // namespace rt::isam::held_reads
