#include "catform/program.h"

#include <string>

#include "catform/channels.h"
#include "catform/conversion_run.h"
#include "catform/final_pass.h"
#include "console/base/ends.h"
#include "console/files/file_names.h"

namespace bbs::catform {

namespace {

/// The longest listing name the prompt accepts.
constexpr std::size_t kLongestListingName = 12;

/// A row of the banner or the menu, in the colours it is printed in.
struct MenuRow {
  int foreground;
  int background;
  std::string_view text;
};

/// Rows 1 to 20 from the top.  A row's colour is set only where it differs
/// from the row before's.
constexpr MenuRow kMenuRows[] = {
    {15, 6, "=============================================================================="},
    {6, 2, kCreditLine},
    {15, 6, "=============================================================================="},
    {15, 6, "                                                                              "},
    {15, 6, "                    CONVERT FILES.BBS TO TBBS DIR FORMAT                      "},
    {2, 0, "                                                                              "},
    {2, 0, "                                                                              "},
    {2, 0, " "},
    {2, 0, "SELECTIONS :       1) CONVERT FILES.BBS - TYPE 1"},
    {2, 0, "                      STRUCTURE : FILE NAME, SIZE, DATE, DESCRIPTION ."},
    {2, 0, " "},
    {2, 0, "                   2) CONVERT FILES.BBS - TYPE 2"},
    {2, 0, "                      STRUCTURE : FILE NAME, [0], DESCRIPTION ."},
    {2, 0, " "},
    {2, 0, "                   3) CONVERT FILES.BBS - TYPE 3"},
    {2, 0, "                      STRUCTURE = FILE NAME, DESCRIPTION ."},
    {2, 0, " "},
    {2, 0, "                      ASSUMES ALL EXTENDED DESCRIPTIONS ARE PREFIXED WITH '|' "},
    {2, 0, " "},
    {2, 0, "                      SELECT NUMBER FOR FILES.BBS TYPE : "},
};

/// Asks for the listing's name at row 7 until the reply has 1 to 12
/// characters; ends the program when the reply is "x" or "X".
Text askListingName(Console& console) {
  for (;;) {
    console.locate(7, 1);
    console.setColour(15, 0);
    Text name = console.inputText("Name of .BBS File to Convert ");
    if (name == "x" || name == "X") endProgram();
    if (!name.empty() && name.size() <= kLongestListingName) return name;
  }
}

/// Asks for the listing type at row 20, column 57 until the reply is 1, 2
/// or 3, and returns it.
int askListingType(Console& console) {
  for (;;) {
    console.locate(20, 57);
    const Text reply = console.inputText("");
    if (reply == "1") return 1;
    if (reply == "2") return 2;
    if (reply == "3") return 3;
  }
}

}  // namespace

void drawMenuScreen(Console& console) {
  const MenuRow* previous = nullptr;
  for (const auto& row : kMenuRows) {
    if (previous == nullptr || previous->foreground != row.foreground ||
        previous->background != row.background) {
      console.setColour(row.foreground, row.background);
    }
    console.printLine(Text(row.text));
    previous = &row;
  }
}

void runDialogue(Console& console, ChannelTable& channels) {
  console.clearScreen();
  drawMenuScreen(console);
  const Text listingName = askListingName(console);
  DirListingCounts counts;
  const auto chooseType = [&] { return askListingType(console); };
  convertNamedListing(listingName, chooseType, counts, console, channels);
}

void convertNamedListing(const FileName& listing, const std::function<int()>& chooseType,
                         DirListingCounts& counts, Console& console, ChannelTable& channels,
                         bool listingOpen) {
  // Before any file is created: a listing that is one of the files the run
  // writes would be lost to it, and a second run in this folder would
  // write the same files.
  RunOutputs& outputs = channels.outputs();
  outputs.refuseIfWritten(listing, filesWritten());
  outputs.lockFoldersWritten(filesWritten());
  outputs.refuseUnreplaceable(filesWritten());
  outputs.refuseDevice(listing);
  // The work listing is created before the listing is opened, so a listing
  // that cannot be opened leaves an empty work listing behind (a device
  // is refused before).
  channels.openWorkFileForOutput(kWorkListingChannel, Text(kWorkListingName));
  console.locate(7, 1);
  console.printText("This program will create a file named: ");
  console.printLine(Text(kWorkListingName));
  console.printLine("");
  if (!listingOpen) channels.openForInput(kListingChannel, listing);
  runConversion(chooseType(), console, channels, counts);
}

void convertListingFile(const FileName& listing, int listingType, DirListingCounts& counts,
                        Console& console, ChannelTable& channels) {
  // A script names its listing without looking: one that cannot be opened
  // is reported before the work listing is created, so that such a run
  // leaves no file behind.  It stays open for the conversion: a named
  // pipe closed and opened again would lose its writer, and what it wrote
  // meanwhile.
  channels.openForInput(kListingChannel, listing);
  const auto givenType = [=] { return listingType; };
  convertNamedListing(listing, givenType, counts, console, channels, true);
}

Text summaryLine(const DirListingCounts& counts, const Text& dirListing) {
  auto count = [](long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return dirListing + ": " + count(counts.entries, "entry", "entries") + ", " +
         count(counts.extendedLines, "extended line", "extended lines");
}

}  // namespace bbs::catform
