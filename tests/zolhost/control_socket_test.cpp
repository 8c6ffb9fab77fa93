// The control socket: its file name, the lock that keeps a second host of an
// application off a device, the server's care of misbehaving clients, and how a
// client finds the running host. Real sockets, served on a GLib context of the
// test's own that the test iterates.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/testing/temporary_directory.h"
#include "zolhost/control_client.h"
#include "zolhost/control_socket_listener.h"
#include "zolhost/control_socket_location.h"
#include "zolhost/control_socket_server.h"
#include "zolhost/unix_socket.h"

namespace zol {
namespace {

// Uses lstat, so a symbolic link is judged itself and not its target. The mask drops the file type
// bits and keeps the permission, set-id and sticky bits.
mode_t permissionsOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// A missing path gives false, not a test failure.
bool isSocket(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// --- file names ---

struct FileNameCase {
  const char* name;
  // A std::string and not a C string, because one case has a NUL byte in the middle.
  std::string identifier;
  const char* expected;  // null: only the rules below are checked
};

class ControlFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(ControlFileNameTest, ChecksThatEveryIdentifierBecomesOnePlainFileNameThatGivesItBack) {
  std::string name = controlFileName(GetParam().identifier);
  ASSERT_FALSE(name.empty());
  if (GetParam().expected) {
    EXPECT_EQ(name, GetParam().expected);
  }
  EXPECT_EQ(name.find('/'), std::string::npos) << name;
  EXPECT_EQ(name.find('\0'), std::string::npos) << name;
  // Ruling out a leading dot also rules out the names "." and "..", which would mean directories.
  EXPECT_NE(name.front(), '.') << name;
  // Getting the identifier back also means that two identifiers cannot share one file name, and so
  // one lock.
  EXPECT_EQ(bundleIdentifierFromControlFileName(name), GetParam().identifier);
}

// A slash becomes %2F and a percent sign %25, so "a%2Fb" turns into "a%252Fb" and stays apart from
// "a/b", which gives "a%2Fb". A dot is escaped at the start alone: ".." becomes "%2E.". The NUL
// case passes its length of 3, since the constructor would otherwise stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlFileNameTest,
    ::testing::Values(FileNameCase{"Plain", "com.zol.mobile", "com.zol.mobile"},
                      FileNameCase{"DashesAndUnderscores", "org.example.my-app_2", "org.example.my-app_2"},
                      FileNameCase{"ParentDirectory", "..", "%2E."},
                      FileNameCase{"ClimbsOut", "../../etc/passwd", nullptr},
                      FileNameCase{"AbsolutePath", "/tmp/evil", "%2Ftmp%2Fevil"},
                      FileNameCase{"LeadingDot", ".hidden", "%2Ehidden"},
                      FileNameCase{"PercentStaysDistinct", "a%2Fb", "a%252Fb"},
                      FileNameCase{"SpaceAndUnicode", "com.zol.caf\xc3\xa9 app", nullptr},
                      FileNameCase{"NulByte", std::string("a\0b", 3), "a%00b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlFileNameLimitsTest, ChecksThatEmptyAndOverlongIdentifiersCannotNameASocket) {
  EXPECT_FALSE(controlSocketLocation("/device", ""));
  // File systems commonly limit a name to 255 bytes, which 300 exceeds even before any suffix; 200
  // leaves room for one.
  EXPECT_FALSE(controlSocketLocation("/device", std::string(300, 'a')));
  EXPECT_TRUE(controlSocketLocation("/device", std::string(200, 'a')));
}

// --- the listener and its lock ---

class ControlSocketListenerTest : public ::testing::Test {
 protected:
  // Lies one level below the temporary directory and does not exist at first, so opening a
  // listener has to create it and files that escape it can still be found.
  std::filesystem::path deviceData() const { return directory_.path() / "device"; }
  // Dereferences the result unchecked, so pass an identifier that can name a socket.
  ControlSocketLocation location(const std::string& identifier = "com.zol.app") const {
    return *controlSocketLocation(deviceData(), identifier);
  }
  // Gives null after recording a failure; callers that go on to use the listener assert on it
  // first.
  std::unique_ptr<ControlSocketListener> open(const std::string& identifier = "com.zol.app") {
    auto listener = ControlSocketListener::open(location(identifier));
    EXPECT_TRUE(listener) << listener.error().message;
    return listener ? std::move(*listener) : nullptr;
  }
  // Makes a real connection and drops it at once. No server accepts here: connecting to a
  // listening Unix socket succeeds as soon as the kernel has queued it, while a file with no
  // listener behind it is refused.
  bool accepts(const ControlSocketLocation& where) const {
    auto directory = openDirectory(where.directory);
    return directory && connectToUnixSocket(directory->get(), where.directory, where.socketFileName());
  }
  // What a host killed with SIGKILL leaves: a socket file nothing listens on.
  void leaveDeadSocket(const ControlSocketLocation& where) {
    std::filesystem::create_directories(where.directory);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the last byte is left out of the copy, so the path stays
    // terminated.
    std::strncpy(address.sun_path, where.socket().c_str(), sizeof address.sun_path - 1);
    // Binding creates the file, and closing the descriptor does not remove it. Since listen is not
    // called, connections to it are refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(isSocket(where.socket()));
  }

  TemporaryDirectory directory_;
};

TEST_F(ControlSocketListenerTest, ChecksThatASecondHostOfTheApplicationIsRefusedNamingTheRunningOne) {
  auto first = open();
  ASSERT_TRUE(first);
  // Both attempts come from this process, so the lock must also conflict between two opens in one
  // process, and the pid named in the error is the test's own.
  auto second = ControlSocketListener::open(location());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, kAlreadyRunning);
  EXPECT_NE(second.error().message.find("process " + std::to_string(::getpid())), std::string::npos)
      << second.error().message;
  EXPECT_NE(second.error().message.find("com.zol.app"), std::string::npos);
  EXPECT_TRUE(accepts(location())) << "the refused one must not take the socket away";

  auto otherApplication = open("com.zol.other");
  EXPECT_TRUE(otherApplication) << "several applications may run on one device";
}

TEST_F(ControlSocketListenerTest, ChecksThatTheSocketIsOwnerOnlyAndGoesWithTheHost) {
  std::filesystem::create_directories(location().directory);
  // Starts with a directory that others can enter, so the 0700 found later shows that open
  // tightens an existing directory and not just one it creates.
  std::filesystem::permissions(location().directory, std::filesystem::perms(0755));
  {
    auto listener = open();
    ASSERT_TRUE(listener);
    EXPECT_EQ(permissionsOf(location().directory), 0700u);
    EXPECT_EQ(permissionsOf(location().socket()), 0600u);
    EXPECT_TRUE(accepts(location()));
  }
  // The listener was destroyed at the end of the block above, and its socket file must go with it.
  EXPECT_FALSE(std::filesystem::exists(location().socket()));
  EXPECT_TRUE(open()) << "the lock is released with the host";
}

TEST_F(ControlSocketListenerTest, ChecksThatAKilledHostsSocketIsReplaced) {
  leaveDeadSocket(location());
  // Confirms the starting point: the file is there, yet nothing answers on it.
  EXPECT_FALSE(accepts(location()));
  auto listener = open();
  ASSERT_TRUE(listener);
  EXPECT_TRUE(accepts(location()));
}

TEST_F(ControlSocketListenerTest, ChecksThatAFileThatIsNoSocketIsLeftAlone) {
  std::filesystem::create_directories(location().directory);
  std::ofstream(location().socket()) << "precious";
  auto listener = ControlSocketListener::open(location());
  ASSERT_FALSE(listener);
  EXPECT_NE(listener.error().message.find("not a socket"), std::string::npos) << listener.error().message;
  // Reads the content back, because a file that was removed and created again would still exist.
  std::ifstream kept(location().socket());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious");
}

TEST_F(ControlSocketListenerTest, ChecksThatAHostileIdentifierKeepsTheSocketInTheControlDirectory) {
  // Used as a plain path from the control directory, this would climb out of the device directory
  // and land beside it. Escaped, it is a single name that starts with "%2E.%2F".
  auto listener = open("../../outside");
  ASSERT_TRUE(listener);
  std::vector<std::filesystem::path> created;
  // Walks from the temporary directory and not from the device directory, so that something
  // created beside the latter is seen too.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory_.path())) created.push_back(entry.path());
  for (const auto& path : created) {
    // Allowed are the device directory, its direct entries, and the direct entries of the control
    // directory; anything elsewhere or deeper fails.
    EXPECT_TRUE(path == deviceData() || path.parent_path() == deviceData() ||
                path.parent_path() == location().directory)
        << path;
  }
  EXPECT_TRUE(isSocket(location("../../outside").socket()));
}

TEST_F(ControlSocketListenerTest, ChecksThatADeviceDirectoryTooDeepForASocketAddressStillWorks) {
  // Two components of 60 characters are each a valid file name but together exceed the socket
  // address's path field, which is 108 bytes on Linux.
  auto deep = deviceData() / std::string(60, 'd') / std::string(60, 'e');
  auto where = *controlSocketLocation(deep, "com.zol.app");
  // Guards the premise: with a shorter path the test would pass without exercising the long-path
  // handling.
  ASSERT_GT(where.socket().string().size(), sizeof(sockaddr_un::sun_path));
  auto listener = ControlSocketListener::open(where);
  ASSERT_TRUE(listener) << listener.error().message;
  EXPECT_TRUE(isSocket(where.socket()));
  // Connecting takes the open directory and the bare file name, so it works for this path as well.
  EXPECT_TRUE(accepts(where));
}

// --- finding the running host ---

TEST_F(ControlSocketListenerTest, ChecksHowAClientFindsTheRunningHost) {
  // No identifier means whichever host is running, which works when there is exactly one.
  auto none = ControlClient::connect(deviceData(), std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, kNoHostThere);
  EXPECT_NE(none.error().message.find("no host is running"), std::string::npos) << none.error().message;

  leaveDeadSocket(location("com.zol.killed"));
  // Kept in a variable because destroying the listener would take the host away before the client
  // looks for it.
  auto first = open("com.zol.first");
  auto only = ControlClient::connect(deviceData(), std::nullopt);
  ASSERT_TRUE(only) << only.error().message;
  EXPECT_EQ(only->bundleIdentifier(), "com.zol.first") << "a killed host's socket does not count";

  auto second = open("com.zol.second");
  // Two live hosts make the choice ambiguous, so the client refuses to guess and lists both. The
  // code is the same as for no host; the message is what tells the cases apart.
  auto unclear = ControlClient::connect(deviceData(), std::nullopt);
  ASSERT_FALSE(unclear);
  EXPECT_EQ(unclear.error().code, kNoHostThere);
  EXPECT_NE(unclear.error().message.find("com.zol.first, com.zol.second"), std::string::npos)
      << unclear.error().message;
  EXPECT_NE(unclear.error().message.find("--app"), std::string::npos);

  auto chosen = ControlClient::connect(deviceData(), "com.zol.second");
  ASSERT_TRUE(chosen) << chosen.error().message;
  EXPECT_EQ(chosen->bundleIdentifier(), "com.zol.second");
  // Naming the application does not help when its socket file has no listener behind it.
  auto killed = ControlClient::connect(deviceData(), "com.zol.killed");
  ASSERT_FALSE(killed);
  EXPECT_EQ(killed.error().code, kNoHostThere);
}

// --- serving clients ---

// A connected client of the server under test, reading without blocking.
class TestClient {
 public:
  explicit TestClient(const ControlSocketLocation& where) {
    auto directory = openDirectory(where.directory);
    auto connected = connectToUnixSocket(directory->get(), where.directory, where.socketFileName());
    EXPECT_TRUE(connected);
    socket_ = std::move(*connected);
  }
  int fd() const { return socket_.get(); }
  // The next complete line received so far, if any.
  std::optional<std::string> takeLine() {
    // Drains whatever has arrived, then hands out one line and keeps the rest. If "one\ntwo\n"
    // came in together, the first call gives "one" and the next gives "two" with no new data.
    char buffer[65536];
    // Ends both when nothing is waiting and when the peer has closed, so a missing line does not
    // tell the two apart.
    for (ssize_t count; (count = ::recv(fd(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      received_.append(buffer, static_cast<std::size_t>(count));
    }
    auto end = received_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = received_.substr(0, end);
    received_.erase(0, end + 1);
    return line;
  }
  // True when no complete line is left and recv reports end of stream with 0; an open connection
  // with nothing to read gives -1. A line still waiting is consumed and lost, so take expected
  // answers first.
  bool closedByServer() {
    char byte;
    return takeLine() == std::nullopt && ::recv(fd(), &byte, 1, MSG_DONTWAIT) == 0;
  }

 private:
  fs::FileDescriptor socket_{-1};
  std::string received_;
};

class ControlSocketServerTest : public ::testing::Test {
 protected:
  ControlSocketServerTest() : context_(g_main_context_new()) {
    // Catch-all: a server that never answers fails the test instead of hanging it.
    GSource* timeout = g_timeout_source_new_seconds(20);
    // The timer starts with the fixture and so bounds the whole test, not a single wait. Firing
    // also wakes a blocking iteration, which lets the waiting loops see the flag.
    g_source_set_callback(
        timeout, [](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
        &timedOut_, nullptr);
    g_source_attach(timeout, context_);
    // Attaching gave the context its own reference, so the one from creation is released here.
    g_source_unref(timeout);
  }
  ~ControlSocketServerTest() override {
    // The server works on the listener's descriptor, so it goes first. The context comes last,
    // after the loop below has run whatever the two left ready on it.
    server_.reset();
    listener_.reset();
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
  }

  // Call this before connect, which needs the listener.
  void serve(ControlSocketServer::Limits limits = {}) {
    auto listener = ControlSocketListener::open(*controlSocketLocation(directory_.path(), "com.zol.app"));
    ASSERT_TRUE(listener) << listener.error().message;
    listener_ = std::move(*listener);
    // Echoes each line; a line starting with "later" is answered when the test says.
    server_ = std::make_unique<ControlSocketServer>(
        listener_->fd(),
        [this](std::string_view line, ControlSocketServer::Answer answer) {
          if (line.starts_with("later")) {
            // Kept in order of arrival, so deferred_[0] belongs to the first "later" line.
            deferred_.push_back(std::move(answer));
          } else {
            answer(Value{{"ok", true}, {"echo", std::string(line)}});
          }
        },
        limits, context_);
  }
  // Returns once the kernel has queued the connection. The server does not know the client until
  // the context is iterated.
  TestClient connect() { return TestClient(listener_->location()); }

  // Iterates the server's context until `client` has a line.
  std::string answerTo(TestClient& client) {
    // Client and server share this thread, so the server makes progress while the context is
    // iterated here. Looking for a line before blocking matters, as the answer may already have
    // arrived.
    for (;;) {
      if (auto line = client.takeLine()) return *line;
      if (timedOut_) {
        ADD_FAILURE() << "no answer";
        return {};
      }
      g_main_context_iteration(context_, TRUE);
    }
  }
  template <typename Predicate>
  void iterateUntil(Predicate done) {
    while (!done() && !timedOut_) g_main_context_iteration(context_, TRUE);
    EXPECT_FALSE(timedOut_);
  }
  // Sends everything, serving the context whenever the socket buffer is full.
  void sendAll(TestClient& client, const std::string& text) {
    // A blocking send would hang once the buffer is full, since the server that must empty it runs
    // on this same thread. MSG_NOSIGNAL turns writing to a closed connection into an error instead
    // of a SIGPIPE that ends the process.
    for (std::size_t sent = 0; sent < text.size() && !timedOut_;) {
      ssize_t count = ::send(client.fd(), text.data() + sent, text.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (count > 0) {
        sent += static_cast<std::size_t>(count);
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        g_main_context_iteration(context_, TRUE);
      } else {
        // Not recorded as a failure: a test may provoke exactly this, and the rest of the text is
        // dropped.
        return;  // the server closed this client
      }
    }
  }
  static Value parsed(const std::string& line) { return Value::parse(line); }

  TemporaryDirectory directory_;
  GMainContext* context_;
  bool timedOut_ = false;
  std::unique_ptr<ControlSocketListener> listener_;
  std::unique_ptr<ControlSocketServer> server_;
  std::vector<ControlSocketServer::Answer> deferred_;
};

TEST_F(ControlSocketServerTest, ChecksThatASilentClientDoesNotHoldUpOthers) {
  serve();
  // Connects first and sends nothing, so a server that waited on one client at a time would get
  // stuck here.
  TestClient silent = connect();
  TestClient talker = connect();
  sendAll(talker, "{\"cmd\":\"a\"}\n");
  EXPECT_EQ(parsed(answerTo(talker))["echo"], "{\"cmd\":\"a\"}");
  sendAll(talker, "second\n");
  EXPECT_EQ(parsed(answerTo(talker))["echo"], "second");
  EXPECT_EQ(server_->clientCount(), 2u);
  EXPECT_FALSE(silent.takeLine());
}

TEST_F(ControlSocketServerTest, ChecksThatEachAnswerGoesToTheClientThatAsked) {
  serve();
  TestClient waiting = connect();
  TestClient other = connect();
  sendAll(waiting, "later\n");
  // The request must have reached the handler before the other client speaks, or the test would
  // not show an answer overtaking a pending one.
  iterateUntil([&] { return deferred_.size() == 1; });
  sendAll(other, "now\n");
  EXPECT_EQ(parsed(answerTo(other))["echo"], "now");
  // Answered from another thread, as a handler's worker would.
  std::thread([answer = deferred_[0]] { answer(Value{{"ok", true}, {"for", "waiting"}}); }).join();
  // The answer was handed over on another thread, and iterating the context here is what delivers
  // it.
  EXPECT_EQ(parsed(answerTo(waiting))["for"], "waiting");
  EXPECT_FALSE(other.takeLine());
}

TEST_F(ControlSocketServerTest, ChecksThatALineOfSeveralMegabytesIsRefusedAndTheNextOneServed) {
  serve();
  TestClient flooder = connect();
  TestClient other = connect();
  // One line of 5,242,880 bytes and a short one on the same connection. The server must skip to
  // the end of the long line to find "after", and must not answer pieces of it as commands.
  sendAll(flooder, std::string(5 * 1024 * 1024, 'x') + "\nafter\n");
  Value refused = parsed(answerTo(flooder));
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused["error"].get<std::string>().find("longer than"), std::string::npos) << refused;
  EXPECT_EQ(parsed(answerTo(flooder))["echo"], "after");
  sendAll(other, "still here\n");
  EXPECT_EQ(parsed(answerTo(other))["echo"], "still here");
}

TEST_F(ControlSocketServerTest, ChecksThatALastLineBeforeTheClientStopsWritingIsAnswered) {
  serve();
  TestClient client = connect();
  // The last line has no newline. Shutting down the writing side then signals the end of input,
  // which has to complete "two", while the other direction stays open for the answers.
  sendAll(client, "one\ntwo");
  ::shutdown(client.fd(), SHUT_WR);
  EXPECT_EQ(parsed(answerTo(client))["echo"], "one");
  EXPECT_EQ(parsed(answerTo(client))["echo"], "two");
  // Once the client has stopped writing and has its answers, the server must let go of it by
  // itself.
  iterateUntil([&] { return server_->clientCount() == 0; });
}

TEST_F(ControlSocketServerTest, ChecksThatAnswersForAClientOrAServerThatLeftAreDropped) {
  serve();
  {
    TestClient leaving = connect();
    sendAll(leaving, "later one\nlater two\n");
    iterateUntil([&] { return deferred_.size() == 2; });
  }
  // Leaving the block closed the client's socket, but the server notices that while its context
  // runs.
  iterateUntil([&] { return server_->clientCount() == 0; });
  // First case: the server is alive but the client is gone. The iteration after it runs anything
  // this may have queued.
  deferred_[0](Value{{"ok", true}});
  g_main_context_iteration(context_, FALSE);
  server_.reset();
  // Second case: the server itself is gone, so the stored answer must not reach into it. There is
  // nothing to compare; getting through without a crash is the result.
  deferred_[1](Value{{"ok", true}});
  g_main_context_iteration(context_, FALSE);
}

TEST_F(ControlSocketServerTest, ChecksThatClientsBeyondTheLimitAreToldAndClosed) {
  serve({.maximumClients = 2});
  TestClient first = connect();
  TestClient second = connect();
  // Makes sure both places are taken before the third client connects.
  iterateUntil([&] { return server_->clientCount() == 2; });
  TestClient third = connect();
  Value refused = parsed(answerTo(third));
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused["error"].get<std::string>().find("too many"), std::string::npos);
  // The refusal has been read above, so end of stream is what should remain.
  EXPECT_TRUE(third.closedByServer());
  sendAll(first, "served\n");
  EXPECT_EQ(parsed(answerTo(first))["echo"], "served");
}

TEST_F(ControlSocketServerTest, ChecksThatAClientThatNeverReadsIsClosedOnceItsAnswersPileUp) {
  serve({.maximumPendingOutput = 64 * 1024});
  TestClient reader = connect();
  TestClient deaf = connect();
  std::string flood;
  // 20000 lines of 47 bytes make 940,000 bytes, and the echoes are longer still. That is far more
  // than the 65,536 bytes allowed to wait, with room for what the socket buffers absorb.
  for (int index = 0; index < 20000; ++index) flood += "a command the client never reads the answer to\n";
  sendAll(deaf, flood);
  // One remaining client means the one that did not read was closed; the exchange below shows that
  // the survivor is the reader.
  iterateUntil([&] { return server_->clientCount() == 1; });
  sendAll(reader, "fine\n");
  EXPECT_EQ(parsed(answerTo(reader))["echo"], "fine");
}

}  // namespace
}  // namespace zol
