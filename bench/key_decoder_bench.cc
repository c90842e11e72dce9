// The key decoder over what a terminal sends: typed text (a paste of a
// listing's worth of UTF-8 characters) and a run of escape sequences of the
// editing keys with and without modifiers, with xterm's terminfo key strings.
#include <benchmark/benchmark.h>

#include <string>

#include "console/terminal/key_decoder.h"

namespace bbs {
namespace {

void decodeAll(benchmark::State& state, const std::string& bytes) {
  const std::vector<KeyString> strings = terminfoKeyStrings("xterm");
  for (auto _ : state) {
    TerminalKeyDecoder decoder(true, strings);
    decoder.feed(bytes);
    Key key;
    std::size_t keys = 0;
    while (decoder.next(key) == TerminalKeyDecoder::Result::Key) ++keys;
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_DecodeTypedText(benchmark::State& state) {
  std::string text;
  while (text.size() < 4096) text += "FOO.ZIP  A file caf\xc3\xa9 \xe2\x95\x94 ";
  decodeAll(state, text);
}
BENCHMARK(BM_DecodeTypedText);

void BM_DecodeEditingKeys(benchmark::State& state) {
  std::string keys;
  while (keys.size() < 4096) {
    keys += "\x1b[D\x1b[C\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1b[2~\x1b[3~\x1b[1;5D\x1b[6;5~";
  }
  decodeAll(state, keys);
}
BENCHMARK(BM_DecodeEditingKeys);

}  // namespace
}  // namespace bbs
