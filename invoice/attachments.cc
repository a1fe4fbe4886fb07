#include "invoice/attachments.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/console.h"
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
// an earlier file of that name only when complete. Returns false, leaving no
// file, when text is not Base64 that decodes.
bool WriteDecoded(const std::string& path, std::string_view text) {
  AtomicFile file;
  bool ok = file.Open(path);
  bool decodable = true;
  if (ok) {
    decodable = DecodeBase64InPieces(
        text, [&](std::string_view piece) { return ok = file.Write(piece); });
  }
  if (ok && !decodable) return false;
  // Text that cannot be decoded is reported as such, whatever its file met.
  if (!ok && !DecodedBase64Size(text)) return false;
  if (!(ok && file.Commit())) {
    ThrowFileFailure(file, path);
  }
  return true;
}

}  // namespace

std::vector<std::string> ExtractAttachments(const XmlNode& body,
                                            const std::string& folder) {
  std::vector<std::string> files;
  WrittenNames written;
  int block_number = 1;
  for (const XmlNode* block = body.Child("Allegati"); block != nullptr;
       block = block->next_sibling(), ++block_number) {
    std::string& file_of_block = files.emplace_back();
    // Invoices in the wild carry empty elements here, which the schema
    // allows: they read as empty text rather than ending the run.
    std::string_view name;
    std::string_view format;
    for (const XmlNode* child = block->first_child(); child != nullptr;
         child = child->next_sibling()) {
      if (!child->is_element()) continue;
      const std::string_view local = child->local_name();
      if (EqualsIgnoringAsciiCase(local, "NomeAttachment")) {
        name = child->ValueOrEmpty();
      } else if (EqualsIgnoringAsciiCase(local, "FormatoAttachment")) {
        format = child->ValueOrEmpty();
      } else if (EqualsIgnoringAsciiCase(local, "Attachment")) {
        // Line breaks are stripped before decoding, so their form does not
        // matter and the text need not be copied.
        const std::string_view text = child->RawValueOrEmpty();
        bool decodable;
        if (name.empty()) {
          decodable = DecodedBase64Size(text).has_value();
        } else {
          std::string file_name = CleanFileName(name);
          if (file_name.find('.') == std::string::npos) {
            file_name.append(".").append(CleanFileName(format));
          }
          file_name = written.Unused(file_name);
          decodable = WriteDecoded(folder + file_name, text);
          if (decodable) {
            if (file_of_block.empty()) file_of_block = file_name;
            written.Add(std::move(file_name));
          }
        }
        if (!decodable) {
          WriteLine("L'allegato " + std::to_string(block_number) +
                    " non è codificato Base64 correttamente.");
        }
        name = std::string_view();
      }
    }
  }
  return files;
}

}  // namespace quillovar
