// The form of the rename batch, carried out by the model of the batch
// interpreters and by a real Windows cmd (Wine's): both must leave the same
// files, lose no content, and do nothing on a second run.
#include <gtest/gtest.h>

#include "namefit/batch_lines.h"
#include "tests/support/batch_interpreter.h"
#include "tests/support/program_run.h"
#include "tests/support/wine_cmd.h"

namespace bbs::testing {
namespace {

using Files = std::map<std::string, std::string>;

const Files kBefore = {
    {"A~B.TXT", "1"}, {"A!B.TXT", "2"},  {"C_D.TXT", "3"},   {"C~D.TXT", "4"},
    {"P%Q.TXT", "5"}, {"E!F!G.TXT", "6"}, {"EG.TXT", "7"},   {"my(1).zip", "8"},
    {"h~i.zip", "9"}, {"H!I.ZIP", "10"}};

const Files kAfter = {
    {"A_B.TXT", "1"}, {"A_1.TXT", "2"},   {"C_D.TXT", "3"},   {"C~D.TXT", "4"},
    {"P_Q.TXT", "5"}, {"E_F_G.TXT", "6"}, {"EG.TXT", "7"},    {"my_1_.zip", "8"},
    {"h_i.zip", "9"}, {"H_1.ZIP", "10"}};

std::string sampleBatch() {
  const std::pair<const char*, const char*> entries[] = {
      {"A~B.TXT", "A_B.TXT"}, {"A!B.TXT", "A_1.TXT"},     {"C~D.TXT", "C_D.TXT"},
      {"P%Q.TXT", "P_Q.TXT"}, {"E!F!G.TXT", "E_F_G.TXT"}, {"my(1).zip", "my_1_.zip"},
      {"h~i.zip", "h_i.zip"}, {"H!I.ZIP", "H_1.ZIP"}};
  std::string batch = namefit::batchPreamble() + "\r\n";
  for (const auto& [from, to] : entries) batch += namefit::batchRenameLine(from, to) + "\r\n";
  return batch;
}

TEST(RenameBatchForm, ModelOfEitherInterpreterLosesNothing) {
  for (const auto dialect : {BatchDialect::Dos, BatchDialect::WindowsCmd}) {
    SCOPED_TRACE(dialect == BatchDialect::Dos ? "DOS" : "Windows");
    BatchDirectory directory(kBefore);
    const BatchRun first = runBatch(sampleBatch(), directory, dialect);
    EXPECT_TRUE(first.refused.empty()) << first.refused.front();
    EXPECT_EQ(directory.files(), kAfter);
    const BatchRun second = runBatch(sampleBatch(), directory, dialect);
    EXPECT_TRUE(second.refused.empty());
    EXPECT_EQ(second.renames, 0);
    EXPECT_EQ(directory.files(), kAfter);
  }
}

Files withoutBatch(Files files) {
  files.erase("RNAME.BAT");
  return files;
}

TEST(RenameBatchForm, WineCmdLosesNothing) {
  std::string whyNot;
  if (!wineCmdAvailable(&whyNot)) GTEST_SKIP() << whyNot;
  for (const bool delayedExpansion : {false, true}) {
    SCOPED_TRACE(delayedExpansion ? "cmd /v:on" : "cmd");
    ScratchDirectory scratch;
    for (const auto& [name, content] : kBefore) scratch.write(name, content);
    scratch.write("RNAME.BAT", sampleBatch());
    const WineRun first = runUnderWineCmd(scratch.path(), "RNAME.BAT", delayedExpansion);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(withoutBatch(scratch.files()), kAfter) << first.output;
    const WineRun second = runUnderWineCmd(scratch.path(), "RNAME.BAT", delayedExpansion);
    EXPECT_EQ(withoutBatch(scratch.files()), kAfter) << second.output;
  }
}

}  // namespace
}  // namespace bbs::testing
