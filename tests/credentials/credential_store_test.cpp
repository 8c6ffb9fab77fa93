// NativeModules.CredentialStore on the device keychain's real database: its results,
// options and rejections, prompts answered through device control, the order of one
// instance's calls, and the store that no longer loses the old credential.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/keychain.h"
#include "platform/local_authentication.h"
#include "platform/shared_web_credentials.h"
#include "tests/credentials/module_client.h"

namespace zol::testing_support {
namespace {

// Expected wherever a call names no service, so it has to match the bundle identifier of the test
// environment.
constexpr const char* kBundle = "com.zol.mobile.test";

// Hands its argument back. It gives a nested brace list the type Value before it lands inside a
// ValueList, and without an argument it stands for an empty object, which the tests keep distinct
// from passing null.
Value options(Value entries = Value::object()) { return entries; }

class CredentialStoreTest : public ::testing::Test {
 protected:
  Settlement call(const std::string& name, ValueList arguments = {}) { return store.call(name, std::move(arguments)); }
  // Options come first here, in the order storeServiceCredential takes them; storeServerCredential
  // takes them last.
  Settlement storeService(Value opts, const char* user = "ann", const char* pass = "pw1") {
    return call("storeServiceCredential", {std::move(opts), user, pass});
  }
  // Looks past the module into the keychain, so tests can check attributes that the module's
  // replies leave out. Asking for Any finds synced and local items alike, and the query without a
  // prompt lets guarded items be inspected with nobody answering. If nothing matches, the status
  // check fails and a default item comes back.
  KeychainItem storedItem(const std::string& service) {
    KeychainQuery query;
    query.service = service;
    query.synchronizable = Synchronizable::Any;
    query.returnAttributes = true;
    KeychainMatch match = keychain().copyMatchingWithoutPrompt(query);
    EXPECT_EQ(match.status, sec::kSuccess) << service;
    return match.items.empty() ? KeychainItem{} : match.items.front();
  }
  Keychain& keychain() { return *environment.environment().keychain; }
  LocalAuthentication& authentication() { return *environment.environment().localAuthentication; }

