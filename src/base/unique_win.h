// One move-only owner for every kind of system resource: kernel handles,
// file handles, registry keys, snapshot and find handles, mapped views,
// heap, global and COM blocks, COM texts and COM interface pointers, and
// two holdings: a mutex's ownership and a thread's COM initialisation.
// Each kind is a traits struct naming its type, its empty value and how it
// is released; the holdings, VARIANTs and PROPVARIANTs, which are not plain
// values, have small classes of their own at the end.
//
// Error convention: owners never fail; release errors are ignored because
// nothing can be done about them at that point.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <propidl.h>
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

struct FindHandleTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::FindClose(h); }
};

struct MapViewTraits {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type view) { ::UnmapViewOfFile(view); }
};

// Blocks the system hands out through the COM allocator (item lists,
// known-folder paths).
struct CoTaskMemTraits {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type p) { ::CoTaskMemFree(p); }
};

using ScopedHandle = Unique<KernelHandleTraits>;
using ScopedFile = Unique<FileHandleTraits>;
using ScopedRegKey = Unique<RegKeyTraits>;
using ScopedHeapBlock = Unique<ProcessHeapTraits>;
using ScopedGlobal = Unique<GlobalBlockTraits>;
using ScopedBstr = Unique<BstrTraits>;
template <typename Interface>
using ScopedCom = Unique<ComTraits<Interface>>;
using ScopedFindHandle = Unique<FindHandleTraits>;
using ScopedMapView = Unique<MapViewTraits>;
using ScopedCoTaskMem = Unique<CoTaskMemTraits>;

// Ownership of a mutex taken by a wait, given back when the holding ends.
class ScopedMutexHold {
 public:
  ScopedMutexHold() noexcept = default;
  // Takes over a holding: `mutex` must be owned by this thread.
  explicit ScopedMutexHold(HANDLE mutex) noexcept : mutex_(mutex) {}
  ~ScopedMutexHold() { reset(); }
  ScopedMutexHold(ScopedMutexHold&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
  ScopedMutexHold& operator=(ScopedMutexHold&& other) noexcept {
    if (this != &other) {
      reset();
      mutex_ = std::exchange(other.mutex_, nullptr);
    }
    return *this;
  }
  bool held() const noexcept { return mutex_ != nullptr; }
  void reset() noexcept {
    if (mutex_) ::ReleaseMutex(std::exchange(mutex_, nullptr));
  }

 private:
  HANDLE mutex_ = nullptr;
};

// The calling thread's COM, as the thread has it or as this initialises
// it. A thread the host already gave an apartment of the other kind
// answers RPC_E_CHANGED_MODE: COM is usable there, and nothing is to be
// balanced. Every initialisation that succeeded (S_OK or S_FALSE) is
// balanced when the holding ends, on the same thread.
class ScopedComInit {
 public:
  explicit ScopedComInit(DWORD model = COINIT_APARTMENTTHREADED) noexcept
      : result_(::CoInitializeEx(nullptr, model)) {}
  ~ScopedComInit() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ScopedComInit(const ScopedComInit&) = delete;
  ScopedComInit& operator=(const ScopedComInit&) = delete;

  // True when COM may be used on this thread.
  bool usable() const noexcept { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const noexcept { return result_; }

 private:
  HRESULT result_;
};

// A VARIANT cleared when it ends; VT_EMPTY to begin with.
class ScopedVariant {
 public:
  ScopedVariant() noexcept { ::VariantInit(&value_); }
  ~ScopedVariant() { ::VariantClear(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;

  VARIANT& get() noexcept { return value_; }
  const VARIANT& get() const noexcept { return value_; }
  // Clears what is held and returns the VARIANT for an out-parameter.
  VARIANT* put() noexcept {
    ::VariantClear(&value_);
    return &value_;
  }

 private:
  VARIANT value_;
};

// A PROPVARIANT cleared when it ends (which frees a text or block it
// holds); VT_EMPTY to begin with.
class ScopedPropVariant {
 public:
  ScopedPropVariant() noexcept { ::PropVariantInit(&value_); }
  ~ScopedPropVariant() { ::PropVariantClear(&value_); }
  ScopedPropVariant(const ScopedPropVariant&) = delete;
  ScopedPropVariant& operator=(const ScopedPropVariant&) = delete;

  PROPVARIANT& get() noexcept { return value_; }
  const PROPVARIANT& get() const noexcept { return value_; }
  // Clears what is held and returns the PROPVARIANT for an out-parameter.
  PROPVARIANT* put() noexcept {
    ::PropVariantClear(&value_);
    return &value_;
  }

 private:
  PROPVARIANT value_;
};

}  // namespace pvx
