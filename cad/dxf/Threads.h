// Work spread over a few threads: how many a piece of work is worth, and running it on
// them.
#pragma once

#include <cstddef>
#include <functional>

namespace cad::dxf {

// The threads, the caller's among them, for work items of a drawing: one below a few
// thousand, else as many as the processors this process may run on, up to eight.
unsigned ThreadsFor(std::size_t work);

// Runs work on the caller and on up to threads - 1 more, and waits for them all. Where
// no more can be had, the caller runs it alone.
void OnThreads(unsigned threads, const std::function<void()>& work);

}  // namespace cad::dxf