  // Must stay first: the module client and the device control below are both constructed from it.
  TestEnvironment environment;
  ModuleClient store{environment, "CredentialStore"};
  DeviceHands hands{environment};
};

TEST_F(CredentialStoreTest, OffersThirteenPromiseOperationsOnItsOwnQueue) {
  std::vector<std::string> names;
  for (const Operation& operation : store.module().operations()) {
    names.push_back(operation.name);
    // Pending means the reply comes through a promise, which lets a call stay open while a prompt
    // is showing.
    EXPECT_EQ(operation.result, ResultKind::Pending) << operation.name;
  }
  // ElementsAre compares order as well as content, so reordering the operations fails here too.
  EXPECT_THAT(names, ::testing::ElementsAre("storeServiceCredential", "readServiceCredential", "hasServiceCredential",
                                            "removeServiceCredential", "storeServerCredential", "readServerCredential",
                                            "hasServerCredential", "removeServerCredential", "listServices",
                                            "canAuthenticate", "supportedBiometry", "pickSharedWebCredential",
                                            "saveSharedWebCredential"));
  EXPECT_EQ(store.module().moduleName(), "CredentialStore");
  EXPECT_EQ(store.module().queue(), ModuleQueue::OwnSerial);
}

TEST_F(CredentialStoreTest, ServiceCredentialsStoreReplaceReadTestAndRemove) {
  // A missing credential reads as false, so callers have to check for that before using the reply
  // as an object.
  EXPECT_EQ(call("readServiceCredential", {nullptr}).value, false);
  // Removal gives true even when there was nothing to remove.
  EXPECT_EQ(call("removeServiceCredential", {options()}).value, true);

  Settlement stored = storeService(options({{"service", "mail"}}), "ann", "first");
  ASSERT_TRUE(stored.resolved) << stored.message;
  EXPECT_EQ(stored.value, (Value{{"service", "mail"}, {"storage", "keychain"}}));
  // The user name differs, yet this replaces the first credential: an item belongs to its service,
  // not to the pair of service and user. The check mark makes the password non-ASCII, to show that
  // its bytes survive the round trip.
  ASSERT_TRUE(storeService(options({{"service", "mail"}}), "bob", "second \xe2\x9c\x93").resolved);

  EXPECT_EQ(call("readServiceCredential", {options({{"service", "mail"}})}).value,
            (Value{{"storage", "keychain"}, {"service", "mail"}, {"username", "bob"}, {"password", "second \xe2\x9c\x93"}}));
  EXPECT_EQ(call("hasServiceCredential", {options({{"service", "mail"}})}).value, true);
  EXPECT_EQ(call("hasServiceCredential", {options({{"service", "other"}})}).value, false);

  // Without a service the bundle identifier is the service.
  ASSERT_TRUE(storeService(options()).resolved);
  // Stored with an empty object and read with null: both mean no options.
  EXPECT_EQ(call("readServiceCredential", {nullptr}).value["service"], kBundle);
  // The array comparison is ordered, and mail appears once although it was stored twice.
  EXPECT_EQ(call("listServices").value, (Value::array({"mail", kBundle})));

  EXPECT_EQ(call("removeServiceCredential", {options({{"service", "mail"}})}).value, true);
  EXPECT_EQ(call("readServiceCredential", {options({{"service", "mail"}})}).value, false);
  EXPECT_EQ(call("listServices").value, (Value::array({kBundle})));
}

TEST_F(CredentialStoreTest, ServerCredentialsKeepTheServerApartFromTheService) {
  Settlement stored = call("storeServerCredential", {"example.com", "ann", "pw", options()});
  // The reply names the service, not the server, and falls back to the bundle identifier as
  // service credentials do.
  EXPECT_EQ(stored.value, (Value{{"service", kBundle}, {"storage", "keychain"}}));
  stored = call("storeServerCredential", {"example.com", "ann", "pw", options({{"service", "svc"}})});
  EXPECT_EQ(stored.value["service"], "svc");
  // Found by server alone, although the last store named the service svc; the reply carries server
  // in place of service.
  EXPECT_EQ(call("readServerCredential", {"example.com", nullptr}).value,
            (Value{{"server", "example.com"}, {"username", "ann"}, {"password", "pw"}, {"storage", "keychain"}}));
  // The has and remove calls take the server inside the options, whereas the read takes it as its
  // first argument.
  EXPECT_EQ(call("hasServerCredential", {options({{"server", "example.com"}})}).value, true);
  EXPECT_EQ(call("listServices").value, Value::array()) << "server credentials are no services";

  // Without "server" the has/remove calls work on the empty server.
  EXPECT_EQ(call("hasServerCredential", {options()}).value, false);
  ASSERT_TRUE(call("storeServerCredential", {"", "ann", "pw", options()}).resolved);
  EXPECT_EQ(call("hasServerCredential", {options()}).value, true);
  EXPECT_EQ(call("removeServerCredential", {options()}).value, true);
  EXPECT_EQ(call("hasServerCredential", {options()}).value, false);
  // The empty server is a value of its own and no wildcard: removing it left example.com in place.
  EXPECT_EQ(call("hasServerCredential", {options({{"server", "example.com"}})}).value, true);
}

TEST_F(CredentialStoreTest, CloudSyncIsThePresenceOfTheKeyAndSeparatesItems) {
  // False and null are in the list because they count as much as true: the mere presence of the
  // key makes the item synced.
  for (Value sync : {Value(true), Value(false), Value(nullptr)}) {
    ASSERT_TRUE(storeService(options({{"service", "s"}, {"cloudSync", sync}}), "synced").resolved);
    EXPECT_TRUE(storedItem("s").synchronizable) << sync;
    EXPECT_EQ(call("hasServiceCredential", {options({{"service", "s"}})}).value, false) << sync;
    // Reports true but leaves the synced item alone, as the next check proves. A caller must pass
    // the key again to remove what was stored with it.
    EXPECT_EQ(call("removeServiceCredential", {options({{"service", "s"}})}).value, true);
    EXPECT_EQ(call("hasServiceCredential", {options({{"service", "s"}, {"cloudSync", sync}})}).value, true);
    // Clears the synced item so that the next round does not find this one's.
    ASSERT_TRUE(call("removeServiceCredential", {options({{"service", "s"}, {"cloudSync", sync}})}).resolved);
  }
  // A local and a synced item can share a service; the second store must not replace the first,
  // and a read without the key returns the local one.
  ASSERT_TRUE(storeService(options({{"service", "s"}}), "local").resolved);
  ASSERT_TRUE(storeService(options({{"service", "s"}, {"cloudSync", false}}), "synced").resolved);
  EXPECT_EQ(call("readServiceCredential", {options({{"service", "s"}})}).value["username"], "local");
}

TEST_F(CredentialStoreTest, AccessibleAndAccessControlValuesMapToTheirProtection) {
  struct Case {
    // Null here means the option is left out of the call, not passed as null.
    Value accessible;
    Value accessControl;
    KeychainAccessible expectedAccessible;
    std::optional<std::uint32_t> expectedFlags;
  };
  // Unknown names and values that are not strings do not reject: 7 and NotAConstant fall back to
  // AfterFirstUnlock, while 2 and NotAFlag leave the item without access control. Flags add up, so
  // 16402 is 16384 + 16 + 2 and 16408 is 16384 + 16 + 8. The value 2147483648 is 2 to the power of
  // 31, beyond a signed 32-bit integer, hence the unsigned field.
  for (const Case& test : std::vector<Case>{
           {"AccessibleWhenUnlocked", nullptr, KeychainAccessible::WhenUnlocked, std::nullopt},
           {"AccessibleAlways", nullptr, KeychainAccessible::Always, std::nullopt},
           {"AccessibleWhenPasscodeSetThisDeviceOnly", nullptr, KeychainAccessible::WhenPasscodeSetThisDeviceOnly,
            std::nullopt},
           {"AccessibleAfterFirstUnlockThisDeviceOnly", nullptr, KeychainAccessible::AfterFirstUnlockThisDeviceOnly,
            std::nullopt},
           {"NotAConstant", nullptr, KeychainAccessible::AfterFirstUnlock, std::nullopt},
           {7, nullptr, KeychainAccessible::AfterFirstUnlock, std::nullopt},
           {nullptr, "NotAFlag", KeychainAccessible::AfterFirstUnlock, std::nullopt},
           {nullptr, 2, KeychainAccessible::AfterFirstUnlock, std::nullopt},
           {nullptr, "BiometryAnyOrDevicePasscode", KeychainAccessible::AfterFirstUnlock, 16402},
           {"AccessibleWhenUnlocked", "BiometryCurrentSetOrDevicePasscode", KeychainAccessible::WhenUnlocked, 16408},
           {nullptr, "ApplicationPassword", KeychainAccessible::AfterFirstUnlock, 2147483648u},
           {nullptr, "UserPresence", KeychainAccessible::AfterFirstUnlock, 1},
       }) {
    // The rows share one service, so each store also has to replace the protection left by the row
    // before.
    Value opts{{"service", "p"}};
    if (!test.accessible.is_null()) opts["accessible"] = test.accessible;
    if (!test.accessControl.is_null()) opts["accessControl"] = test.accessControl;
    ASSERT_TRUE(storeService(opts).resolved) << opts;
    KeychainItem item = storedItem("p");
    EXPECT_EQ(item.accessible, test.expectedAccessible) << opts;
    // An item without access control compares as nullopt, which is stricter than comparing flags
    // with zero: such a row fails if an empty access control object is attached.
    EXPECT_EQ(item.accessControl ? std::optional(item.accessControl->flags) : std::nullopt, test.expectedFlags) << opts;
  }
}

TEST_F(CredentialStoreTest, AProtectedReadWaitsForThePersonAndACancelRejects) {
  // The title inside authenticationPrompt shows up as the prompt's reason in the device's
  // description.
  Value guarded{{"service", "vault"}, {"accessControl", "BiometryCurrentSet"}, {"authenticationPrompt", {{"title", "Open the vault"}}}};
  ASSERT_TRUE(storeService(guarded, "ann", "secret").resolved);
  EXPECT_EQ(call("hasServiceCredential", {guarded}).value, true);
  EXPECT_FALSE(authentication().showingPrompt()) << "testing for a credential shows no prompt";

  PendingSettlement read = store.start("readServiceCredential", {guarded});
  EXPECT_FALSE(read->has_value());
  auto description = hands.send(Value{{"cmd", "describe"}});
  ASSERT_TRUE(description);
  EXPECT_EQ((*description)["authenticationPrompt"],
            (Value{{"source", "keychain"}, {"reason", "Open the vault"}, {"fallbackTitle", ""}}));
  // The device's description must not give away the password of the credential being read.
  EXPECT_EQ(description->dump().find("secret"), std::string::npos);
  hands.answer("success");
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->value["password"], "secret");

