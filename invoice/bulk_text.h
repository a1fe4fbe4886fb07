// Long runs of plain text in an XML input, and the input with each of them
// replaced by a single "A", for Expat to parse in their place.
//
// A run starts right after a ">" and ends right before a "<", and holds only
// letters, digits, "+", "/", "=" and blanks: Base64, as attachments carry it.
// Nothing in such a run can be markup, and inside the root element (text,
// CDATA, a comment, a processing instruction) a single "A" is just as
// well-formed, so Expat finds the same structure in the shorter text. Where
// a run makes the document fail (outside the root element, in an attribute
// value) the "A" fails it too, though perhaps with another message: the
// caller parses a failed document again as it stands.
#ifndef QUILLOVAR_INVOICE_BULK_TEXT_H_
#define QUILLOVAR_INVOICE_BULK_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillovar {

class BulkText {
 public:
  // nullopt when input has no run worth taking out, or when taking runs out
  // would not be exact: a DOCTYPE (its entities could repeat a run's text
  // where no placeholder stands), or an encoding other than UTF-8 (Expat's
  // text would no longer match the input byte for byte). The result refers
  // to input, which must outlive it.
  static std::optional<BulkText> Find(std::string_view input);

  std::string_view shortened() const { return shortened_; }

  // shortened()[offset, offset + size) as the input has it, or nullopt when
  // no placeholder stands there. Moves *next_run as Expand does.
  std::optional<std::string> Restore(size_t offset, size_t size,
                                     size_t* next_run) const;

  // Passes on chars, text that Expat reported at offset of shortened(), to
  // emit(piece, is_run, has_cr), with each placeholder replaced by its run (a
  // view of the input, line breaks as they stand; has_cr tells whether it
  // holds a CR). *next_run is the caller's cursor,
  // 0 at first; reports must come in document order.
  template <typename Emit>
  void Expand(size_t offset, std::string_view chars, size_t* next_run,
              Emit&& emit) const {
    // Placeholders passed over stood where Expat reports no text.
    while (*next_run < runs_.size() && runs_[*next_run].at < offset) {
      ++*next_run;
    }
    size_t done = 0;
    for (; *next_run < runs_.size(); ++*next_run) {
      const Run& run = runs_[*next_run];
      const size_t i = run.at - offset;
      // Text that is not the shortened text itself (a line break Expat
      // normalised, a character reference) holds no placeholder.
      if (run.at >= offset + chars.size() || chars[i] != 'A') break;
      if (i > done) emit(chars.substr(done, i - done), false, false);
      emit(run.text, true, run.has_cr);
      done = i + 1;
    }
    if (done < chars.size()) emit(chars.substr(done), false, false);
  }

 private:
  struct Run {
    size_t at;              // offset of its placeholder in shortened_
    std::string_view text;  // the run in the input
    bool has_cr;
  };

  std::string shortened_;
  std::vector<Run> runs_;
};

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_BULK_TEXT_H_
