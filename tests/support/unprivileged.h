#pragma once
/// Running part of a test as an ordinary user, for whom permission bits
/// hold: root passes every permission check, and the tests may well run as
/// root (CI does).

#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <functional>
#include <string>

/// The user and group that `as_unprivileged` takes on when the tests run as
/// root ("nobody").
constexpr uid_t kUnprivileged = 65534;

/// What `body` returns, run as a user without privileges: in this process
/// when it has none, else in a child process that drops to `kUnprivileged`
/// first. A child's failure to do so, or to finish, is the answer
/// "unprivileged: ..." instead. `body` must not use the test framework.
inline std::string as_unprivileged(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  int fds[2];
  if (::pipe(fds) != 0) return "unprivileged: no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "unprivileged: no child";
  if (pid == 0) {
    ::close(fds[0]);
    std::string answer = "unprivileged: cannot become nobody";
    if (::setgroups(0, nullptr) == 0 && ::setgid(kUnprivileged) == 0 && ::setuid(kUnprivileged) == 0) answer = body();
    const char* p = answer.data();
    std::size_t left = answer.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "unprivileged: the child did not finish";
  return answer;
}
