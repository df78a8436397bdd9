// One move-only owner for every kind of system resource: kernel handles,
// file handles, registry keys, snapshot handles, heap and global blocks,
// COM texts and COM interface pointers. Each kind is a traits struct naming
// its type, its empty value and how it is released.
//
// Error convention: owners never fail; release errors are ignored because
// nothing can be done about them at that point.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

#include <utility>

namespace pvx {

template <typename Traits>
class Unique {
 public:
  using Type = typename Traits::Type;

  Unique() noexcept : value_(Traits::Empty()) {}
  explicit Unique(Type value) noexcept : value_(value) {}
  ~Unique() { reset(); }
  Unique(Unique&& other) noexcept : value_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  Type get() const noexcept { return value_; }
  bool valid() const noexcept { return value_ != Traits::Empty(); }
  explicit operator bool() const noexcept { return valid(); }
  Type operator->() const noexcept { return value_; }

  // Gives up ownership without releasing.
  Type release() noexcept { return std::exchange(value_, Traits::Empty()); }

  void reset(Type value = Traits::Empty()) noexcept {
    Type old = std::exchange(value_, value);
    if (old != Traits::Empty()) Traits::Close(old);
  }

  // Releases what is held and returns the slot for an out-parameter.
  Type* put() noexcept {
    reset();
    return &value_;
  }

 private:
  Type value_;
};

struct KernelHandleTraits {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::CloseHandle(h); }
};

// CreateFile and CreateToolhelp32Snapshot report failure as
// INVALID_HANDLE_VALUE rather than null.
struct FileHandleTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::CloseHandle(h); }
};

struct RegKeyTraits {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static void Close(Type k) { ::RegCloseKey(k); }
};

struct ProcessHeapTraits {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type p) { ::HeapFree(::GetProcessHeap(), 0, p); }
};

struct GlobalBlockTraits {
  using Type = HGLOBAL;
  static Type Empty() { return nullptr; }
  static void Close(Type p) { ::GlobalFree(p); }
};

// COM texts, released with SysFreeString.
struct BstrTraits {
  using Type = BSTR;
  static Type Empty() { return nullptr; }
  static void Close(Type s) { ::SysFreeString(s); }
};

template <typename Interface>
struct ComTraits {
  using Type = Interface*;
  static Type Empty() { return nullptr; }
  static void Close(Type p) { p->Release(); }
};

using ScopedHandle = Unique<KernelHandleTraits>;
using ScopedFile = Unique<FileHandleTraits>;
using ScopedRegKey = Unique<RegKeyTraits>;
using ScopedHeapBlock = Unique<ProcessHeapTraits>;
using ScopedGlobal = Unique<GlobalBlockTraits>;
using ScopedBstr = Unique<BstrTraits>;
template <typename Interface>
using ScopedCom = Unique<ComTraits<Interface>>;

}  // namespace pvx
