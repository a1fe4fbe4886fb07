#include "invoice/bulk_text.h"

#include <cstring>

#include "text/scan.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

// Shorter runs are not worth a placeholder.
constexpr size_t kMinRun = 512;

// True when the input is UTF-8 by its XML declaration (or for want of one).
bool DeclaredUtf8(std::string_view input) {
  if (input.starts_with(kUtf8ByteOrderMark)) {
    input.remove_prefix(kUtf8ByteOrderMark.size());
  }
  if (!input.starts_with("<?xml")) {
    // Without a declaration Expat reads UTF-8 unless a byte order mark or
    // NUL bytes say UTF-16.
    return input.empty() ||
           (input[0] != '\0' && input[0] != '\xFE' && input[0] != '\xFF');
  }
  const std::string_view declaration = input.substr(0, input.find("?>"));
  const size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return true;
  const size_t open = declaration.find_first_of("\"'", at);
  if (open == std::string_view::npos) return false;
  const size_t close = declaration.find(declaration[open], open + 1);
  if (close == std::string_view::npos) return false;
  return EqualsIgnoringAsciiCase(declaration.substr(open + 1, close - open - 1),
                                 "UTF-8");
}

}  // namespace

std::optional<BulkText> BulkText::Find(std::string_view input) {
  if (!DeclaredUtf8(input)) {
    return std::nullopt;
  }
  BulkText bulk;
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  const size_t size = input.size();
  size_t copied = 0;  // input up to here is in shortened_
  size_t pos = 0;
  while (pos < size) {
    const void* gt = std::memchr(bytes + pos, '>', size - pos);
    if (gt == nullptr) break;
    const size_t start =
        static_cast<size_t>(static_cast<const unsigned char*>(gt) - bytes) + 1;
    const PlainRun run = ScanPlainRun(input.substr(start));
    const size_t end = start + run.length;
    if (run.length >= kMinRun && end < size && bytes[end] == '<') {
      bulk.shortened_.append(input.substr(copied, start - copied));
      bulk.runs_.push_back({bulk.shortened_.size(),
                            input.substr(start, run.length), run.has_cr});
      bulk.shortened_.push_back('A');
      copied = end;
    }
    pos = end > start ? end : start;
  }
  if (bulk.runs_.empty()) return std::nullopt;
  bulk.shortened_.append(input.substr(copied));
  // A document type may declare what the runs mean, so those documents are
  // parsed as they stand. Looked for in the shortened text, which is the
  // input without the runs: a run holds no "<", and the "A" standing for it
  // sits between ">" and "<", so no declaration can begin or end there.
  if (bulk.shortened_.find("<!DOCTYPE") != std::string::npos) {
    return std::nullopt;
  }
  return bulk;
}

std::optional<std::string> BulkText::Restore(size_t offset, size_t size,
                                             size_t* next_run) const {
  std::string out;
  bool restored = false;
  Expand(offset, std::string_view(shortened_).substr(offset, size), next_run,
         [&](std::string_view piece, bool is_run, bool /*has_cr*/) {
           out.append(piece);
           restored |= is_run;
         });
  if (!restored) return std::nullopt;
  return out;
}

}  // namespace quillovar
