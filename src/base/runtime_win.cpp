// The C++ runtime's error raisers and terminate handler, as the shipped
// binaries (the plug-in DLL and the log viewer) link them instead of the
// library's own. The library's versions build each error's message into a
// copy-on-write string and describe a fatal exception with the demangler,
// which together pull some 150 KB of string, stdio and demangler code into
// every binary that links the library statically.
//
// What stays the same: every raiser still throws, so a catch (...) catches
// what it caught before and a catch of std::bad_alloc still sees only
// allocation failures; the allocation, cast and typeid errors keep their
// standard types. What differs: the logic, runtime and system errors arrive
// as RuntimeFault (a std::exception whose what() is the library's fixed
// text), so code in these binaries must not catch them by their standard
// types; none does. An uncaught exception ends the process through abort(),
// as before, without the text on stderr the hosts never show.
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

namespace pvx {
namespace {

class RuntimeFault final : public std::exception {
 public:
  explicit RuntimeFault(const char* what) noexcept : what_(what ? what : "runtime fault") {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;
};

}  // namespace
}  // namespace pvx

// These replace the library's definitions by name: the linker takes an
// archive member only for a symbol still undefined, and a member pulled for
// another symbol would clash with these loudly at link time.
namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }

void __throw_logic_error(const char* what) { throw pvx::RuntimeFault(what); }
void __throw_domain_error(const char* what) { throw pvx::RuntimeFault(what); }
void __throw_invalid_argument(const char* what) { throw pvx::RuntimeFault(what); }
void __throw_length_error(const char* what) { throw pvx::RuntimeFault(what); }
void __throw_out_of_range(const char* what) { throw pvx::RuntimeFault(what); }
// The format's arguments (positions and sizes) are left out of the text.
void __throw_out_of_range_fmt(const char* format, ...) { throw pvx::RuntimeFault(format); }
void __throw_runtime_error(const char* what) { throw pvx::RuntimeFault(what); }
void __throw_range_error(const char* what) { throw pvx::RuntimeFault(what); }
void __throw_overflow_error(const char* what) { throw pvx::RuntimeFault(what); }
void __throw_underflow_error(const char* what) { throw pvx::RuntimeFault(what); }
// Raised by a mutex whose lock fails; the library would add the system's
// message text, which needs its error categories.
void __throw_system_error(int) { throw pvx::RuntimeFault("system error"); }

}  // namespace std

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
