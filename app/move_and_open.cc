#include "app/move_and_open.h"

#include <cerrno>

#include "platform/console.h"

namespace quillovar {

bool IsSameFolder(const std::string&, const std::string&) { return false; }

void MoveInvoiceFile(RunContext*) {
  WriteLine("Errore durante lo spostamento: " + std::to_string(ENOSYS));
  EndRun(5);
}

bool OpenWithDefaultProgram(const std::string&, int* error) {
  *error = ENOSYS;
  return false;
}

}  // namespace quillovar
