// Scanning runs of bytes many at a time, for the hot paths of the channels
// and the screen model: finding the first byte below 32 (every line end,
// NUL, Ctrl-Z and screen control code is one) and counting the bytes of code
// 32 and above.  Sixteen bytes are looked at together where the processor
// has SSE2, eight elsewhere; the results are exactly those of looking at
// one byte after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bbs {

namespace byte_scan_detail {

/// True when one of the eight bytes from p is below 32 (the test may also
/// flag a word holding no such byte, never miss one).
inline bool mayHoldByteBelow32(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return ((word - 32 * kOnes) & ~word & kHighBits) != 0;
}

#if defined(__SSE2__)
/// Bit i set when byte i of the sixteen from p is below 32.
inline unsigned bytesBelow32(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i limited = _mm_min_epu8(bytes, _mm_set1_epi8(31));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(limited, bytes)));
}
#endif

}  // namespace byte_scan_detail

/// The first byte of [begin, end) whose code is below 32, or end.
inline const char* findByteBelow32(const char* begin, const char* end) {
#if defined(__SSE2__)
  for (; end - begin >= 16; begin += 16) {
    if (const unsigned below = byte_scan_detail::bytesBelow32(begin)) {
      return begin + __builtin_ctz(below);
    }
  }
#endif
  for (; end - begin >= 8; begin += 8) {
    if (byte_scan_detail::mayHoldByteBelow32(begin)) break;
  }
  for (; begin != end; ++begin) {
    if (static_cast<unsigned char>(*begin) < 32) return begin;
  }
  return end;
}

/// How many bytes of [begin, end) are of code 32 or above.
inline std::size_t countPrintable(const char* begin, const char* end) {
  std::size_t count = 0;
#if defined(__SSE2__)
  for (; end - begin >= 16; begin += 16) {
    count +=
        16 - static_cast<std::size_t>(__builtin_popcount(byte_scan_detail::bytesBelow32(begin)));
  }
#endif
  for (; begin != end; ++begin) count += static_cast<unsigned char>(*begin) >= 32;
  return count;
}

}  // namespace bbs
