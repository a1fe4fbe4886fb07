#include "record/register.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/files.h"
#include "platform/locked_append.h"
#include "text/decimal.h"

namespace quillovar {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Line breaks inside a field as LF alone: CR LF ends a line.
std::string WithoutCarriageReturns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A CR followed by LF is dropped and a lone CR becomes LF: "a\r\nb" and "a\rb" both give "a\nb",
  // and a final "a\r" gives "a\n".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

// A text that begins as a spreadsheet formula would, kept a text.
std::string NotAFormula(std::string text) {
  // Only the first character is checked: "=1+2" becomes "'=1+2", while "a=1" and an empty text are
  // kept as they are.
  if (!text.empty() &&
      std::string_view("=+-@\t\r\n").find(text[0]) != std::string_view::npos) {
    text.insert(0, 1, '\'');
  }
  return text;
}

bool IsNumeral(std::string_view text) {
  DecimalSum sum;
  return sum.Add(text);
}

// One field, quoted when it must be.
std::string Field(std::string_view text) {
  std::string field = WithoutCarriageReturns(text);
  // CR is already gone, so a comma, a quote or an LF are the only triggers; say "hi" comes out as
  // "say ""hi""" wrapped in one more pair of quotes.
  if (field.find_first_of(",\"\n") == std::string::npos) {
    return field;
  }
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string Line(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += ',';
    line += Field(field);
  }
  line += kLineEnd;
  return line;
}

std::string TextOf(const OptionalText& text) {
  return NotAFormula(text.value_or(""));
}

std::string AmountOf(const OptionalText& text) {
  // A numeral such as "-12.50" skips NotAFormula, so it stays a number in the spreadsheet;
  // anything else, or no value, is treated as text.
  if (text && IsNumeral(*text)) return *text;
  return TextOf(text);
}

std::string PathOf(const std::optional<std::string>& path) {
  return path ? NotAFormula(AbsoluteName(*path)) : std::string();
}

std::string LocalTime(std::time_t when) {
  std::tm parts{};
  char text[32] = "";
  // If localtime_r fails, the buffer stays empty and the field is blank; 32 bytes hold the 19
  // formatted characters plus the NUL.
  if (localtime_r(&when, &parts) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  }
  return text;
}

}  // namespace

const std::string_view kRegisterHeader =
    "Data e ora,Fattura,Esito,Codice di uscita,Fornitore,Partita IVA,"
    "Tipo documento,Numero,Data,Totale,Divisa,File XML,Cartella allegati,"
    "Allegati scritti\r\n";

std::string RegisterLine(const RunRecord& run, std::time_t when) {
  const PartySummary no_party;
  const BodySummary no_body;
  const PartySummary& supplier = run.summary ? run.summary->supplier : no_party;
  const BodySummary& body = run.summary && !run.summary->bodies.empty()
                                ? run.summary->bodies.front()
                                : no_body;
  // The country is prefixed only to a non-empty number: "IT" and "01234567890" give
  // "IT01234567890", while a country alone gives an empty field.
  std::string vat_number = supplier.vat_number.value_or("");
  if (!vat_number.empty())
    vat_number.insert(0, supplier.vat_country.value_or(""));
  const long written = std::count_if(
      run.attachments.begin(), run.attachments.end(),
      [](const auto& a) { return a.outcome == AttachmentOutcome::kWritten; });
  // Paths prefer where a file ended up: the moved invoice over the named one, and the renamed XML
  // over the unwrapped one.
  return Line({
      LocalTime(when),
      PathOf(run.moved_to ? run.moved_to : run.file),
      run.outcome,
      std::to_string(run.exit_code),
      TextOf(PartyName(supplier)),
      NotAFormula(vat_number),
      TextOf(body.document_type),
      TextOf(body.number),
      TextOf(body.date),
      AmountOf(body.total),
      TextOf(body.currency),
      PathOf(run.renamed_to ? run.renamed_to : run.xml_file),
      PathOf(run.attachment_folder),
      std::to_string(written),
  });
}

void AppendToRegister(const std::string& path, const RunRecord& run) {
  const std::string line = RegisterLine(run, std::time(nullptr));
  if (const int error =
          AppendRecordLocked(path, kLineEnd, kRegisterHeader, line)) {
    throw FileError("ERegisterError", "Cannot write the register", path, error);
  }
}

}  // namespace quillovar
