#include "console/base/byte_scan.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// The answers of looking at one byte after another.
std::size_t firstBelow32(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 32) ++i;
  return i;
}
std::size_t printable(const std::string& bytes) {
  std::size_t count = 0;
  for (char c : bytes) count += static_cast<unsigned char>(c) >= 32;
  return count;
}

void expectSameAsOneByOne(const std::string& bytes) {
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  EXPECT_EQ(static_cast<std::size_t>(findByteBelow32(begin, end) - begin), firstBelow32(bytes));
  EXPECT_EQ(countPrintable(begin, end), printable(bytes));
}

TEST(ByteScan, EachLowByteAtEachPositionOfEachLength) {
  // Lengths around the 8- and 16-byte steps; the bytes just above and below
  // the limit, and those with the high bit set that a signed compare gets
  // wrong.
  for (std::size_t length = 0; length <= 40; ++length) {
    for (unsigned char low : {0, 9, 10, 13, 26, 31}) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string bytes(length, ' ');
        for (std::size_t i = 0; i < length; ++i) {
          bytes[i] = static_cast<char>(i % 3 == 0 ? 32 : (i % 3 == 1 ? 0xDD : 0x80));
        }
        bytes[at] = static_cast<char>(low);
        SCOPED_TRACE("length " + std::to_string(length) + ", code " + std::to_string(low) + " at " +
                     std::to_string(at));
        expectSameAsOneByOne(bytes);
      }
    }
  }
}

TEST(ByteScan, RandomBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 70, ' ');
    // Mostly printable, as texts are, with a low byte now and then.
    for (char& c : bytes) {
      c = static_cast<char>(random() % 20 == 0 ? random() % 32 : 32 + random() % 224);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    expectSameAsOneByOne(bytes);
  }
}

}  // namespace
}  // namespace bbs
