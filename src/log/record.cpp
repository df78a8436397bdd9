// The growable byte buffer of the devices.
#include "log/record.h"

#include <cstring>

namespace pvx::log {

GrowBuffer::~GrowBuffer() {
  if (data_ != inner_) delete[] data_;
}

void GrowBuffer::Append(const void* bytes, size_t n) {
  if (length_ + n > capacity_) {
    size_t capacity = capacity_;
    while (length_ + n > capacity) capacity *= 2;
    uint8_t* grown = new uint8_t[capacity];
    // The old bytes move before their block is freed, and `bytes` must not point into this buffer;
    // inner_ is part of the object and is never deleted.
    std::memcpy(grown, data_, length_);
    if (data_ != inner_) delete[] data_;
    data_ = grown;
    capacity_ = capacity;
  }
  if (n) std::memcpy(data_ + length_, bytes, n);
  length_ += n;
}

}  // namespace pvx::log
