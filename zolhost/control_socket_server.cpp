/*
 * Runs the line protocol of control clients as event sources on one GLib main context. A readable
 * client goes from onClientReady through readFrom to handleLines, which calls the handler; the
 * answer comes back through deliver and writeTo. watch then picks the events to wait for, and
 * closeWhenDone decides whether the client is finished. Several of these steps can free the
 * client, so methods take its id and look it up again after such calls. Answers from other threads
 * are queued to the context's thread before they touch client state.
 */
#include "zolhost/control_socket_server.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/foundation/file_descriptor.h"
#include "zolhost/unix_socket.h"

namespace zol {
namespace {

// One read per wake-up, so a client that floods the socket takes its turn like the others.
constexpr std::size_t kReadChunk = 64 * 1024;

Value errorAnswer(std::string message) { return Value{{"ok", false}, {"error", std::move(message)}}; }

// JSON escapes line ends inside strings and the compact form adds none, so the only '\n' is the
// one that ends the answer.
std::string answerLine(const Value& answer) { return answer.dump(-1, ' ', false, Value::error_handler_t::replace) + "\n"; }

void sendWithoutWaiting(int fd, const std::string& text) {
  // Best effort: both callers drop the client next, so what does not leave now is lost.
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
  [[maybe_unused]] ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

GSource* fdSource(int fd, GIOCondition condition, GUnixFDSourceFunc callback, gpointer data, GMainContext* context) {
  GSource* source = g_unix_fd_source_new(fd, condition);
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(callback)), data, nullptr);
  g_source_attach(source, context);
  // The context holds its own reference after the attach; the one returned is the caller's to drop
  // with destroySource.
  return source;
}

void destroySource(GSource*& source) {
  if (!source) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

}  // namespace

struct ControlSocketServer::Client {
  Client(ControlSocketServer* server, std::uint64_t id, int fd) : server(server), id(id), fd(fd) {}
  // Runs before the members are destroyed, so the source stops polling before fd is closed.
  ~Client() { destroySource(source); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  ControlSocketServer* server;
  std::uint64_t id;
  fs::FileDescriptor fd;
  GSource* source = nullptr;
  int watched = 0;
  std::string input;
  std::string output;
  // Set from the moment an unfinished line passes the limit until its line end arrives.
  bool discardingLongLine = false;
  // The peer has finished sending but may still be reading its answers.
  bool readClosed = false;
  // Lines handed to the handler and not answered yet.
  std::size_t outstanding = 0;
};

ControlSocketServer::ControlSocketServer(int listenFd, LineHandler handler, Limits limits, GMainContext* context)
    : listenFd_(listenFd),
      handler_(std::move(handler)),
      limits_(limits),
      context_(context ? g_main_context_ref(context) : g_main_context_ref_thread_default()),
      self_(std::make_shared<ControlSocketServer*>(this)) {
  listenSource_ = fdSource(listenFd_, G_IO_IN, &ControlSocketServer::onListenReady, this, context_);
}

ControlSocketServer::~ControlSocketServer() {
  *self_ = nullptr;
  destroySource(listenSource_);
  // The answer to the command that ends the run is usually still here.
  for (auto& [id, client] : clients_) {
    if (!client->output.empty()) sendWithoutWaiting(client->fd.get(), client->output);
  }
  clients_.clear();
  g_main_context_unref(context_);
}

gboolean ControlSocketServer::onListenReady(gint, GIOCondition, gpointer self) {
  static_cast<ControlSocketServer*>(self)->acceptClients();
  return G_SOURCE_CONTINUE;
}

void ControlSocketServer::acceptClients() {
  // Takes waiting connections until accept4 fails, which relies on a non-blocking listenFd_; a
  // blocking one would stall the main loop here.
  for (;;) {
    int accepted = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    auto id = nextClientId_++;
    // Owns the descriptor from here on, so the continue statements below also close it.
    auto client = std::make_unique<Client>(this, id, accepted);
    auto peer = peerCredentials(accepted);
    if (!peer || peer->uid != ::getuid()) continue;
    if (clients_.size() >= limits_.maximumClients) {
      sendWithoutWaiting(accepted, answerLine(errorAnswer("too many control clients (" +
                                                          std::to_string(limits_.maximumClients) +
                                                          "); try again when one has left")));
      continue;
    }
    Client& added = *client;
    clients_.emplace(id, std::move(client));
    watch(added);
  }
}

gboolean ControlSocketServer::onClientReady(gint, GIOCondition condition, gpointer data) {
  auto* client = static_cast<Client*>(data);
  ControlSocketServer* server = client->server;
  // Copied now, as the calls below may free the client.
  const std::uint64_t id = client->id;
  GSource* current = g_main_current_source();
  const bool hungUp = condition & (G_IO_HUP | G_IO_ERR);
  if (condition & G_IO_IN || hungUp) {
    // A hung-up peer sends nothing more: take all it left before it goes.
    while (server->readFrom(id) && hungUp) {
    }
  }
  if (condition & G_IO_OUT) server->writeTo(id);
  // It takes no answer either; what it sent has been handled.
  if (hungUp) server->close(id);
  // Keep this source only if the client lives and still uses it; watch may have swapped it for
  // another during the dispatch.
  Client* still = server->find(id);
  return still && still->source == current ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

ControlSocketServer::Client* ControlSocketServer::find(std::uint64_t clientId) {
  // Ids count up and are not reused, so the id of a client that left finds nothing rather than a
  // newer client.
  auto found = clients_.find(clientId);
  return found == clients_.end() ? nullptr : found->second.get();
}

bool ControlSocketServer::readFrom(std::uint64_t clientId) {
  Client* client = find(clientId);
  if (!client || client->readClosed) return false;
  char buffer[kReadChunk];
  ssize_t count = ::recv(client->fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
  if (count < 0) {
    if (errno == EINTR) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) close(clientId);
    return false;
  }
  if (count == 0) {
    client->readClosed = true;
  } else {
    client->input.append(buffer, static_cast<std::size_t>(count));
  }
  handleLines(clientId);
  if (Client* still = find(clientId)) {
    watch(*still);
    closeWhenDone(clientId);
  }
  return count > 0;
}

void ControlSocketServer::handleLines(std::uint64_t clientId) {
  Client* client = find(clientId);
  if (!client) return;
  // None stands for a line too long to keep.
  std::vector<std::optional<std::string>> lines;
  // "a\nbc" yields the line "a" and leaves "bc" in input for the next read.
  std::size_t start = 0;
  for (std::size_t end; (end = client->input.find('\n', start)) != std::string::npos; start = end + 1) {
    if (client->discardingLongLine) {
      // This is the tail of a line already reported as too long, so nothing is added.
      client->discardingLongLine = false;
    } else if (end - start > limits_.maximumLineLength) {
      lines.emplace_back();
    } else {
      lines.emplace_back(client->input.substr(start, end - start));
    }
  }
  client->input.erase(0, start);
  if (client->discardingLongLine) {
    client->input.clear();
  } else if (client->input.size() > limits_.maximumLineLength) {
    // Dropped as it arrives: a runaway line is never held whole.
    client->input.clear();
    client->discardingLongLine = true;
    lines.emplace_back();
  } else if (client->readClosed && !client->input.empty()) {
    lines.emplace_back(std::exchange(client->input, {}));
  }

  for (auto& line : lines) {
    // An earlier line may have closed the client, through a failed write or an answer given inside
    // handler_.
    client = find(clientId);
    if (!client) return;
    if (!line) {
      client->output += answerLine(errorAnswer("control line longer than " +
                                               std::to_string(limits_.maximumLineLength) + " bytes; dropped"));
      writeTo(clientId);
      continue;
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (line->find_first_not_of(" \t") == std::string::npos) continue;
    // Counted before the call, because an answer given on the thread that runs the context is
    // delivered before handler_ returns.
    ++client->outstanding;
    std::weak_ptr<ControlSocketServer*> weak = self_;
    GMainContext* context = context_;
    handler_(*line, [weak, clientId, context](Value answer) {
      // The client's state belongs to the context's thread; answers may come from others.
      auto* task = new std::function<void()>([weak, clientId, answer = std::move(answer)] {
        if (auto self = weak.lock(); self && *self) (*self)->deliver(clientId, answer);
      });
      // Runs the task at once when this thread owns the context and otherwise queues it there; the
      // last argument frees it either way.
      g_main_context_invoke_full(
          context, G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
          },
          task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    });
  }
}

void ControlSocketServer::deliver(std::uint64_t clientId, const Value& answer) {
  Client* client = find(clientId);
  if (!client) return;
  // The test keeps the unsigned count from wrapping should a line be answered twice.
  if (client->outstanding > 0) --client->outstanding;
  client->output += answerLine(answer);
  if (client->output.size() > limits_.maximumPendingOutput) {
    close(clientId);
    return;
  }
  writeTo(clientId);
}

void ControlSocketServer::writeTo(std::uint64_t clientId) {
  Client* client = find(clientId);
  if (!client) return;
  while (!client->output.empty()) {
    ssize_t sent = ::send(client->fd.get(), client->output.data(), client->output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      close(clientId);
      return;
    }
    // send may take only a part: 60 of 100 bytes leaves 40, which are tried again until the socket
    // is full; G_IO_OUT then resumes the work.
    client->output.erase(0, static_cast<std::size_t>(sent));
  }
  watch(*client);
  closeWhenDone(clientId);
}

void ControlSocketServer::watch(Client& client) {
  // End of stream stays readable and an idle socket stays writable, so watching for either without
  // need would wake the loop endlessly.
  int wanted = (client.readClosed ? 0 : G_IO_IN) | (client.output.empty() ? 0 : G_IO_OUT);
  if (client.source && wanted == client.watched) return;
  destroySource(client.source);
  client.watched = wanted;
  // Only answers are awaited now; deliver comes back here through writeTo and a new source is made
  // if output remains.
  if (wanted == 0) return;
  client.source = fdSource(client.fd.get(), static_cast<GIOCondition>(wanted), &ControlSocketServer::onClientReady,
                           &client, context_);
}

void ControlSocketServer::closeWhenDone(std::uint64_t clientId) {
  Client* client = find(clientId);
  // readClosed alone is not enough: a client may send a command, shut its sending side and wait
  // for the answer.
  if (client && client->readClosed && client->outstanding == 0 && client->output.empty()) close(clientId);
}

// Frees the Client with its source and descriptor, so pointers from find are dead afterwards; an
// unknown id does nothing.
void ControlSocketServer::close(std::uint64_t clientId) { clients_.erase(clientId); }

}  // namespace zol
