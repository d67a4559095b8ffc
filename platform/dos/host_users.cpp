/*
 * Asks the kernel which user holds the other end of a local socket, and compares a user id with
 * root and this process's effective user.
 */
#include "platform/dos/host_users.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::optional<uid_t> localPeerUser(int socketFd) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
    return std::nullopt;
  return credentials.uid;
}

bool isOwnUserOrRoot(uid_t user) { return user == 0 || user == ::geteuid(); }

}  // namespace platform
