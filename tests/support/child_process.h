// Runs a piece of a test in a child process with a watchdog, for calls that a
// fault could make block forever or grow without bound: the child is killed
// after a generous limit, so that a regression fails instead of hanging, and
// its address space is capped where the sanitizers allow it. POSIX only.
#ifndef MALVIREX_TESTS_SUPPORT_CHILD_PROCESS_H_
#define MALVIREX_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace malvirex {

namespace testing {

inline constexpr unsigned kChildWatchdogSeconds = 20;
// Far above what any of the library's files needs, far below what reading a
// device without end would take before the machine suffers.
inline constexpr rlim_t kChildAddressSpace = rlim_t{6} << 30;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kCanLimitAddressSpace = false;  // the shadow memory needs more
#else
inline constexpr bool kCanLimitAddressSpace = true;
#endif

// Runs `body` in a forked child and returns what it returned: "" for
// success, otherwise its own description of what went wrong, or how the child
// died (a signal, the watchdog's among them).
inline std::string RunInChild(const std::function<std::string()>& body,
                              rlim_t address_space = kChildAddressSpace) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    close(pipe_fds[0]);
    alarm(kChildWatchdogSeconds);
    if (kCanLimitAddressSpace) {
      struct rlimit limit = {address_space, address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    const std::string result = body();
    size_t done = 0;
    while (done < result.size()) {
      const ssize_t n = write(pipe_fds[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string output;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    return output + (signal_number == SIGALRM
                         ? "child hung (watchdog)"
                         : "child killed by signal " + std::to_string(signal_number));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return output + "child failed";
  return output;
}

}  // namespace testing

}  // namespace malvirex

#endif  // MALVIREX_TESTS_SUPPORT_CHILD_PROCESS_H_
