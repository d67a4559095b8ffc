#pragma once
// The host's users as a server sees them: the user it runs as, and the
// user at the other end of a local (Unix domain) socket.
#include <sys/types.h>

#include <optional>

namespace platform {

// The user at the other end of a connected local socket (from the
// kernel, not from anything the peer says); nothing when it is not known.
std::optional<uid_t> localPeerUser(int socketFd);
// Whether `user` is the user this program runs as, or root.
bool isOwnUserOrRoot(uid_t user);

}  // namespace platform
