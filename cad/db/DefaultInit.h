// An allocator that leaves the elements a vector's resize adds default-initialised: for
// trivial types, not written at all. A big array that threads fill side by side is then
// first touched by those threads, each faulting in its own pages, not by the one that
// sized it.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace cad::db {

template <class T>
class DefaultInit : public std::allocator<T> {
 public:
  template <class U>
  struct rebind {
    using other = DefaultInit<U>;
  };

  DefaultInit() = default;
  template <class U>
  DefaultInit(const DefaultInit<U>&) noexcept {}

  template <class U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using DefaultInitVector = std::vector<T, DefaultInit<T>>;

}  // namespace cad::db
