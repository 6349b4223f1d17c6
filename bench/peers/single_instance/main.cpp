// A minimal single-instance program. The first start takes a lock file in a
// private folder of the runtime folder and answers every line that arrives on
// a local socket beside it with "ok"; a later start sends its arguments as one
// line, waits for the answer and exits with 0. It ends on SIGTERM or SIGINT.
//
//   peer_single_instance [arguments]   ($PEER_INSTANCE_DIR names the folder)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t stopping = 0;

void on_stop(int) { stopping = 1; }

std::string instance_folder() {
  if (const char* folder = std::getenv("PEER_INSTANCE_DIR"); folder != nullptr && folder[0] == '/')
    return folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string base = runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
  return base + "/peer-single-instance-" + std::to_string(::getuid());
}

int hand_over(const sockaddr_un& address, const std::string& line) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return -1;
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return -1;
  char answer[3] = {};
  std::size_t got = 0;
  while (got < sizeof(answer)) {
    const ssize_t n = ::recv(fd, answer + got, sizeof(answer) - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == 3 && std::memcmp(answer, "ok\n", 3) == 0 ? 0 : -1;
}

int serve(int listener) {
  struct sigaction action {};
  action.sa_handler = on_stop;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  while (stopping == 0) {
    pollfd ready{listener, POLLIN, 0};
    if (::poll(&ready, 1, 200) <= 0) continue;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    timeval timeout{3, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::string line;
    char chunk[512];
    while (line.find('\n') == std::string::npos && line.size() < 65536) {
      const ssize_t n = ::recv(client, chunk, sizeof(chunk), 0);
      if (n <= 0) break;
      line.append(chunk, static_cast<std::size_t>(n));
    }
    if (line.find('\n') != std::string::npos) (void)::send(client, "ok\n", 3, MSG_NOSIGNAL);
    ::close(client);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = instance_folder();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    std::perror(folder.c_str());
    return 1;
  }
  const std::string socket_path = folder + "/instance.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof(address.sun_path)) {
    std::fprintf(stderr, "%s: the path is too long\n", socket_path.c_str());
    return 1;
  }
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);

  const int lock = ::open((folder + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) {
    std::perror("instance.lock");
    return 1;
  }
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
  line += '\n';
  // The first start may not be listening yet: a later one retries for 10 s.
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(socket_path.c_str());
      const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (listener < 0 ||
          ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
          ::listen(listener, 64) != 0) {
        std::perror("instance.sock");
        return 1;
      }
      return serve(listener);
    }
    if (hand_over(address, line) == 0) return 0;
    ::usleep(20000);
  }
  std::fprintf(stderr, "the running instance does not answer\n");
  return 1;
}
