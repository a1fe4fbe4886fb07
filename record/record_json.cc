#include "record/record_json.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string_view>

#include "text/decimal.h"
#include "text/path_text.h"

namespace quillovar {
namespace {

using Json = nlohmann::ordered_json;

Json TextOrNull(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

Json PathOrNull(const std::optional<std::string>& path) {
  return path ? Json(AbsoluteName(*path)) : Json(nullptr);
}

Json ErrorOrNull(const std::optional<RecordedError>& error) {
  if (!error) return nullptr;
  return {{"kind", error->kind},
          {"message", error->message},
          {"line", error->line ? Json(*error->line) : Json(nullptr)}};
}

// The decimal places a numeral is written with: "12.50" has 2.
int DecimalPlaces(std::string_view numeral) {
  const size_t point = numeral.find('.');
  if (point == std::string_view::npos) return 0;
  size_t end = numeral.size();
  while (end > point + 1 &&
         (numeral[end - 1] == ' ' || numeral[end - 1] == '\t' ||
          numeral[end - 1] == '\n' || numeral[end - 1] == '\r')) {
    --end;
  }
  return static_cast<int>(end - point - 1);
}

// The exact sum of amounts, with as many decimal places as the most precise
// of them: null when there are none, or one is missing or no numeral.
template <typename Item>
Json ExactSum(const std::vector<Item>& items, OptionalText Item::*amount) {
  DecimalSum sum;
  int places = 0;
  for (const Item& item : items) {
    const OptionalText& text = item.*amount;
    if (!text || !sum.Add(*text)) return nullptr;
    places = std::max(places, DecimalPlaces(*text));
  }
  if (items.empty()) return nullptr;
  return sum.Rounded(places);
}

Json Options(const std::optional<RecordedOptions>& options) {
  if (!options) return nullptr;
  return {{"move", options->move},
          {"rename", options->rename},
          {"view", options->view},
          {"open", options->open}};
}

Json Signer(const EnvelopeSigner& signer) {
  return {{"subject", TextOrNull(signer.subject)},
          {"issuer", TextOrNull(signer.issuer)},
          {"serial_number", TextOrNull(signer.serial_number)},
          {"not_before", TextOrNull(signer.not_before)},
          {"not_after", TextOrNull(signer.not_after)},
          {"fiscal_code", TextOrNull(signer.fiscal_code)},
          {"vat_number", TextOrNull(signer.vat_number)},
          {"signing_time", TextOrNull(signer.signing_time)}};
}

Json Envelope(const RunRecord& run) {
  if (!run.envelope) return nullptr;
  Json layers = Json::array();
  for (const EnvelopeLayer& layer : run.layers) {
    Json signers = Json::array();
    for (const EnvelopeSigner& signer : layer.signers) {
      signers.push_back(Signer(signer));
    }
    layers.push_back({{"form", layer.form}, {"signers", std::move(signers)}});
  }
  // Said in every envelope's record, so that nobody takes the signers for
  // checked ones.
  return {{"signatures_verified", false}, {"layers", std::move(layers)}};
}

Json Party(const PartySummary& party) {
  return {{"name", TextOrNull(PartyName(party))},
          {"company_name", TextOrNull(party.company_name)},
          {"first_name", TextOrNull(party.first_name)},
          {"last_name", TextOrNull(party.last_name)},
          {"vat_country", TextOrNull(party.vat_country)},
          {"vat_number", TextOrNull(party.vat_number)},
          {"fiscal_code", TextOrNull(party.tax_code)}};
}

Json Payments(const std::vector<PaymentTerms>& payments) {
  Json out = Json::array();
  for (const PaymentTerms& terms : payments) {
    Json details = Json::array();
    for (const PaymentDetail& detail : terms.details) {
      details.push_back({{"method", TextOrNull(detail.method)},
                         {"due_date", TextOrNull(detail.due_date)},
                         {"amount", TextOrNull(detail.amount)},
                         {"iban", TextOrNull(detail.iban)}});
    }
    out.push_back({{"conditions", TextOrNull(terms.conditions)},
                   {"details", std::move(details)}});
  }
  return out;
}

Json Body(const BodySummary& body) {
  Json vat_summary = Json::array();
  for (const VatSummary& rate : body.vat_summaries) {
    vat_summary.push_back(
        {{"taxable", TextOrNull(rate.taxable)}, {"tax", TextOrNull(rate.tax)}});
  }
  Json lines = Json::array();
  for (const SimplifiedLine& line : body.simplified_lines) {
    lines.push_back({{"amount", TextOrNull(line.amount)},
                     {"tax", TextOrNull(line.tax)},
                     {"rate", TextOrNull(line.rate)}});
  }
  const bool simplified = !body.simplified_lines.empty();
  return {
      {"document_type", TextOrNull(body.document_type)},
      {"number", TextOrNull(body.number)},
      {"date", TextOrNull(body.date)},
      {"currency", TextOrNull(body.currency)},
      {"total", TextOrNull(body.total)},
      {"vat_summary", std::move(vat_summary)},
      {"taxable_sum", ExactSum(body.vat_summaries, &VatSummary::taxable)},
      {"tax_sum", simplified
                      ? ExactSum(body.simplified_lines, &SimplifiedLine::tax)
                      : ExactSum(body.vat_summaries, &VatSummary::tax)},
      {"simplified_lines", std::move(lines)},
      {"amount_sum", ExactSum(body.simplified_lines, &SimplifiedLine::amount)},
      {"payments", Payments(body.payments)},
  };
}

std::string_view KindWord(InvoiceKind kind) {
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
  Json invoice = {{"kind", KindWord(*run.invoice_kind)}};
  if (!run.summary) return invoice;
  const InvoiceSummary& summary = *run.summary;
  invoice["transmission_format"] = TextOrNull(summary.transmission_format);
  invoice["recipient_code"] = TextOrNull(summary.recipient_code);
  invoice["recipient_pec"] = TextOrNull(summary.recipient_pec);
  invoice["supplier"] = Party(summary.supplier);
  invoice["customer"] = Party(summary.customer);
  Json bodies = Json::array();
  for (const BodySummary& body : summary.bodies) {
    bodies.push_back(Body(body));
  }
  invoice["bodies"] = std::move(bodies);
  return invoice;
}

std::string_view OutcomeWord(AttachmentOutcome outcome) {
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
    const bool written = a.outcome == AttachmentOutcome::kWritten;
    out.push_back(
        {{"block", a.block_number},
         {"name", a.name},
         {"format", a.format},
         {"description", a.description},
         {"outcome", OutcomeWord(a.outcome)},
         {"path", written ? PathOrNull(run.attachment_folder.value_or("") +
                                       "/" + a.file_name)
                          : Json(nullptr)},
         {"size", written ? Json(a.size) : Json(nullptr)}});
  }
  return out;
}

Json Moved(const RunRecord& run) {
  if (!run.moved_from || !run.moved_to) return nullptr;
  return {{"from", PathOrNull(run.moved_from)},
          {"to", PathOrNull(run.moved_to)}};
}

Json XmlFile(const RunRecord& run) {
  if (!run.xml_file) return nullptr;
  return {{"path", PathOrNull(run.xml_file)},
          {"written", run.xml_file_written},
          {"renamed_to", PathOrNull(run.renamed_to)}};
}

Json Register(const RunRecord& run) {
  if (!run.register_path) return nullptr;
  return {{"path", PathOrNull(run.register_path)},
          {"appended", run.register_appended},
          {"error", ErrorOrNull(run.register_error)}};
}

}  // namespace

std::string RecordJson(const RunRecord& run) {
  const Json record = {
      {"schema_version", kRecordSchemaVersion},
      {"program_version", QUILLOVAR_VERSION},
      {"file", TextOrNull(run.file)},
      {"file_absolute", PathOrNull(run.file)},
      {"ignored_arguments", run.ignored_arguments},
      {"options", Options(run.options)},
      {"outcome", run.outcome},
      {"exit_code", run.exit_code},
      {"messages", run.messages},
      {"error", ErrorOrNull(run.error)},
      {"moved", Moved(run)},
      {"xml_file", XmlFile(run)},
      {"document", PathOrNull(run.document)},
      {"attachment_folder", PathOrNull(run.attachment_folder)},
      {"view_page", PathOrNull(run.view_page)},
      {"opened", PathOrNull(run.opened)},
      {"envelope", Envelope(run)},
      {"invoice", Invoice(run)},
      {"attachments", Attachments(run)},
      {"register", Register(run)},
  };
  // Invoices from strangers may carry any bytes: what is not UTF-8 becomes
  // U+FFFD rather than an invalid record.
  return record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace quillovar
