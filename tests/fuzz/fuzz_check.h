// What the fuzz targets share: a check that stops the run with a message
// when a property fails, and a reader of the fuzz input's bytes.
//
// A failed check aborts, which libFuzzer reports as a crash and saves the
// input that caused it; the message says which property broke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace bbs::fuzz {

/// Aborts with the message when the condition is false.
inline void check(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", message);
  std::abort();
}

/// The fuzz input read from the front: single bytes for choices, the rest
/// as data.  Reading past the end gives zeros and empty views, never fails.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data)), size_(size) {}

  /// The next byte, or 0 when none is left.
  std::uint8_t byte() { return next_ < size_ ? static_cast<std::uint8_t>(data_[next_++]) : 0; }
  /// True when every byte has been taken.
  bool empty() const { return next_ >= size_; }
  /// The bytes not taken yet, all of them (nothing is left afterwards).
  std::string_view rest() {
    const std::string_view bytes(data_ + next_, size_ - next_);
    next_ = size_;
    return bytes;
  }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

}  // namespace bbs::fuzz
