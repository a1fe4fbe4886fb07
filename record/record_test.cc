// The record's and the register's texts, from runs recorded by hand: what
// a writer must get right whatever the invoice holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "record/record_json.h"
#include "record/register.h"

namespace quillovar {
namespace {

using Json = nlohmann::json;

// An ordinary invoice with one body and a known supplier; the tests change one field of it at a
// time.
RunRecord InvoiceRun() {
  RunRecord run;
  run.file = "/in/x.xml";
  run.outcome = "done";
  run.xml_file = "/in/x.xml";
  run.attachment_folder = "/in/x";
  run.invoice_kind = InvoiceKind::kOrdinary;
  InvoiceSummary summary;
  summary.supplier.company_name = "Rossi Srl";
  summary.supplier.vat_country = "IT";
  summary.supplier.vat_number = "01234567890";
  BodySummary body;
  body.document_type = "TD01";
  body.number = "12/2019";
  body.date = "2019-05-23";
  body.currency = "EUR";
  body.total = "122.00";
  summary.bodies.push_back(body);
  run.summary = summary;
  return run;
}

// The register line of run at the start of 2020, UTC.
std::string LineOf(const RunRecord& run) {
  // Setting TZ to UTC and calling tzset makes 1577836800 print as 2020-01-01 00:00:00 on any
  // machine; this changes the environment of the whole test process.
  setenv("TZ", "UTC", 1);
  tzset();
  return RegisterLine(run, 1577836800);
}

TEST(RegisterLine, QuotesWhatMustBeQuotedAndKeepsFormulasText) {
  // Columns in order: time, file, outcome, exit code, supplier, country plus VAT number, document
  // type, number, date, total, currency, XML file, attachment folder, count of written
  // attachments.
  EXPECT_EQ(LineOf(InvoiceRun()),
            "2020-01-01 00:00:00,/in/x.xml,done,0,Rossi Srl,IT01234567890,"
            "TD01,12/2019,2019-05-23,122.00,EUR,/in/x.xml,/in/x,0\r\n");
  struct Row {
    const char* rule;
    std::string supplier;
    std::string total;
    std::string fields;  // supplier to total, as written
  } rows[] = {
      {"a comma quotes the field", "Rossi, Bianchi", "1",
       "\"Rossi, Bianchi\",IT01234567890,TD01,12/2019,2019-05-23,1"},
      {"a quote is doubled inside quotes", "\"Rossi\" Srl", "1",
       "\"\"\"Rossi\"\" Srl\",IT01234567890,TD01,12/2019,2019-05-23,1"},
      {"a line break is quoted, as LF alone: CR LF ends lines only",
       "Rossi\r\nSrl\rSpa", "1",
       "\"Rossi\nSrl\nSpa\",IT01234567890,TD01,12/2019,2019-05-23,1"},
      {"a formula stays a text", "=HYPERLINK(\"http://x\")", "1",
       "\"'=HYPERLINK(\"\"http://x\"\")\",IT01234567890,TD01,12/2019,"
       "2019-05-23,1"},
      {"so does one after @, and a signed numeral stays a number", "@SUM(A1)",
       "+1", "'@SUM(A1),IT01234567890,TD01,12/2019,2019-05-23,+1"},
      {"and one after a tab", "\t+1", "1",
       "'\t+1,IT01234567890,TD01,12/2019,2019-05-23,1"},
      {"a negative amount is a number, not a formula", "Rossi Srl", "-12.50",
       "Rossi Srl,IT01234567890,TD01,12/2019,2019-05-23,-12.50"},
      {"an amount that is no numeral is a text", "Rossi Srl", "-1+1",
       "Rossi Srl,IT01234567890,TD01,12/2019,2019-05-23,'-1+1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    RunRecord run = InvoiceRun();
    run.summary->supplier.company_name = row.supplier;
    run.summary->bodies[0].total = row.total;
    const std::string line = LineOf(run);
    // The slice runs from just after "done,0," to just before ",EUR,", covering supplier through
    // total.
    const size_t start = line.find(",0,") + 3;
    const size_t end = line.find(",EUR,");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(line.substr(start, end - start), row.fields);
  }
}

TEST(RegisterLine, WhatARunThatEndedEarlyKnows) {
  RunRecord run;
  run.file = "/in/y.xml";
  run.outcome = "error";
  run.exit_code = 1;
  // A run that ended before reading an invoice leaves every invoice column empty, and its
  // written-attachment count is 0.
  EXPECT_EQ(LineOf(run),
            "2020-01-01 00:00:00,/in/y.xml,error,1,,,,,,,,,,0\r\n");
  // The invoice as finally placed and named, and only what was written.
  run = InvoiceRun();
  run.moved_to = "/archivio/x.xml";
  run.renamed_to = "/archivio/x Rossi.xml";
  run.attachment_folder = "/archivio/x Rossi";
  run.attachments.resize(3);
  run.attachments[0].outcome = AttachmentOutcome::kWritten;
  run.attachments[1].outcome = AttachmentOutcome::kNotBase64;
  run.attachments[2].outcome = AttachmentOutcome::kWritten;
  // moved_to fills the file column and renamed_to the XML column; 2 counts the kWritten
  // attachments and skips the kNotBase64 one.
  EXPECT_EQ(LineOf(run),
            "2020-01-01 00:00:00,/archivio/x.xml,done,0,Rossi Srl,"
            "IT01234567890,TD01,12/2019,2019-05-23,122.00,EUR,"
            "/archivio/x Rossi.xml,/archivio/x Rossi,2\r\n");
}

TEST(RecordJson, TextsAreUtf8AndSumsExact) {
  RunRecord run = InvoiceRun();
  // windows-1252 bytes that slipped through as they are.
  run.summary->supplier.company_name = "Societ\xE0 Rossi";
  BodySummary& body = run.summary->bodies[0];
  // These amounts exercise exact sums: taxable amounts with at most 2 places give "1.30", and tax
  // amounts with at most 3 places give "5.064".
  body.vat_summaries = {{"0.10", "0.02"}, {"0.20", "0.044"}, {"1", "5."}};
  const Json record = Json::parse(RecordJson(run));
  EXPECT_EQ(record["schema_version"], kRecordSchemaVersion);
  // The lone byte 0xE0 is not UTF-8, so it comes out as EF BF BD, the encoding of U+FFFD.
  EXPECT_EQ(record["invoice"]["supplier"]["name"], "Societ\xEF\xBF\xBD Rossi");
  const Json& parsed = record["invoice"]["bodies"][0];
  // As many places as the most precise amount, and never 0.30000000000000004.
  EXPECT_EQ(parsed["taxable_sum"], "1.30");
  EXPECT_EQ(parsed["tax_sum"], "5.064");
  EXPECT_EQ(parsed["vat_summary"][1]["tax"], "0.044");
  // No simplified lines, so there is no amount sum.
  EXPECT_EQ(parsed["amount_sum"], nullptr);
  // A missing amount or one that is no numeral leaves no sum to trust.
  body.vat_summaries = {{"1.00", std::nullopt}, {"x", "1.00"}};
  const Json partial = Json::parse(RecordJson(run))["invoice"]["bodies"][0];
  // "x" is not a numeral, so the taxable sum is null.
  EXPECT_EQ(partial["taxable_sum"], nullptr);
  // The missing tax amount makes the tax sum null.
  EXPECT_EQ(partial["tax_sum"], nullptr);
}

TEST(RecordJson, OneLineThatSaysSignaturesWereNotVerified) {
  RunRecord run = InvoiceRun();
  run.envelope = true;
  run.layers.push_back({"der", {EnvelopeSigner{}}});
  const std::string text = RecordJson(run);
  // The first line feed is the text's last byte, so the record is exactly one line.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  const Json record = Json::parse(text);
  EXPECT_EQ(record["envelope"]["signatures_verified"], false);
  // A default-constructed signer has every field null.
  EXPECT_EQ(record["envelope"]["layers"][0]["signers"][0]["subject"], nullptr);
  // A plain invoice has no envelope to speak of.
  EXPECT_EQ(Json::parse(RecordJson(InvoiceRun()))["envelope"], nullptr);
}

}  // namespace
}  // namespace quillovar
