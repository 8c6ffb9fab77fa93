#pragma once
// Serves device-control lines to the clients of a listening control socket on a GLib
// main context (the main thread's). Reads and writes never block, so a client that
// sends nothing, sends endlessly or stops reading holds up no one else.
//   - Each line is one command; its answer goes back as one JSON line to the client
//     that sent it, in the order answers arrive. Blank lines are ignored.
//   - A line longer than `maximumLineLength` is dropped with an error answer.
//   - Beyond `maximumClients` a new client gets an error line and is closed.
//   - A client whose unread answers pass `maximumPendingOutput` is closed.
//   - A client running as another user is closed unanswered.
// The handler runs on the context's thread; an answer may be given from any thread,
// at most once. Answers for a client that left, or after the server is gone, are
// dropped. The destructor sends what can leave at once, then closes every client.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/value.h"

namespace zol {

struct ControlSocketLimits {
  std::size_t maximumLineLength = 1024 * 1024;
  std::size_t maximumClients = 64;
  std::size_t maximumPendingOutput = 64 * 1024 * 1024;
};

class ControlSocketServer {
 public:
  using Answer = std::function<void(Value answer)>;
  using LineHandler = std::function<void(std::string_view line, Answer answer)>;
  using Limits = ControlSocketLimits;

  // `listenFd` stays the caller's and must outlive the server. `context` null: the
  // thread-default main context.
  ControlSocketServer(int listenFd, LineHandler handler, Limits limits = {}, GMainContext* context = nullptr);
  ~ControlSocketServer();
  ControlSocketServer(const ControlSocketServer&) = delete;
  ControlSocketServer& operator=(const ControlSocketServer&) = delete;

  std::size_t clientCount() const { return clients_.size(); }

 private:
  struct Client;

  static gboolean onListenReady(gint fd, GIOCondition condition, gpointer self);
  static gboolean onClientReady(gint fd, GIOCondition condition, gpointer client);
  void acceptClients();
  // One read; true when it got data (more may wait).
  bool readFrom(std::uint64_t clientId);
  void handleLines(std::uint64_t clientId);
  void deliver(std::uint64_t clientId, const Value& answer);
  void writeTo(std::uint64_t clientId);
  void watch(Client& client);
  void closeWhenDone(std::uint64_t clientId);
  void close(std::uint64_t clientId);
  Client* find(std::uint64_t clientId);

  int listenFd_;
  LineHandler handler_;
  Limits limits_;
  GMainContext* context_;
  GSource* listenSource_ = nullptr;
  std::map<std::uint64_t, std::unique_ptr<Client>> clients_;
  std::uint64_t nextClientId_ = 1;
  // Answers reach the server through this; it is emptied when the server goes.
  std::shared_ptr<ControlSocketServer*> self_;
};

}  // namespace zol
