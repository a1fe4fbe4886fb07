#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/io.h"
#include "platform/program_path.h"
#include "text/path_text.h"

namespace quillovar {
namespace {

std::string& Buffer() {
  static std::string buffer;
  return buffer;
}

// Where message lines go instead of standard output; nullptr: nowhere else.
std::vector<std::string>* line_list = nullptr;

bool StdoutIsTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal;
}

// The message a person knows from other tools for the usual failures.
std::string InOutMessage(int error) {
  switch (error) {
    case ENOENT:
      return "File not found";
    case ENAMETOOLONG:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(error);
  }
}

// Cuts text to at most limit UTF-8 characters.
std::string_view FirstCharacters(std::string_view text, size_t limit) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 &&
        count++ == limit) {
      return text.substr(0, i);
    }
  }
  return text;
}

// The report's bytes, at most 1024 characters before its final line break.
std::string FormatErrorReport(const Error& error, std::string_view module) {
  std::string report = "Exception " + error.kind() + " in module " +
                       std::string(module) + " at 00000000.\n" +
                       error.message();
  if (!error.message().empty() && error.message().back() != '.') {
    report += '.';
  }
  report += '\n';
  std::string out(FirstCharacters(report, 1024));
  out += '\n';
  return out;
}

}  // namespace

void WriteLine(std::string_view text) {
  if (line_list != nullptr) {
    line_list->emplace_back(text);
    return;
  }
  std::string& buffer = Buffer();
  buffer.append(text);
  buffer.push_back('\n');
  if (StdoutIsTerminal() || buffer.size() >= 4096) {
    FlushLines();
  }
}

void SendLinesTo(std::vector<std::string>* lines) { line_list = lines; }

void FlushLines() {
  std::string& buffer = Buffer();
  const int error = WriteAll(STDOUT_FILENO, buffer);
  buffer.clear();
  if (error != 0) {
    throw Error("EInOutError", InOutMessage(error));
  }
}

void WriteAtOnce(std::string_view text) {
  std::string& buffer = Buffer();
  buffer.append(text);
  FlushLines();
}

void EndRun(int code) {
  try {
    FlushLines();
  } catch (const Error& e) {
    EndRunWithReport(e);
  }
  _exit(code);
}

void WriteWarning(std::string_view text) {
  WriteAll(STDERR_FILENO, std::string(text) + "\n");
}

void WriteReport(const Error& error) {
  std::string module(NamePart(ProgramPath()));
  if (module.empty()) module = "quillovar";
  WriteAll(STDERR_FILENO, FormatErrorReport(error, module));
}

void EndRunWithReport(const Error& error) {
  try {
    FlushLines();
  } catch (const Error&) {
    // Standard output is gone; the report below is what a script will see.
  }
  WriteReport(error);
  _exit(1);
}

}  // namespace quillovar