  // Prompts again for the same item: the success just before does not carry over to later reads.
  read = store.start("readServiceCredential", {guarded});
  hands.answer("cancel");
  ASSERT_TRUE(read->has_value());
  EXPECT_FALSE((*read)->resolved);
  // The code is the keychain status written as a decimal string, so callers compare text, not
  // numbers.
  EXPECT_EQ((*read)->code, "-128");
  EXPECT_EQ((*read)->message, "User canceled the operation.");

  read = store.start("readServiceCredential", {guarded});
  hands.answer("fail");
  // A failed match has its own code, which lets callers tell it from a cancel.
  EXPECT_EQ((*read)->code, "-25293");
  EXPECT_EQ((*read)->message, "The user name or passphrase you entered is not correct.");

  // The last prompt has been answered by now, so the command has nothing to act on and returns an
  // error instead of being ignored.
  auto unanswered = hands.send(Value{{"cmd", "authenticate"}, {"result", "success"}});
  ASSERT_FALSE(unanswered);
  EXPECT_THAT(unanswered.error().message, ::testing::HasSubstr("no authentication prompt is showing"));
  EXPECT_FALSE(hands.send(Value{{"cmd", "authenticate"}, {"result", "maybe"}}));
}

TEST_F(CredentialStoreTest, EachInstanceKeepsItsOrderWhileAPromptHoldsItBack) {
  // Shares the environment, and so the keychain, with the fixture's client, but has a serial queue
  // of its own.
  ModuleClient other(environment, "CredentialStore");
  Value guarded{{"service", "vault"}, {"accessControl", "UserPresence"}};
  ASSERT_TRUE(storeService(guarded, "ann", "secret").resolved);

  PendingSettlement read = store.begin("readServiceCredential", {guarded});
  // Carries no access control, so it needs no prompt and could finish at once if the waiting read
  // did not hold it back.
  PendingSettlement overwrite = store.begin("storeServiceCredential", {Value{{"service", "vault"}}, "bob", "plain"});
  PendingSettlement after = store.begin("readServiceCredential", {Value{{"service", "vault"}}});
  PendingSettlement elsewhere = other.begin("listServices");
  // The calls are issued first and the queue drained once, so what stays open is held back by the
  // prompt and not by undelivered work.
  environment.dispatch().drain();
  EXPECT_FALSE(read->has_value());
  EXPECT_FALSE(overwrite->has_value()) << "the blocked instance runs nothing after the read";
  EXPECT_FALSE(after->has_value());
  ASSERT_TRUE(elsewhere->has_value()) << "another instance is not held back";

  // One answer releases the three calls in turn. The last read needs no prompt of its own, because
  // the overwrite has replaced the guarded item with a plain one.
  hands.answer("success");
  ASSERT_TRUE(read->has_value() && overwrite->has_value() && after->has_value());
  EXPECT_EQ((*read)->value["password"], "secret") << "read before the overwrite, as issued";
  EXPECT_EQ((*after)->value["password"], "plain");
}

TEST_F(CredentialStoreTest, AStoreThatCannotProtectTheCredentialKeepsTheOldOne) {
  ASSERT_TRUE(storeService(Value{{"service", "mail"}}, "ann", "old").resolved);
  // The old credential does not depend on the passcode, so it outlives this and can show whether a
  // refused store harmed it.
  ASSERT_TRUE(hands.send(Value{{"cmd", "passcode"}, {"set", false}}));

  // The access control can't be set up without a passcode, so the store is refused with -5 before
  // the keychain write.
  Settlement refused = storeService(Value{{"service", "mail"}, {"accessControl", "BiometryAny"}}, "ann", "new");
  EXPECT_FALSE(refused.resolved);
  EXPECT_EQ(refused.code, "-5");
  EXPECT_EQ(refused.message, "Passcode not set.");
  EXPECT_EQ(call("readServiceCredential", {Value{{"service", "mail"}}}).value["password"], "old");

  // An accessibility that needs the passcode fails at the keychain instead.
  Settlement unavailable = storeService(Value{{"service", "mail"}, {"accessible", "AccessibleWhenPasscodeSetThisDeviceOnly"}});
  EXPECT_EQ(unavailable.code, "-25291");
  EXPECT_EQ(unavailable.message, "No keychain is available. You may need to restart your computer.");
  // Here the failure comes from the keychain itself, so replacing must not give up the old item
  // before the new one is accepted.
  EXPECT_EQ(call("readServiceCredential", {Value{{"service", "mail"}}}).value["password"], "old");
}

TEST_F(CredentialStoreTest, AStoreIntoAGroupNotEntitledKeepsTheOldOne) {
  ASSERT_TRUE(storeService(Value{{"service", "mail"}}, "ann", "old").resolved);
  // Another way for the write to fail, this time through an access group the application has no
  // entitlement for. The old credential is read back without a group.
  Settlement refused = storeService(Value{{"service", "mail"}, {"accessGroup", "someone.else"}}, "ann", "new");
  EXPECT_EQ(refused.code, "-34018");
  EXPECT_EQ(call("readServiceCredential", {Value{{"service", "mail"}}}).value["password"], "old");
}

TEST_F(CredentialStoreTest, RemovingThePasscodeTakesThisDeviceOnlyPasscodeCredentials) {
  ASSERT_TRUE(storeService(Value{{"service", "pin"}, {"accessible", "AccessibleWhenPasscodeSetThisDeviceOnly"}}).resolved);
  // The control item: also bound to this device, but not to the passcode, so it has to survive.
  ASSERT_TRUE(storeService(Value{{"service", "plain"}, {"accessible", "AccessibleWhenUnlockedThisDeviceOnly"}}).resolved);
  ASSERT_TRUE(hands.send(Value{{"cmd", "passcode"}, {"set", false}}));
  EXPECT_EQ(call("hasServiceCredential", {Value{{"service", "pin"}}}).value, false);
  EXPECT_EQ(call("hasServiceCredential", {Value{{"service", "plain"}}}).value, true);
  // A passcode command without set is refused instead of assuming a value.
  EXPECT_FALSE(hands.send(Value{{"cmd", "passcode"}}));
}

// Without options canAuthenticate asks about the owner, for whom a passcode is enough; with
// AuthenticationWithBiometrics it needs enrolled biometry. FaceID without enrolment therefore
// gives true and false. In the last row TouchID is enrolled, but without a passcode both become
// false and the supported type is null.
TEST_F(CredentialStoreTest, AuthenticationAbilitiesFollowTheDevice) {
  struct Case {
    Value biometry;
    bool passcode;
    Value supported;
    bool canOwner;
    bool canBiometrics;
  };
  for (const Case& test : std::vector<Case>{
           {{{"type", "FaceID"}, {"enrolled", true}}, true, "FaceID", true, true},
           {{{"type", "TouchID"}, {"enrolled", true}}, true, "TouchID", true, true},
           {{{"type", "FaceID"}, {"enrolled", false}}, true, nullptr, true, false},
           {{{"type", "none"}, {"enrolled", false}}, true, nullptr, true, false},
           {{{"type", "TouchID"}, {"enrolled", true}}, false, nullptr, false, false},
       }) {
    Value biometry = test.biometry;
    // The table rows hold only the state; the command name is added to a copy.
    biometry["cmd"] = "biometry";
    ASSERT_TRUE(hands.send(biometry));
    ASSERT_TRUE(hands.send(Value{{"cmd", "passcode"}, {"set", test.passcode}}));
    EXPECT_EQ(call("supportedBiometry").value, test.supported) << test.biometry;
    EXPECT_EQ(call("canAuthenticate", {nullptr}).value, test.canOwner) << test.biometry;
    EXPECT_EQ(call("canAuthenticate", {Value{{"authenticationType", "AuthenticationWithBiometrics"}}}).value,
              test.canBiometrics)
        << test.biometry;
  }
  EXPECT_FALSE(hands.send(Value{{"cmd", "biometry"}, {"type", "Iris"}}));
}

// Adds nothing to the fixture; it only gives the web credential test a suite name of its own.
class SharedWebCredentialTest : public CredentialStoreTest {};

TEST_F(SharedWebCredentialTest, SavesForEntitledDomainsAndPicksWhatThePersonChooses) {
  // Set before domainsFor reads the info dictionary below; set later, the domain would be missing
  // from the new object.
  environment.setInfoValue("com.apple.developer.associated-domains",
                           Value::array({"applinks:example.com", "webcredentials:example.com"}));
  // The entitlement is read when the device starts the application.
  environment.environment().sharedWebCredentials = std::make_shared<SharedWebCredentials>(
      environment.environment().keychain, SharedWebCredentials::domainsFor(environment.mainBundle().infoDictionary()));
  // Created after the swap, so that its module is set up in an environment that already has the
  // entitled domains.
  ModuleClient entitled(environment, "CredentialStore");

  EXPECT_EQ(entitled.call("pickSharedWebCredential").value, false) << "nothing saved, nothing to choose";
  // The domain is not among the associated ones, so saving is refused with the missing entitlement
  // status.
  Settlement foreign = entitled.call("saveSharedWebCredential", {"bank.example", "ann", "pw"});
  EXPECT_FALSE(foreign.resolved);
  EXPECT_EQ(foreign.code, "-34018");
  EXPECT_THAT(foreign.message, ::testing::HasSubstr("OSStatus error -34018"));

  EXPECT_EQ(entitled.call("saveSharedWebCredential", {"example.com", "ann", "one"}).value, true);
  EXPECT_EQ(entitled.call("saveSharedWebCredential", {"example.com", "bob", "two"}).value, true);
  // Saving again for the same server and user updates the entry: the chooser lists two
  // credentials, not three, and ann still comes first.
  EXPECT_EQ(entitled.call("saveSharedWebCredential", {"example.com", "ann", "three"}).value, true);

  PendingSettlement picked = entitled.start("pickSharedWebCredential");
  EXPECT_FALSE(picked->has_value());
  auto description = hands.send(Value{{"cmd", "describe"}});
  EXPECT_EQ((*description)["webCredentialChooser"],
            (Value{{"credentials", Value::array({Value{{"server", "example.com"}, {"username", "ann"}},
                                                 Value{{"server", "example.com"}, {"username", "bob"}}})}}));
  // With two entries the valid indexes are 0 and 1. The refused pick leaves the chooser open,
  // which is why the next one still works.
  EXPECT_FALSE(hands.send(Value{{"cmd", "pickWebCredential"}, {"index", 2}}));
  ASSERT_TRUE(hands.send(Value{{"cmd", "pickWebCredential"}, {"index", 0}}));
  ASSERT_TRUE(picked->has_value());
  // The password three shows that the later save won. It appears only in the reply; the chooser's
  // description lists server and user name.
  EXPECT_EQ((*picked)->value,
            (Value{{"server", "example.com"}, {"username", "ann"}, {"password", "three"}, {"storage", "keychain"}}));

  picked = entitled.start("pickSharedWebCredential");
  ASSERT_TRUE(hands.send(Value{{"cmd", "pickWebCredential"}, {"cancel", true}}));
  // Closing the chooser rejects with the same code as cancelling a keychain prompt.
  EXPECT_EQ((*picked)->code, "-128");
  EXPECT_THAT((*picked)->message, ::testing::HasSubstr("User canceled the operation"));
  // Index 0 was valid a moment ago; it is refused now because the cancel closed the chooser.
  EXPECT_FALSE(hands.send(Value{{"cmd", "pickWebCredential"}, {"index", 0}})) << "no chooser is showing";

  // The device's web credentials are not the application's items.
  EXPECT_EQ(entitled.call("hasServerCredential", {Value{{"server", "example.com"}}}).value, false);
}

}  // namespace
}  // namespace zol::testing_support
