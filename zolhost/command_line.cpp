/*
 * Turns the argument list into one HostCommand value, or into an error for the first problem met.
 * parseCommandLine picks the verb and reads the options of "run" itself, while "control" and
 * "snapshot" share parseRemote and both end as ControlOptions. So whoever receives the result sees
 * a snapshot as an ordinary control command. Options and the positional argument may come in any
 * order after the verb.
 */
#include "zolhost/command_line.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/value.h"

namespace zol {
namespace {

// The parse errors made here all share the domain "usage" and the code 2. The hint is appended to
// the message, so messages are written without a closing full stop.
Unexpected<Error> usageError(std::string message) {
  return unexpected(Error::make("usage", 2, std::move(message) + " (see: zolhost help)"));
}

// The whole text must be a number: "1.5" gives 1.5, while "5s" stops at the "s" and is refused.
// from_chars also reads "inf" and "nan", which is why finiteness is tested apart from the sign.
// Zero is refused too.
Expected<double> parseSeconds(std::string_view text) {
  double seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
      seconds <= 0) {
    return usageError("--timeout needs a positive number of seconds, not \"" + std::string(text) + "\"");
  }
  return seconds;
}

// Settles the points where the two verbs differ: what a lone "-" means and what the single
// argument becomes.
enum class RemoteVerb { Control, Snapshot };

// `control` and `snapshot` share the options that find the host; snapshot's one
// argument is the PNG file, sent as an absolute path.
Expected<HostCommand> parseRemote(std::span<const std::string_view> arguments, RemoteVerb verb) {
  const std::string verbName = verb == RemoteVerb::Control ? "control" : "snapshot";
  ControlOptions options;
  std::optional<std::string_view> command;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    std::string_view argument = arguments[index];
    // The value is the next argument, taken even if it begins with a dash; an empty one is
    // refused. Advancing the index keeps the loop from reading the value again as the command.
    if (argument == "--device-data" || argument == "--app") {
      if (index + 1 >= arguments.size() || arguments[index + 1].empty()) {
        return usageError(std::string(argument) + " needs a value");
      }
      std::string_view value = arguments[++index];
      if (argument == "--app") {
        if (options.app) return usageError("--app given twice");
        options.app = std::string(value);
      } else {
        if (options.deviceData) return usageError("--device-data given twice");
        options.deviceData = std::filesystem::path(value);
      }
    } else if (argument.starts_with("-") && (argument != "-" || verb == RemoteVerb::Snapshot)) {
      // For control a lone "-" is the command and means standard input, so it does not reach this
      // line; snapshot refuses it. A picture whose name begins with a dash can be given as
      // "./-a.png".
      return usageError("unknown option \"" + std::string(argument) + "\" for " + verbName);
    } else if (command) {
      if (verb == RemoteVerb::Snapshot) return usageError("snapshot takes one file, OUT.png");
      return usageError("control takes one command; give - to read several from standard input");
    } else {
      command = argument;
    }
  }
  if (verb == RemoteVerb::Snapshot) {
    if (!command || command->empty()) return usageError("snapshot needs the PNG file to write, e.g. out.png");
    std::error_code error;
    // The path is resolved here because the host may run in another working directory. From
    // /work/shots, "../out.png" becomes /work/shots/../out.png and is then normalised to
    // /work/out.png.
    std::filesystem::path out = std::filesystem::absolute(std::filesystem::path(*command), error);
    if (error) return usageError("cannot make \"" + std::string(*command) + "\" absolute: " + error.message());
    Value request{{"cmd", "snapshot"}, {"path", out.lexically_normal().string()}};
    // An indent of -1 keeps the JSON on one line, as the line-based exchange needs. The replace
    // handler substitutes bytes that are not UTF-8, where the default would throw.
    options.command = request.dump(-1, ' ', false, Value::error_handler_t::replace);
    return HostCommand{std::move(options)};
  }
  if (!command) return usageError("control needs a command, e.g. '{\"cmd\":\"describe\"}', or - to read lines");
  // With "-" the command stays empty and the flag tells where to read. Other text is passed on as
  // given, with no check here that it is JSON.
  options.readStandardInput = *command == "-";
  if (!options.readStandardInput) options.command = std::string(*command);
  return HostCommand{std::move(options)};
}

}  // namespace

