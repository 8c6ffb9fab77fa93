/*
 * Carries out one run from start to exit status. It first checks the bundle and the optional
 * inputs, then settles the directories and takes the control socket, and only then builds the
 * device environment and the application delegate. Commands from standard input, the socket and
 * the script all reach one ControlSession, which exists from the applicationCreated hook on. Quit,
 * timeout and signals end the run by stopping the main loop, and the willExit hook takes things
 * down in a fixed order while the locals of runHost still exist.
 */
#include "zolhost/host_run.h"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

#include "app/app_delegate.h"
#include "app/application_main.h"
#include "platform/foundation.h"
#include "platform/keychain.h"
#include "platform/linux/dispatch/glib_dispatch.h"
#include "platform/linux/notifications/device_notifications.h"
#include "platform/local_authentication.h"
#include "platform/network_reachability.h"
#include "platform/log.h"
#include "platform/shared_web_credentials.h"
#include "platform/user_notifications.h"
#include "zolhost/control_session.h"
#include "zolhost/control_socket_listener.h"
#include "zolhost/control_socket_server.h"
#include "zolhost/host_paths.h"
#include "zolhost/line_reader.h"

namespace zol {
namespace {

// Hands the status back so that a caller can report and leave in one return statement.
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "zolhost: %s\n", message.c_str());
  return status;
}

