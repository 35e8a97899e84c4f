// The desktop's clipboard through its clipboard programs: fixed argument lists, the text on a pipe.
#include "system_clipboard.h"

#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace croptangle::cli {
namespace {

// The program for the desktop in use: Wayland first, then X11; none without a desktop.
std::optional<std::vector<std::string>> ClipboardCommand(bool write) {
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
    if (write) return std::vector<std::string>{"wl-copy", "--type", "text/plain;charset=utf-8"};
    return std::vector<std::string>{"wl-paste", "--no-newline", "--type", "text/plain;charset=utf-8"};
  }
  if (const char* x11 = std::getenv("DISPLAY"); x11 && *x11) {
    if (write) return std::vector<std::string>{"xclip", "-selection", "clipboard", "-in"};
    return std::vector<std::string>{"xclip", "-selection", "clipboard", "-out"};
  }
  return std::nullopt;
}

// Runs the program with `input` on its standard input (when writing) or collects its standard output.
// False when it cannot start or does not exit with 0.
bool RunClipboard(const std::vector<std::string>& command, const std::string* input, std::string* output) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  }
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  bool ok = spawned == 0;
  if (input) {
    close(pipeFds[0]);
    for (std::size_t at = 0; ok && at < input->size();) {
      const ssize_t n = write(pipeFds[1], input->data() + at, input->size() - at);
      if (n <= 0)
        ok = false;
      else
        at += static_cast<std::size_t>(n);
    }
    close(pipeFds[1]);
  } else {
    close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; ok && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      output->append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
  }
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool SystemClipboard::SetText(const std::string& text) {
  // A clipboard program that exits early must fail the copy, not end this process.
  std::signal(SIGPIPE, SIG_IGN);
  auto command = ClipboardCommand(true);
  return command && RunClipboard(*command, &text, nullptr);
}

std::optional<std::string> SystemClipboard::GetText() {
  auto command = ClipboardCommand(false);
  std::string text;
  if (!command || !RunClipboard(*command, nullptr, &text)) return std::nullopt;
  return text;
}

}  // namespace croptangle::cli
