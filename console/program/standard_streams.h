// The command line's own streams as the system has them: the arguments as
// UTF-8 texts, and messages written in the console's own way.  On Unix the
// arguments and the streams are bytes, used as they are.  On Windows the
// arguments are read from the process's UTF-16 command line (the C
// library's argv holds them in the ANSI code page, which loses any name
// beyond it), and a message to a console is written as its UTF-16
// characters, so that "Käse" and "日本" show as typed; a message to a file
// or a pipe is UTF-8.  Line ends are "\n" on both systems, in the dialogue's
// stream and in every message alike.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bbs {

/// The program's arguments after its name, in UTF-8.
std::vector<std::string> commandArguments(int argc, char** argv);

/// Makes standard output and error take bytes as they are given (on
/// Windows the C library would turn each "\n" into "\r\n").
void prepareStandardStreams();

/// True when the stream is a console or terminal that someone reads.
bool isConsoleStream(std::FILE* stream);

/// Writes the UTF-8 text to the stream (a console: as its characters) and
/// flushes it; false when the text could not be written whole.
bool writeStandardText(std::FILE* stream, std::string_view text);

}  // namespace bbs
