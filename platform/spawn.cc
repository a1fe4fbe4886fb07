#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <memory>

extern char** environ;

namespace quillovar {
namespace {

struct FileActionsDestroy {
  void operator()(posix_spawn_file_actions_t* p) const {
    posix_spawn_file_actions_destroy(p);
  }
};
struct AttrDestroy {
  void operator()(posix_spawnattr_t* p) const { posix_spawnattr_destroy(p); }
};

}  // namespace

int SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) {
    return EINVAL;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions)) {
    return error;
  }
  const std::unique_ptr<posix_spawn_file_actions_t, FileActionsDestroy>
      actions_owner(&actions);
  for (int fd : {0, 1, 2}) {
    const int flags = fd == 0 ? O_RDONLY : O_WRONLY;
    if (const int error = posix_spawn_file_actions_addopen(
            &actions, fd, "/dev/null", flags, 0)) {
      return error;
    }
  }

  posix_spawnattr_t attr;
  if (const int error = posix_spawnattr_init(&attr)) {
    return error;
  }
  const std::unique_ptr<posix_spawnattr_t, AttrDestroy> attr_owner(&attr);
  // The signals this program ignores or blocks are its own business: the
  // program started gets every signal at its default and none blocked, as
  // if a shell had started it.
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  if (const int error = posix_spawnattr_setsigdefault(&attr, &all)) {
    return error;
  }
  if (const int error = posix_spawnattr_setsigmask(&attr, &none)) {
    return error;
  }
  if (const int error = posix_spawnattr_setflags(
          &attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF |
                     POSIX_SPAWN_SETSIGMASK)) {
    return error;
  }

  // Not waited for: this process ends right after, and the child is then
  // reaped by the system.
  pid_t pid;
  return posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
}

}  // namespace quillovar
