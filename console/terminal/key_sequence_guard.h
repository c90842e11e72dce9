// The bytes from a terminal, made safe for libtermkey before it decodes
// them.
//
// libtermkey 0.22 trusts the shape of a control sequence (Esc [ or the byte
// 155, parameter bytes, a final byte from 64 to 127), and some shapes that
// no key has make it fail:
//  - an initial byte ("<" to "?") or an intermediate byte (32 to 47) with a
//    final letter it knows (A-H, P-S, Z) reads outside its tables and
//    crashes (Esc [ ) F) or hands out a key it never filled in (Esc [ ? A);
//  - a final "u" without a first parameter, or "~" with none at all or with
//    the first parameter 27 and no third one, makes a key of a value it
//    never read, or of -1, which it looks up outside its tables (Esc [ ; u);
//  - more than 16 parameters write past the end of its array;
//  - a mouse report (final M or m; the programs never ask for the mouse)
//    takes the three bytes after it as its own, whatever they are;
//  - a device or operating-system control string (Esc P, Esc ], 144, 157)
//    holds every later byte until a string end that a key never sends, so
//    that Alt-P, say, would leave the keyboard dead.
// The guard follows the stream as libtermkey will see it and passes every
// byte on unchanged except in these shapes: a sequence's final byte becomes
// "@" (a sequence that is no key, which libtermkey skips), a sequence longer
// than 16 bytes gets the final "@" there and loses the rest up to its own
// final byte, Esc P and Esc ] become Esc @ (Alt-@, unassigned like every
// Alt key), and 144 and 157 are followed by the string end 156 at once.
// So every key's sequence gets through as it came.
//
// When libtermkey's wait runs out it gives up on an unfinished sequence
// one key at a time, and reads what follows the part it gave up on afresh:
// a sequence may then start at any Esc [ or 155 inside the one the guard
// follows.  So a sequence with such a start inside ends in "@" whatever its
// final byte, and 144 and 157 get their string end inside a sequence too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bbs {

class KeySequenceGuard {
 public:
  /// A guard for a terminal that sends UTF-8 (continuation bytes, even 155,
  /// belong to their character) or raw bytes.
  explicit KeySequenceGuard(bool utf8) : utf8_(utf8) {}

  /// Appends the bytes to `out` as libtermkey may safely see them: at most
  /// two bytes for each that came in.
  void pass(std::string_view bytes, std::string& out);

  /// libtermkey holds no byte any more: a sequence or an Esc the guard
  /// still follows was taken whole, as a key of the terminal's own
  /// description or given up on after the wait; what comes next starts
  /// afresh.
  void caughtUp();

 private:
  enum class State : std::uint8_t {
    Text,          // between sequences
    Escape,        // after Esc
    Sequence,      // inside a control sequence, before its final byte
    DropSequence,  // inside a sequence already ended with "@"
  };
  /// One byte inside a control sequence.
  void passSequenceByte(unsigned char code, std::string& out);
  /// The final byte that libtermkey can take for the sequence followed.
  char safeFinal(unsigned char code) const;

  bool utf8_;
  State state_ = State::Text;
  int continuationBytes_ = 0;  // UTF-8 bytes still due to the last lead byte
  // The sequence being followed, read as libtermkey reads it.
  int length_ = 0;            // bytes after the introducer
  bool marked_ = false;       // an initial or intermediate byte was met
  bool nested_ = false;       // another sequence may start inside
  bool afterInnerEscape_ = false;  // the last byte was an Esc inside
  bool parametersEnd_ = false;  // an intermediate byte ended the parameters
  int parameter_ = 0;         // index of the parameter being read
  bool digits_ = false;       // the parameter being read has digits
  std::array<long, 3> values_{};     // the first three parameters' values
  std::array<bool, 3> numbered_{};   // ... and whether digits gave them
};

}  // namespace bbs
