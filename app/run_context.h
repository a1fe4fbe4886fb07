#ifndef QUILLOVAR_APP_RUN_CONTEXT_H_
#define QUILLOVAR_APP_RUN_CONTEXT_H_

#include <string>

namespace quillovar {

// The run's switches and archive folder, named like the settings keys.
struct Opzioni {
  std::string destinazione;  // ends with "/" when not empty
  bool sposta = false;       // move the file into destinazione first
  bool apre = false;         // open the XML file at the end
  bool rinomina = false;     // rename after supplier, date and number
};

// The one record of a run.
struct RunContext {
  std::string file_name;      // the file being worked on, as typed or moved
  std::string extension;      // of the name typed on the command line
  std::string previous_name;  // before the last move or rename
  std::string xml_name;       // the XML file an envelope is unwrapped into
  Opzioni opzioni;
};

}  // namespace quillovar

#endif  // QUILLOVAR_APP_RUN_CONTEXT_H_
