/*
 * Turns a RunRecord into the single-line JSON record. RecordJson builds the top-level object from
 * helpers that each render one part of the run: options, error, move, XML file, envelope, invoice,
 * attachments and register. Several of these give null when the run recorded nothing of that part.
 * Every object is built through Fields, so keys appear in the text in the order they are added.
 * Amount sums come from DecimalSum over the amounts' own numerals, never from floating point. The
 * finished tree is dumped once, unindented, with non-UTF-8 bytes replaced, and a line feed is
 * appended.
 */
#include "record/record_json.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string_view>

#include "text/decimal.h"
#include "text/path_text.h"

namespace quillovar {
namespace {

using Json = nlohmann::ordered_json;

// An object built field after field, in order, each value moved in: built
// from initializer lists, nlohmann copies every nested value once more at
// each level, which costs more than the rest of writing a record.
class Fields {
 public:
  // Each key is added once, so the ordered map's search for an earlier one
  // (every key against every other) is skipped: the pair goes straight to
  // the back of the map's storage.
  Fields& Add(const char* key, Json value) {
    // Container is the vector beneath nlohmann's ordered map. Emplacing there bypasses the key
    // lookup, so a key added twice would be written twice: each key must be added once per object.
    fields_.Json::object_t::Container::emplace_back(key, std::move(value));
    return *this;
  }
  // Moves the collected pairs into a Json object, so Take is called once, as the last step of a
  // chain.
  Json Take() { return Json(std::move(fields_)); }

