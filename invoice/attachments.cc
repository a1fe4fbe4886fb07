#include "invoice/attachments.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/files.h"
#include "text/base64.h"
#include "text/error.h"
#include "text/path_text.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

// The names this run has written, and for each name asked for twice the
// next number to try, so that a thousand blocks of one name cost a thousand
// steps rather than half a million.
class WrittenNames {
 public:
  // A name this run has not written yet: "fattura.pdf", then
  // "fattura (2).pdf", "fattura (3).pdf" ...
  std::string Unused(const std::string& name) {
    if (!written_.contains(name)) return name;
    const std::string_view stem = WithoutExtension(name);
    const std::string_view extension = Extension(name);
    int& n = next_number_.try_emplace(name, 2).first->second;
    for (;; ++n) {
      std::string candidate(stem);
      candidate.append(" (").append(std::to_string(n)).append(")");
      candidate.append(extension);
      if (!written_.contains(candidate)) return candidate;
    }
  }

  void Add(std::string name) { written_.insert(std::move(name)); }

 private:
  std::unordered_set<std::string> written_;
  std::unordered_map<std::string, int> next_number_;
};

// Decodes text straight into the file, a piece at a time; the file replaces
// an earlier file of that name only when complete. Returns the bytes
// written, or nullopt, leaving no file, when text is not Base64 that decodes.
std::optional<uint64_t> WriteDecoded(const std::string& path,
                                     std::string_view text) {
  AtomicFile file;
  bool ok = file.Open(path);
  bool decodable = true;
  uint64_t size = 0;
  if (ok) {
    decodable = DecodeBase64InPieces(text, [&](std::string_view piece) {
      size += piece.size();
      return ok = file.Write(piece);
    });
  }
  if (ok && !decodable) return std::nullopt;
  // Text that cannot be decoded is reported as such, whatever its file met.
  if (!ok && !DecodedBase64Size(text)) return std::nullopt;
  if (!(ok && file.Commit())) {
    ThrowFileFailure(file, path);
  }
  return size;
}

// Writes the file of one Attachment, named after record->name (an
// attachment without a name gets none) and format, and sets its outcome.
void WriteAttachment(std::string_view text, std::string_view format,
                     const std::string& folder, WrittenNames* written,
                     AttachmentRecord* record) {
  if (record->name.empty()) {
    record->outcome = DecodedBase64Size(text) ? AttachmentOutcome::kNoName
                                              : AttachmentOutcome::kNotBase64;
    return;
  }
  std::string file_name = CleanFileName(record->name);
  if (file_name.find('.') == std::string::npos) {
    file_name.append(".").append(CleanFileName(format));
  }
  file_name = written->Unused(file_name);
  const std::optional<uint64_t> size = WriteDecoded(folder + file_name, text);
  if (!size) {
    record->outcome = AttachmentOutcome::kNotBase64;
    return;
  }
  record->outcome = AttachmentOutcome::kWritten;
  record->size = *size;
  record->file_name = file_name;
  written->Add(std::move(file_name));
}

// One element of the walk: its Attachment children in order, each with the
// texts its block gave before it.
class BlockWalk {
 public:
  BlockWalk(const std::string& folder, InvoiceEvents& events,
            std::vector<AttachmentRecord>* records)
      : folder_(folder), events_(events), records_(records) {}

  void Visit(const XmlNode& block, int block_number, size_t ordinal) {
    AttachmentRecord fresh;
    fresh.block_number = block_number;
    fresh.element_ordinal = ordinal;
    // A record takes the texts read since the block's previous Attachment,
    // so that each text is copied once however many Attachments follow it.
    // A file name takes the block's last FormatoAttachment, as it always
    // has.
    AttachmentRecord texts = fresh;
    std::string_view format;
    bool attachment_met = false;
    for (const XmlNode* child = block.first_child(); child != nullptr;
         child = child->next_sibling()) {
      if (!child->is_element()) continue;
      // Invoices in the wild carry empty elements here, which the schema
      // allows: they read as empty text rather than ending the run.
      const std::string_view local = child->local_name();
      if (EqualsIgnoringAsciiCase(local, "NomeAttachment")) {
        texts.name = child->ValueOrEmpty();
      } else if (EqualsIgnoringAsciiCase(local, "FormatoAttachment")) {
        format = child->ValueOrEmpty();
        texts.format = format;
      } else if (EqualsIgnoringAsciiCase(local, "DescrizioneAttachment")) {
        // Only reported: an odd description never ends the run.
        texts.description = child->JoinedText().value_or("");
      } else if (EqualsIgnoringAsciiCase(local, "Attachment")) {
        attachment_met = true;
        Attachment(*child, format, std::exchange(texts, fresh));
      }
    }
    if (!attachment_met) records_->push_back(std::move(texts));
  }

 private:
  void Attachment(const XmlNode& attachment, std::string_view format,
                  AttachmentRecord record) {
    // Line breaks are stripped before decoding, so their form does not
    // matter and the text need not be copied.
    WriteAttachment(attachment.RawValueOrEmpty(), format, folder_, &written_,
                    &record);
    const int block_number = record.block_number;
    const bool decoded = record.outcome != AttachmentOutcome::kNotBase64;
    records_->push_back(std::move(record));
    if (!decoded) events_.AttachmentNotDecoded(block_number);
  }

  const std::string& folder_;
  InvoiceEvents& events_;
  std::vector<AttachmentRecord>* records_;
  WrittenNames written_;
};

}  // namespace

void ExtractAttachments(const XmlNode& body, const std::string& folder,
                        InvoiceEvents& events,
                        std::vector<AttachmentRecord>* records) {
  BlockWalk walk(folder, events, records);
  int block_number = 1;
  size_t ordinal = 0;
  for (const XmlNode* block = body.Child("Allegati"); block != nullptr;
       block = block->next_sibling(), ++block_number) {
    // Text, comments and CDATA hold no attachment, but count in the
    // block's number as they always have.
    if (block->is_element()) walk.Visit(*block, block_number, ordinal++);
  }
}

}  // namespace quillovar