// Written by hand, so a change to an option or a default has to be made here as well as in the
// parser.
std::string usageText() {
  return "usage: zolhost run APP_DIR [--container DIR] [--device PROFILE.json] [--device-data DIR]\n"
         "                           [--control] [--test] [--timeout SECONDS]\n"
         "                           [--launch-notification FILE.json]\n"
         "       zolhost control [--device-data DIR] [--app BUNDLE_ID] (COMMAND_JSON | -)\n"
         "       zolhost snapshot [--device-data DIR] [--app BUNDLE_ID] OUT.png\n"
         "       zolhost help\n"
         "\n"
         "  APP_DIR        application bundle: Info.plist, main.jsbundle\n"
         "  --container    the application's sandbox (default: per bundle identifier under\n"
         "                 $XDG_DATA_HOME/zolhost/containers)\n"
         "  --device       device profile JSON (default: the built-in profile)\n"
         "  --device-data  the simulated device's own data (default: $XDG_DATA_HOME/zolhost/device)\n"
         "  --control      read device-control commands as JSON lines on standard input\n"
         "  --test         install DeviceControl for test bundles\n"
         "  --timeout      end the run after SECONDS with status 124\n"
         "  --launch-notification\n"
         "                 start the application as a tap on the remote notification whose\n"
         "                 payload (a JSON dictionary) FILE.json holds\n"
         "\n"
         "  control        sends one device-control command (or, with -, each line of standard\n"
         "                 input) to the host running on the device and prints each answer line;\n"
         "                 status 0 when every answer is ok, 1 otherwise, 2 when no host runs there\n"
         "  snapshot       asks the host running on the device for a PNG of its screen, written\n"
         "                 to OUT.png; statuses as control\n"
         "  --app          the application's bundle identifier; needed when several run there\n";
}

// The arguments start at the verb. Help accepts nothing after it, so a stray word is reported
// instead of ignored.
Expected<HostCommand> parseCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return usageError("missing command");
  std::string_view command = arguments[0];
  if (command == "help" || command == "--help" || command == "-h") {
    if (arguments.size() > 1) return usageError("help takes no arguments");
    return HostCommand{HelpRequest{}};
  }
  if (command == "control") return parseRemote(arguments.subspan(1), RemoteVerb::Control);
  if (command == "snapshot") return parseRemote(arguments.subspan(1), RemoteVerb::Snapshot);
  if (command != "run") return usageError("unknown command \"" + std::string(command) + "\"");

  RunOptions options;
  bool haveAppDirectory = false;
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    std::string_view argument = arguments[index];
    // Moves the loop's own index forward, so the value is not seen again as an argument. A leading
    // dash is no obstacle: "--timeout -5" takes "-5" as the value, and parseSeconds then refuses
    // it.
    auto takeValue = [&](std::string_view option) -> Expected<std::string_view> {
      if (index + 1 >= arguments.size()) return usageError(std::string(option) + " needs a value");
      return arguments[++index];
    };
    // The optional target doubles as the mark that the option was seen, so a repeat is reported
    // before its value is read. An empty path is refused.
    auto takePath = [&](std::string_view option, std::optional<std::filesystem::path>& target) -> Expected<void> {
      if (target) return usageError(std::string(option) + " given twice");
      auto value = takeValue(option);
      ZOL_TRY(value);
      if (value->empty()) return usageError(std::string(option) + " needs a non-empty path");
      target = std::filesystem::path(*value);
      return {};
    };
    if (argument == "--container") {
      ZOL_TRY(takePath(argument, options.container));
    } else if (argument == "--device") {
      ZOL_TRY(takePath(argument, options.deviceProfile));
    } else if (argument == "--device-data") {
      ZOL_TRY(takePath(argument, options.deviceData));
    } else if (argument == "--launch-notification") {
      ZOL_TRY(takePath(argument, options.launchNotification));
    } else if (argument == "--control") {
      // Flags without a value may be repeated, as setting them again changes nothing.
      options.control = true;
    } else if (argument == "--test") {
      options.test = true;
    } else if (argument == "--timeout") {
      if (options.timeoutSeconds) return usageError("--timeout given twice");
      auto value = takeValue(argument);
      ZOL_TRY(value);
      auto seconds = parseSeconds(*value);
      ZOL_TRY(seconds);
      options.timeoutSeconds = *seconds;
    } else if (argument.starts_with("-")) {
      // This also catches a lone "-", which has no meaning for run.
      return usageError("unknown option \"" + std::string(argument) + "\"");
    } else if (haveAppDirectory) {
      return usageError("unexpected argument \"" + std::string(argument) + "\"");
    } else {
      options.appDirectory = std::filesystem::path(argument);
      haveAppDirectory = true;
    }
  }
  // The flag records that an argument was given, even an empty one. So run "" fails here, while
  // run "" app already fails at the second word.
  if (!haveAppDirectory || options.appDirectory.empty()) return usageError("run needs APP_DIR");
  return HostCommand{std::move(options)};
}

}  // namespace zol