 private:
  // The object's key/value pairs, kept in the order Add appended them.
  Json::object_t fields_;
};

// An absent text becomes JSON null rather than an empty string, so scripts can tell "not in the
// invoice" from "empty".
Json TextOrNull(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// A present path goes through AbsoluteName, so a relative name in the run comes out as an absolute
// path.
Json PathOrNull(const std::optional<std::string>& path) {
  return path ? Json(AbsoluteName(*path)) : Json(nullptr);
}

// The "line" field is null when the error carries no line number.
Json ErrorOrNull(const std::optional<RecordedError>& error) {
  if (!error) return nullptr;
  return Fields()
      .Add("kind", error->kind)
      .Add("message", error->message)
      .Add("line", error->line ? Json(*error->line) : Json(nullptr))
      .Take();
}

// The decimal places a numeral is written with: "12.50" has 2.
int DecimalPlaces(std::string_view numeral) {
  const size_t point = numeral.find('.');
  if (point == std::string_view::npos) return 0;
  // Trailing blanks are skipped, so places count only up to the last printed character. For
  // "12.50", point is 2 and last is 4, giving 2. For "5.", point and last are both 1, giving 0.
  const size_t last = numeral.find_last_not_of(" \t\r\n");
  return static_cast<int>(last - point);
}

// The exact sum of amounts, with as many decimal places as the most precise
// of them: null when there are none, or one is missing or no numeral.
template <typename Item>
Json ExactSum(const std::vector<Item>& items, OptionalText Item::*amount) {
  if (items.empty()) return nullptr;
  DecimalSum sum;
  int places = 0;
  for (const Item& item : items) {
    const OptionalText& text = item.*amount;
    // A single missing or non-numeral amount nulls the whole sum, rather than giving a sum of the
    // rest that looks complete.
    if (!text || !sum.Add(*text)) return nullptr;
    places = std::max(places, DecimalPlaces(*text));
  }
  // Example: taxable amounts "0.10", "0.20" and "1" give places 2 and "1.30". Tax amounts "0.02",
  // "0.044" and "5." give places 3 and "5.064".
  return sum.Rounded(places);
}

// Null when no options were recorded; otherwise the four flags, always in this order.
Json Options(const std::optional<RecordedOptions>& options) {
  if (!options) return nullptr;
  return Fields()
      .Add("move", options->move)
      .Add("rename", options->rename)
      .Add("view", options->view)
      .Add("open", options->open)
      .Take();
}

Json Signer(const EnvelopeSigner& signer) {
  return Fields()
      .Add("subject", TextOrNull(signer.subject))
      .Add("issuer", TextOrNull(signer.issuer))
      .Add("serial_number", TextOrNull(signer.serial_number))
      .Add("not_before", TextOrNull(signer.not_before))
      .Add("not_after", TextOrNull(signer.not_after))
      .Add("fiscal_code", TextOrNull(signer.fiscal_code))
      .Add("vat_number", TextOrNull(signer.vat_number))
      .Add("signing_time", TextOrNull(signer.signing_time))
      .Take();
}

Json Envelope(const RunRecord& run) {
  // Null unless the input came inside an envelope; then one object per layer, each with its form
  // and signers.
  if (!run.envelope) return nullptr;
  Json layers = Json::array();
  for (const EnvelopeLayer& layer : run.layers) {
    Json signers = Json::array();
    for (const EnvelopeSigner& signer : layer.signers) {
      signers.push_back(Signer(signer));
    }
    layers.push_back(Fields()
                         .Add("form", layer.form)
                         .Add("signers", std::move(signers))
                         .Take());
  }
  // Said in every envelope's record, so that nobody takes the signers for
  // checked ones.
  return Fields()
      .Add("signatures_verified", false)
      .Add("layers", std::move(layers))
      .Take();
}

Json Party(const PartySummary& party) {
  // The display name comes from PartyName; party.tax_code is written under the key "fiscal_code".
  return Fields()
      .Add("name", TextOrNull(PartyName(party)))
      .Add("company_name", TextOrNull(party.company_name))
      .Add("first_name", TextOrNull(party.first_name))
      .Add("last_name", TextOrNull(party.last_name))
      .Add("vat_country", TextOrNull(party.vat_country))
      .Add("vat_number", TextOrNull(party.vat_number))
      .Add("fiscal_code", TextOrNull(party.tax_code))
      .Take();
}

// One object per set of terms, holding its conditions and details; an empty array when the body
// has no payment terms.
Json Payments(const std::vector<PaymentTerms>& payments) {
  Json out = Json::array();
  for (const PaymentTerms& terms : payments) {
    Json details = Json::array();
    for (const PaymentDetail& detail : terms.details) {
      details.push_back(Fields()
                            .Add("method", TextOrNull(detail.method))
                            .Add("due_date", TextOrNull(detail.due_date))
                            .Add("amount", TextOrNull(detail.amount))
                            .Add("iban", TextOrNull(detail.iban))
                            .Take());
    }
    out.push_back(Fields()
                      .Add("conditions", TextOrNull(terms.conditions))
                      .Add("details", std::move(details))
                      .Take());
  }
  return out;
}

Json Body(const BodySummary& body) {
  Json vat_summary = Json::array();
  for (const VatSummary& rate : body.vat_summaries) {
    vat_summary.push_back(Fields()
                              .Add("taxable", TextOrNull(rate.taxable))
                              .Add("tax", TextOrNull(rate.tax))
                              .Take());
  }
  Json lines = Json::array();
  for (const SimplifiedLine& line : body.simplified_lines) {
    lines.push_back(Fields()
                        .Add("amount", TextOrNull(line.amount))
                        .Add("tax", TextOrNull(line.tax))
                        .Add("rate", TextOrNull(line.rate))
                        .Take());
  }
  // A body with simplified lines takes its tax sum from those lines; otherwise it takes it from
  // the VAT summaries. amount_sum exists only for simplified lines and is null without them, since
  // ExactSum of an empty list is null.
  const bool simplified = !body.simplified_lines.empty();
  return Fields()
      .Add("document_type", TextOrNull(body.document_type))
      .Add("number", TextOrNull(body.number))
      .Add("date", TextOrNull(body.date))
      .Add("currency", TextOrNull(body.currency))
      .Add("total", TextOrNull(body.total))
      .Add("vat_summary", std::move(vat_summary))
      .Add("taxable_sum", ExactSum(body.vat_summaries, &VatSummary::taxable))
      .Add("tax_sum",
           simplified ? ExactSum(body.simplified_lines, &SimplifiedLine::tax)
                      : ExactSum(body.vat_summaries, &VatSummary::tax))
      .Add("simplified_lines", std::move(lines))
      .Add("amount_sum",
           ExactSum(body.simplified_lines, &SimplifiedLine::amount))
      .Add("payments", Payments(body.payments))
      .Take();
}

std::string_view KindWord(InvoiceKind kind) {
  // kNotAnInvoice breaks out to the final return, which also catches any value outside the enum.
  switch (kind) {
    case InvoiceKind::kOrdinary:
      return "ordinary";
    case InvoiceKind::kSimplified:
      return "simplified";
    case InvoiceKind::kNotAnInvoice:
      break;
  }
  return "not_an_invoice";
}

Json Invoice(const RunRecord& run) {
  if (!run.invoice_kind) return nullptr;
  Fields invoice;
  invoice.Add("kind", KindWord(*run.invoice_kind));
  // A run that knows the kind but has no summary records only "kind".
  if (!run.summary) return invoice.Take();
  const InvoiceSummary& summary = *run.summary;
  Json bodies = Json::array();
  for (const BodySummary& body : summary.bodies) {
    bodies.push_back(Body(body));
  }
  return invoice
      .Add("transmission_format", TextOrNull(summary.transmission_format))
      .Add("recipient_code", TextOrNull(summary.recipient_code))
      .Add("recipient_pec", TextOrNull(summary.recipient_pec))
      .Add("supplier", Party(summary.supplier))
      .Add("customer", Party(summary.customer))
      .Add("bodies", std::move(bodies))
      .Take();
}

std::string_view OutcomeWord(AttachmentOutcome outcome) {
  // kNoContent breaks out to the final return, which also catches any value outside the enum.
  switch (outcome) {
    case AttachmentOutcome::kWritten:
      return "written";
    case AttachmentOutcome::kNotBase64:
      return "not_base64";
    case AttachmentOutcome::kNoName:
      return "no_name";
    case AttachmentOutcome::kNoContent:
      break;
  }
  return "no_content";
}

Json Attachments(const RunRecord& run) {
  Json out = Json::array();
  for (const AttachmentRecord& a : run.attachments) {
    // Path and size are given only for written attachments. The path joins the attachment folder
    // with the file's name and is made absolute; every other outcome gets null for both.
    const bool written = a.outcome == AttachmentOutcome::kWritten;
    out.push_back(
        Fields()
            .Add("block", a.block_number)
            .Add("name", a.name)
            .Add("format", a.format)
            .Add("description", a.description)
            .Add("outcome", OutcomeWord(a.outcome))
            .Add("path", written
                             ? PathOrNull(run.attachment_folder.value_or("") +
                                          "/" + a.file_name)
                             : Json(nullptr))
            .Add("size", written ? Json(a.size) : Json(nullptr))
            .Take());
  }
  return out;
}

Json Moved(const RunRecord& run) {
  // A move is recorded only when both ends are known; one end alone gives null.
  if (!run.moved_from || !run.moved_to) return nullptr;
  return Fields()
      .Add("from", PathOrNull(run.moved_from))
      .Add("to", PathOrNull(run.moved_to))
      .Take();
}

Json XmlFile(const RunRecord& run) {
  if (!run.xml_file) return nullptr;
  return Fields()
      .Add("path", PathOrNull(run.xml_file))
      .Add("written", run.xml_file_written)
      .Add("renamed_to", PathOrNull(run.renamed_to))
      .Take();
}

Json Register(const RunRecord& run) {
  if (!run.register_path) return nullptr;
  return Fields()
      .Add("path", PathOrNull(run.register_path))
      .Add("appended", run.register_appended)
      .Add("error", ErrorOrNull(run.register_error))
      .Take();
}

}  // namespace

std::string RecordJson(const RunRecord& run) {
  const Json record =
      Fields()
          .Add("schema_version", kRecordSchemaVersion)
          .Add("program_version", QUILLOVAR_VERSION)
          .Add("file", TextOrNull(run.file))
          .Add("file_absolute", PathOrNull(run.file))
          .Add("ignored_arguments", run.ignored_arguments)
          .Add("options", Options(run.options))
          .Add("outcome", run.outcome)
          .Add("exit_code", run.exit_code)
          .Add("messages", run.messages)
          .Add("error", ErrorOrNull(run.error))
          .Add("moved", Moved(run))
          .Add("xml_file", XmlFile(run))
          .Add("document", PathOrNull(run.document))
          .Add("attachment_folder", PathOrNull(run.attachment_folder))
          .Add("view_page", PathOrNull(run.view_page))
          .Add("opened", PathOrNull(run.opened))
          .Add("envelope", Envelope(run))
          .Add("invoice", Invoice(run))
          .Add("attachments", Attachments(run))
          .Add("register", Register(run))
          .Take();
  // Invoices from strangers may carry any bytes: what is not UTF-8 becomes
  // U+FFFD rather than an invalid record.
  std::string text =
      record.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The line feed ends the record, so output holds one record per line.
  text += '\n';
  return text;
}

}  // namespace quillovar
