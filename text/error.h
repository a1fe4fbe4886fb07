// The one error type of the program: a kind name and a message.
//
// Errors are thrown where a fault is understood and caught only by the
// process-level handler, which prints the error report and ends the run with
// code 1, and by the few steps that deliberately go on (a bad attachment).
// The kind names are part of the program's interface: scripts read them from
// the report ("EOpenSSL", "EDOMParseError", "EFCreateError", ...).
#ifndef QUILLOVAR_TEXT_ERROR_H_
#define QUILLOVAR_TEXT_ERROR_H_

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace quillovar {

class Error : public std::exception {
 public:
  Error(std::string kind, std::string message)
      : kind_(std::move(kind)), message_(std::move(message)) {}
  // An error found at a line of a text (an XML file that is not
  // well-formed): the message names the line too, for a person; line() is
  // for a script.
  Error(std::string kind, std::string message, unsigned long line)
      : kind_(std::move(kind)), message_(std::move(message)), line_(line) {}

  const std::string& kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // The line of the text where the error was found, counting from 1.
  std::optional<unsigned long> line() const { return line_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string kind_;
  std::string message_;
  std::optional<unsigned long> line_;
};

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_ERROR_H_
