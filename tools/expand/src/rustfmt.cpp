// Running rustfmt: both pipes are served by one poll loop, so that neither
// side can block the other however long the text is.
#include "rustfmt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Starts rustfmt as a child, feeds it the text, collects what it prints, and returns that only if
// the whole exchange went well. The parent closes its copies of the child's pipe ends before the
// loop, closing in_write tells the child its input is complete, and a read of zero bytes ends the
// loop. The child is reaped after that, and its exit status decides the result.
extern char** environ;

namespace iofwd::expand {
namespace {

// Closes what it holds when the scope ends.
struct Fd {
  // Owned, with -1 for none; a copied Fd would close the same descriptor twice.
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// A rustfmt that quits early must not kill the expander with SIGPIPE.
struct IgnoreSigpipe {
  struct sigaction old {};
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &old, nullptr); }
};

}  // namespace

std::optional<std::string> run_rustfmt(const std::string& text) {
  int in_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return std::nullopt;
  Fd in_read{in_pipe[0]}, in_write{in_pipe[1]};
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return std::nullopt;
  Fd out_read{out_pipe[0]}, out_write{out_pipe[1]};

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  // dup2 leaves close-on-exec off on 0 and 1, while the original descriptors vanish at exec. A
  // child that kept in_write would hold its own input open.
  posix_spawn_file_actions_adddup2(&actions, in_read.fd, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char arg0[] = "rustfmt";
  char arg1[] = "--edition";
  char arg2[] = "2021";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  pid_t pid;
  int spawned = posix_spawnp(&pid, "rustfmt", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  in_read.reset();
  // While the parent holds this end, out_read cannot reach end of file.
  out_write.reset();

  // Set after the spawn, because an ignored signal stays ignored across exec.
  IgnoreSigpipe guard;
  std::string out;
  size_t written = 0;
  if (text.empty()) in_write.reset();
  while (out_read.fd >= 0) {
    pollfd fds[2] = {{out_read.fd, POLLIN, 0}, {in_write.fd, POLLOUT, 0}};
    nfds_t n = in_write.fd >= 0 ? 2 : 1;
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(in_write.fd, text.data() + written, text.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      // After an error such as EPIPE, written stays short, so the final check rejects the output
      // even if rustfmt exits with 0.
      if (w < 0 && errno != EINTR && errno != EAGAIN) in_write.reset();
      if (written == text.size()) in_write.reset();
    }
    // A hangup is also answered with a read, as the pipe may still hold output.
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      char buf[65536];
      ssize_t r = read(out_read.fd, buf, sizeof buf);
      if (r > 0) out.append(buf, static_cast<size_t>(r));
      if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) out_read.reset();
    }
  }
  in_write.reset();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || written != text.size() || out.empty())
    return std::nullopt;
  return out;
}

}  // namespace iofwd::expand
