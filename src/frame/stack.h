// The installer host's argument stack and the four operations the exports
// use on it. OS-free: entries come from a HeapOps (the global heap on
// Windows, a test heap natively), so the exact bounds can be tested here.
//
// Error convention: pops report an empty stack as 1 (0 when an entry was
// taken), as the host's own operations do; nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pvx::frame {

// One host stack entry: the entry below, then string-size code units of
// zero-terminated text.
struct StackEntry {
  StackEntry* next;
  char16_t text[1];
};

// The heap that stack entries live in. alloc_zeroed returns null when it
// cannot supply a block.
struct HeapOps {
  void* (*alloc_zeroed)(size_t bytes);
  void (*free)(void* block);
};

// Bytes of an entry made for the given string size: on the host's 32-bit
// layout this is string size x 2 + 8, the pointer and four bytes of slack;
// on its 64-bit layout string size x 2 + 16 (an 8-byte pointer, the text's
// first unit and padding to 8), the size the host itself allocates.
constexpr size_t EntryBytes(int string_size) {
  return size_t(string_size) * sizeof(char16_t) + 2 * sizeof(void*);
}

// Capacities (in code units, terminator included) of the argument buffers.
inline constexpr int kTextCapacity = 260;        // paths, names, numbers, ids
inline constexpr int kLongCapacity = 1024;       // long texts; also popstring's buffers
inline constexpr int kWideCapacity = 2048;       // log text, progress command line
inline constexpr int kIntScratchCapacity = 128;  // popint's scratch buffer

// A view of the host's stack for the length of one export call.
class Stack {
 public:
  Stack(StackEntry** top, int string_size, const HeapOps& heap)
      : top_(top), string_size_(string_size), heap_(heap) {}

  // popstringn: copies at most capacity - 1 units of the top entry into
  // dest, zero-terminated, unlinks and frees the entry and returns 0; on an
  // empty stack returns 1 and leaves dest as it was.
  int PopStringN(char16_t* dest, int capacity);

  // popstring: as PopStringN into a buffer of kLongCapacity units, the only
  // size the library uses it with.
  int PopString(char16_t* dest) { return PopStringN(dest, kLongCapacity); }

  // pushstring: makes a zeroed entry of EntryBytes(string size) holding at
  // most string size - 1 units of text and links it on top. Does nothing
  // when the stack-top cell is null or the heap has no block to give.
  void PushString(std::u16string_view text);

  // popint: pops into a 128-unit scratch buffer and returns MyAtoi of it;
  // 0, popping nothing, on an empty stack.
  int32_t PopInt();

  // Pops into a cleared buffer of the given capacity and returns its text:
  // the usual way an export takes an argument (empty when there was none).
  std::u16string Pop(int capacity);

  bool empty() const { return top_ == nullptr || *top_ == nullptr; }

 private:
  StackEntry** top_;
  int string_size_;
  HeapOps heap_;
};

// The host's integer reader: "0x"/"0X" hexadecimal, a leading "0" followed
// by an octal digit for octal, otherwise decimal with an optional '-'.
// 32-bit arithmetic that wraps; no blanks skipped, no '+'.
int32_t MyAtoi(const char16_t* text);

}  // namespace pvx::frame
