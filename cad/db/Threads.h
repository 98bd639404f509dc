// Work spread over a few threads: how many a piece of work is worth, and running it on
// them.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace cad::db {

// The processors this process may run on, up to eight: more threads than those only
// take turns.
unsigned Processors();

// The threads, the caller's among them, for work items of a drawing: one below 16,384,
// else Processors().
unsigned ThreadsFor(std::size_t work);

// Up to threads - 1 threads besides the caller's, each running work from the start, and
// joined when this ends. Where no more can be had, there are fewer (or none), and the
// caller must do what they leave.
class Helpers {
 public:
  Helpers(unsigned threads, const std::function<void()>& work);
  ~Helpers();
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

 private:
  std::vector<std::thread> m_threads;
};

// Runs work on the caller and on up to threads - 1 more, and waits for them all.
void OnThreads(unsigned threads, const std::function<void()>& work);

// Runs part(k) for every k below parts, each once, on the caller and on up to threads - 1
// more, and waits for them all. What a part throws (memory running out) is thrown here
// once every part has ended.
void ForEachPart(std::size_t parts, unsigned threads, const std::function<void(std::size_t)>& part);

}  // namespace cad::db
