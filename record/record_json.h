// The run's record for scripts (--json): one JSON object on one line, as
// the published schema (data/quillovar-record.schema.json) describes it.
#ifndef QUILLOVAR_RECORD_RECORD_JSON_H_
#define QUILLOVAR_RECORD_RECORD_JSON_H_

#include <string>

#include "record/run_record.h"

namespace quillovar {

// The schema's version, in every record as "schema_version": a script
// checks it before it reads further. It grows when a field changes its
// meaning or goes; fields may be added without it.
inline constexpr int kRecordSchemaVersion = 1;

// The record of run, ended by a line feed. Texts are UTF-8 whatever the
// invoice's encoding: bytes that are not become U+FFFD. Files are named by
// absolute paths. Never throws an Error (std::bad_alloc aside).
std::string RecordJson(const RunRecord& run);

}  // namespace quillovar

#endif  // QUILLOVAR_RECORD_RECORD_JSON_H_