// Control answers share standard output with console.log; one locked write per line
// keeps lines whole.
void writeAnswerLine(const Value& answer) {
  static std::mutex mutex;
  std::string line = ControlSession::formatAnswerLine(answer) + "\n";
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The payload of the notification a --launch-notification run starts from.
Expected<Value> readLaunchNotification(const std::filesystem::path& path) {
  auto text = fs::readFile(path);
  if (!text) return unexpected(Error::make("usage", 1, "cannot read " + path.string() + ": " + text.error().message));
  // With exceptions off, malformed JSON comes back as a discarded value. Valid JSON that is no
  // dictionary, such as [1], is refused as well.
  Value payload = Value::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (payload.is_discarded() || !payload.is_object()) {
    return unexpected(Error::make("usage", 1, path.string() + " must hold a JSON dictionary (a notification's payload)"));
  }
  return payload;
}

// Fails only when another host of the application runs on the device; without a
// socket for any other reason the run goes on, and says so.
Expected<std::unique_ptr<ControlSocketListener>> openControlSocket(const std::filesystem::path& deviceData,
                                                                   const std::string& identifier) {
  auto location = controlSocketLocation(deviceData, identifier);
  if (!location) {
    std::fprintf(stderr, "zolhost: %s; running without a control socket\n", location.error().message.c_str());
    return std::unique_ptr<ControlSocketListener>();
  }
  auto listener = ControlSocketListener::open(*location);
  // A listener and the already-running error go back unchanged. Other errors become a null
  // listener, so the caller has to test the pointer even on success.
  if (listener || (listener.error().domain == "zolhost" && listener.error().code == kAlreadyRunning)) return listener;
  std::fprintf(stderr, "zolhost: %s; running without a control socket\n", listener.error().message.c_str());
  return std::unique_ptr<ControlSocketListener>();
}

// A process's exit status keeps eight bits, so 256 would come out as 0 and look like success.
// Clamping turns it into 255.
int exitStatusFrom(int status) { return std::clamp(status, 0, 255); }

// SIGINT and SIGTERM end the main loop like quit does, so shutdown runs normally.
class SignalWatch {
 public:
  // GLib calls these handlers from the main loop and not inside the signal itself, so they may use
  // ordinary code. They hold a bare pointer to this object, which is why it cannot be copied and
  // removes them in its destructor.
  explicit SignalWatch(Dispatch& dispatch) : dispatch_(dispatch) {
    interrupt_ = g_unix_signal_add(SIGINT, &SignalWatch::onSignal<SIGINT>, this);
    terminate_ = g_unix_signal_add(SIGTERM, &SignalWatch::onSignal<SIGTERM>, this);
  }
  ~SignalWatch() {
    g_source_remove(interrupt_);
    g_source_remove(terminate_);
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  template <int Signal>
  static gboolean onSignal(gpointer self) {
    // Follows the shell's convention for a program ended by a signal: SIGINT (2) gives 130 and
    // SIGTERM (15) gives 143.
    static_cast<SignalWatch*>(self)->dispatch_.quitMainLoop(128 + Signal);
    // Keeps the source installed, so a repeated signal is handled too and the destructor still has
    // a valid id to remove.
    return G_SOURCE_CONTINUE;
  }
  Dispatch& dispatch_;
  guint interrupt_ = 0;
  guint terminate_ = 0;
};

}  // namespace

int runHost(const RunOptions& options, std::chrono::steady_clock::time_point processStart) {
  std::error_code error;
  auto appDirectory = std::filesystem::absolute(options.appDirectory, error);
  if (error || !std::filesystem::is_directory(appDirectory, error)) {
    return fail(kStartupFailureStatus, "no application bundle at " + options.appDirectory.string());
  }
  auto bundle = Bundle::open(appDirectory);
  if (!bundle) {
    return fail(kStartupFailureStatus,
                "cannot open application bundle " + appDirectory.string() + ": " + bundle.error().message);
  }

  // Read before any directory is created, so an unreadable payload ends the run with nothing left
  // on disk.
  std::optional<Value> launchNotification;
  if (options.launchNotification) {
    auto payload = readLaunchNotification(*options.launchNotification);
    if (!payload) return fail(kStartupFailureStatus, payload.error().message);
    launchNotification = std::move(*payload);
  }

  DeviceProfile profile;
  if (options.deviceProfile) {
    auto loaded = DeviceProfile::load(options.deviceProfile->string());
    if (!loaded) return fail(kStartupFailureStatus, loaded.error().message);
    profile = std::move(*loaded);
  }

  std::string identifier = bundle->bundleIdentifier();
  // A bundle without an identifier goes by its directory name: /apps/Demo.app gives "Demo". The
  // same name then serves the container, the control socket, the user defaults and the keychain
  // groups.
  if (identifier.empty()) identifier = appDirectory.filename().replace_extension().string();
  auto lookup = processEnvironment();
  std::filesystem::path containerRoot;
  // A container given by the user skips the identifier check, which belongs to the default path
  // alone.
  if (options.container) {
    containerRoot = std::filesystem::absolute(*options.container, error);
  } else {
    auto directory = defaultContainerDirectory(lookup, identifier);
    if (!directory) return fail(kStartupFailureStatus, directory.error().message);
    containerRoot = *directory;
  }
  Container container(containerRoot);
  if (auto created = container.createLayout(); !created) {
    return fail(kStartupFailureStatus,
                "cannot create the container " + containerRoot.string() + ": " + created.error().message);
  }
  std::filesystem::path deviceData;
  if (options.deviceData) {
    deviceData = std::filesystem::absolute(*options.deviceData, error);
  } else {
    auto directory = defaultDeviceDataDirectory(lookup);
    if (!directory) return fail(kStartupFailureStatus, directory.error().message);
    deviceData = *directory;
  }
  // A directory that already exists is no error here, so later runs reuse the same device data.
  std::filesystem::create_directories(deviceData, error);
  if (error) return fail(kStartupFailureStatus, "cannot create the device data " + deviceData.string() + ": " + error.message());

  // Taken before anything touches the device, so that a second host of the
  // application changes nothing there.
  auto openedSocket = openControlSocket(deviceData, identifier);
  // The error that gets this far is the one for a host already running; other socket trouble has
  // become a null listener.
  if (!openedSocket) return fail(kStartupFailureStatus, openedSocket.error().message);
  std::unique_ptr<ControlSocketListener> controlListener = std::move(*openedSocket);

  // Locals are destroyed in reverse order, so the dispatcher outlives the environment, the session
  // and the delegate declared after it.
  auto dispatch = std::make_unique<GLibDispatch>();
  NotificationCenter notificationCenter;
  UserDefaults standardDefaults(container.directory(SearchPathDirectory::Preferences), identifier);
  Environment environment{*dispatch, profile, *bundle, container, notificationCenter, standardDefaults, deviceData};
  // The order of these assignments matters: the keychain is given the local authentication, and
  // the shared web credentials are given the keychain, so each must be set before the next one is
  // made.
  environment.localAuthentication = std::make_shared<LocalAuthentication>(profile);
  environment.keychain = Keychain::create(
      {deviceData, Keychain::accessGroupsFor(identifier, bundle->infoDictionary()), environment.localAuthentication});
  environment.sharedWebCredentials = std::make_shared<SharedWebCredentials>(
      environment.keychain, SharedWebCredentials::domainsFor(bundle->infoDictionary()));
  environment.networkReachability =
      std::make_shared<NetworkReachability>(notificationCenter, NetworkReachability::initiallyReachable(profile));
  if (auto attached = attachUserNotifications(environment, identifier); !attached) {
    return fail(kStartupFailureStatus, attached.error().message);
  }
  auto mainQueue = dispatch->mainQueue();

  // The launch goes ahead (the runtime shows an empty window), but the run fails.
  bool scriptMissing = !bundle->urlForResource("main", "jsbundle");
  if (scriptMissing) std::fprintf(stderr, "zolhost: %s holds no main.jsbundle\n", appDirectory.c_str());

  // Both are declared empty here because the lambdas below capture them by reference. The delegate
  // is filled in further down, the session once the application exists.
  std::unique_ptr<ControlSession> session;
  std::shared_ptr<AppDelegate> delegate;
  // Quit, script exit, the timeout and a missing script end the run through this lambda, so their
  // statuses are clamped.
  auto exitRun = [&dispatch](int status) { dispatch->quitMainLoop(exitStatusFrom(status)); };

  ScriptRuntimeOptions runtimeOptions;
  if (std::getenv("ZOLHOST_REPORT_STARTUP")) {
    // The start time is captured by value and may come from the front end's process, in which case
    // the figure covers the exec as well.
    runtimeOptions.willCallApplicationFactory = [processStart] {
      auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart);
      std::fprintf(stderr, "zolhost: application factory called after %.2f ms\n", elapsed.count());
      std::fflush(stderr);
    };
  }
  // Outside a test run the script gets neither device control nor exit from here.
  if (options.test) {
    // The command is posted to the main queue, where the other inputs' lines are handled too. The
    // session pointer is read when the task runs, not when the command is posted, so it must be
    // set by then.
    runtimeOptions.deviceControl = [&session, mainQueue](Value command, std::function<void(Value)> reply) {
      mainQueue->post([&session, command = std::move(command), reply = std::move(reply)] {
        session->handleCommand(command, reply, ControlSource::Script);
      });
    };
    runtimeOptions.exit = [mainQueue, exitRun](int status) { mainQueue->post([exitRun, status] { exitRun(status); }); };
  }
  delegate = std::make_shared<AppDelegate>(AppDelegateParts::standard(environment, std::move(runtimeOptions)));
  // Looks the runtime up afresh on each call, since there may be no factory yet. Callers must be
  // ready for null.
  auto currentRuntime = [&delegate]() -> ScriptRuntime* {
    const auto& factory = delegate->scriptRuntimeFactory();
    return factory ? factory->runtime() : nullptr;
  };

  std::unique_ptr<LineReader> controlInput;
  std::unique_ptr<ControlSocketServer> controlServer;
  std::unique_ptr<SignalWatch> signals;
  ApplicationMainHooks hooks;
  // The session needs the application, so this is the first place it can be made. It has to come
  // before the socket server and the line reader, whose callbacks use it without a null check.
  hooks.applicationCreated = [&](UIApplication& application) {
    session = std::make_unique<ControlSession>(environment, application, ControlSession::Hooks{currentRuntime, exitRun});
    signals = std::make_unique<SignalWatch>(*dispatch);
    if (options.timeoutSeconds) {
      // Going through a duration of double keeps fractions: a limit of 1.5 seconds is not cut to 1
      // before the conversion.
      auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(*options.timeoutSeconds));
      mainQueue->postDelayed([exitRun] { exitRun(kTimeoutStatus); }, delay);
    }
    if (controlListener) {
      // The socket's lines go to the same session as standard input's.
      controlServer = std::make_unique<ControlSocketServer>(
          controlListener->fd(), [&session](std::string_view line, ControlSocketServer::Answer answer) {
            session->handleLine(line, std::move(answer));
          });
    }
    if (options.control) {
      // Lines are read off the main thread and answered on it, in order. The end of
      // input leaves the run going until quit, timeout or a signal.
      controlInput = std::make_unique<LineReader>(STDIN_FILENO, [&session, mainQueue](std::string line) {
        mainQueue->post([&session, line = std::move(line)] {
          // A line of spaces and tabs is dropped without an answer, so a client must not wait for
          // one.
          if (line.find_first_not_of(" \t") == std::string::npos) return;
          session->handleLine(line, writeAnswerLine);
        });
      });
    }
  };
  hooks.didFinishLaunching = [&](UIApplication& application, bool) {
    // Posted so that the launch callback can return before the loop is told to stop.
    if (scriptMissing) mainQueue->post([exitRun] { exitRun(kStartupFailureStatus); });
    // The tap's response follows once the application is active, as after a real launch.
    if (launchNotification) {
      // The task takes its own copy of the payload, because launchNotification is used again for
      // the launch options.
      mainQueue->post([&application, payload = *launchNotification] {
        device_notifications::respondToLaunchNotification(application, payload);
      });
    }
  };
  // Inputs go first: destroying the reader joins its thread, so it posts no more lines while the
  // runtime shuts down. The runtime may be missing if the launch did not get that far.
  hooks.willExit = [&](UIApplication&) {
    controlInput.reset();
    controlServer.reset();
    if (ScriptRuntime* runtime = currentRuntime()) runtime->shutdown();
    signals.reset();
    // Process-wide layers keep their queues past this function; their work must end
    // while the environment it reads is still here.
    dispatch->stopWorkers();
    // Written after the runtime and the workers have stopped, so that their last changes are
    // included. A failure is logged and leaves the exit status as it was.
    if (!standardDefaults.synchronize()) log::error("zolhost", "could not write the standard user defaults");
  };
  std::optional<Value> launchOptions;
  if (launchNotification) launchOptions = device_notifications::launchOptionsForNotification(*launchNotification);
  // The hooks refer to locals of this function, which works because the application's whole life
  // passes inside this call.
  return UIApplicationMain(environment, delegate, launchOptions, std::move(hooks));
}

}  // namespace zol
