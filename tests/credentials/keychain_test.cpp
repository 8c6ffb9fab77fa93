// The device keychain on its real database: item semantics, isolation between
// applications, sealing at rest, prompts for protected items, passcode removal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/linux/security/keychain_sqlite.h"
#include "platform/linux/security/sqlite_database.h"
#include "tests/credentials/keychain_fixture.h"

namespace zol::testing_support {
namespace {

namespace stdfs = std::filesystem;

// Reads in binary mode, so sealed bytes and embedded zeros arrive unchanged.
std::string fileBytes(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every file of the keychain directory, database, journal and key alike.
std::string allKeychainBytes(const stdfs::path& deviceData) {
  std::string bytes;
  // Reading all the files matters because SQLite can hold recent writes in a journal beside the
  // main database file.
  for (const auto& entry : stdfs::directory_iterator(deviceData / "keychain")) bytes += fileBytes(entry.path());
  return bytes;
}

// Follows one item through its life: add, find, refuse a duplicate, delete. The query sets no
// account, so it matches by service alone.
TEST_F(KeychainTest, StoresFindsAndDeletesAGenericPassword) {
  ASSERT_EQ(keychain->add(password("mail", "ann", "s3cret")), sec::kSuccess);

  auto match = copy(*keychain, find("mail"));
  ASSERT_EQ(match.status, sec::kSuccess);
  ASSERT_EQ(match.items.size(), 1u);
  const KeychainItem& item = match.items[0];
  EXPECT_EQ(item.account, "ann");
  EXPECT_EQ(item.data, "s3cret");
  EXPECT_EQ(item.accessGroup, "com.zol.first");
  // The item named neither a group nor an accessibility, so these are the defaults: the
  // application's own group and AfterFirstUnlock.
  EXPECT_EQ(item.accessible, KeychainAccessible::AfterFirstUnlock);
  EXPECT_FALSE(item.accessControl);

  // The duplicate check ignores the data: the same service and account clash even with another
  // password, while another account under that service is a new item.
  EXPECT_EQ(keychain->add(password("mail", "ann", "other")), sec::kDuplicateItem);
  EXPECT_EQ(keychain->add(password("mail", "bob", "other")), sec::kSuccess);
  KeychainQuery query = find("mail");
  // One remove takes every match, here both ann and bob, which is why the same query finds nothing
  // the second time.
  EXPECT_EQ(keychain->remove(query), sec::kSuccess);
  EXPECT_EQ(keychain->remove(query), sec::kItemNotFound);
  EXPECT_EQ(copy(*keychain, query).status, sec::kItemNotFound);
}

// The three items share the name "svc" and the account "ann" and differ in class or in the
// synchronizable flag, so a query that ignored either would return too much.
TEST_F(KeychainTest, MatchesOnClassKeyAttributesAndSynchronizable) {
  KeychainItemAttributes local = password("svc", "ann", "local");
  KeychainItemAttributes synced = password("svc", "ann", "synced");
  synced.synchronizable = true;
  KeychainItemAttributes internet;
  internet.itemClass = KeychainItemClass::InternetPassword;
  internet.server = "svc";
  internet.account = "ann";
  internet.data = "web";
  // All three adds succeed, so class and synchronizable are part of what makes an item unique.
  for (const auto& item : {local, synced, internet}) ASSERT_EQ(keychain->add(item), sec::kSuccess);

  struct Case {
    KeychainItemClass itemClass;
    Synchronizable synchronizable;
    std::vector<std::string> expected;
  };
  // The synchronizable setting is a filter with three values: No finds local, Yes finds synced,
  // Any finds both. The expected lists are compared in order, so local must come before synced.
  // The last row expects an empty list because the web item is not synchronized.
  for (const Case& test : std::vector<Case>{
           {KeychainItemClass::GenericPassword, Synchronizable::No, {"local"}},
           {KeychainItemClass::GenericPassword, Synchronizable::Yes, {"synced"}},
           {KeychainItemClass::GenericPassword, Synchronizable::Any, {"local", "synced"}},
           {KeychainItemClass::InternetPassword, Synchronizable::No, {"web"}},
           {KeychainItemClass::InternetPassword, Synchronizable::Yes, {}},
       }) {
    KeychainQuery query;
    query.itemClass = test.itemClass;
    (test.itemClass == KeychainItemClass::GenericPassword ? query.service : query.server) = "svc";
    query.synchronizable = test.synchronizable;
    query.returnData = true;
    // The Any row needs more than one match, so the limit is lifted for each case.
    query.matchLimit = MatchLimit::All;
    std::vector<std::string> found;
    // Dereferencing data relies on returnData being set above. With no match the loop body does
    // not run and found stays empty.
    for (const auto& item : copy(*keychain, query).items) found.push_back(*item.data);
    EXPECT_EQ(found, test.expected) << static_cast<int>(test.itemClass) << "/" << static_cast<int>(test.synchronizable);
  }
}

TEST_F(KeychainTest, AnApplicationSeesOnlyTheGroupsItIsEntitledTo) {
  auto second = keychainFor({"com.zol.second", "group.shared"});
  ASSERT_EQ(keychain->add(password("mail", "ann", "first's")), sec::kSuccess);
  // Same service and account as the line before, yet no duplicate: the access group is part of an
  // item's identity.
  ASSERT_EQ(second->add(password("mail", "ann", "second's")), sec::kSuccess);
  KeychainItemAttributes shared = password("shared", "ann", "both");
  shared.accessGroup = "group.shared";
  ASSERT_EQ(second->add(shared), sec::kSuccess);

  // at(0) throws on an empty result, so a lost item fails the test instead of reading past the
  // end.
  EXPECT_EQ(copy(*keychain, find("mail")).items.at(0).data, "first's");
  EXPECT_EQ(copy(*second, find("mail")).items.at(0).data, "second's");
  // An item in a group that this application lacks looks absent when the query names no group.
  // Naming the group, as below, gives kMissingEntitlement instead.
  EXPECT_EQ(copy(*keychain, find("shared")).status, sec::kItemNotFound);
  EXPECT_EQ(copy(*second, find("shared")).items.at(0).accessGroup, "group.shared");

  // Naming a group the application is not entitled to fails for every call.
  KeychainQuery foreign = find("mail");
  foreign.accessGroup = "com.zol.second";
  EXPECT_EQ(copy(*keychain, foreign).status, sec::kMissingEntitlement);
  EXPECT_EQ(keychain->remove(foreign), sec::kMissingEntitlement);
  KeychainItemAttributes intruder = password("mail", "eve", "x");
  intruder.accessGroup = "com.zol.second";
  EXPECT_EQ(keychain->add(intruder), sec::kMissingEntitlement);
  // Still one item, so the refused add wrote nothing and the refused remove deleted nothing.
  EXPECT_EQ(copy(*second, find("mail")).items.size(), 1u);

  // Deleting everything of one application leaves the other's items.
  KeychainQuery everything;
  // With no service or account set, the query matches on class and entitlement. Any widens it to
  // synchronized items too.
  everything.synchronizable = Synchronizable::Any;
  EXPECT_EQ(keychain->remove(everything), sec::kSuccess);
  EXPECT_EQ(copy(*second, find("mail")).status, sec::kSuccess);
}

TEST_F(KeychainTest, SecretsAreSealedAtRestUnderAnOwnerOnlyDeviceKey) {
  const std::string secret = "correct horse battery staple";
  ASSERT_EQ(keychain->add(password("mail", "ann", secret)), sec::kSuccess);
  // A permanent key is stored, so private key material also lies in the files searched below.
  KeyGenerationRequest request;
  request.permanent = true;
  request.applicationTag = "tag";
  auto key = keychain->createRandomKey(request);
  ASSERT_TRUE(key) << key.error().describe();

  std::string bytes = allKeychainBytes(deviceData());
  EXPECT_EQ(bytes.find(secret), std::string::npos);
  // Looking for the opening words also catches a secret that is split or cut short on disk.
  EXPECT_EQ(bytes.find("correct horse"), std::string::npos);
  // A PKCS#1 RSAPrivateKey opens with its version 0 followed by the 2048-bit modulus;
  // the public key (stored in the clear) has no version.
  EXPECT_EQ(bytes.find(std::string("\x02\x01\x00\x02\x82\x01\x01\x00", 8)), std::string::npos);
  // The bytes are a DER INTEGER tag, a two-byte length of 0x0101 = 257, and the zero that keeps a
  // 256-byte modulus positive. The explicit length 5 is needed because the string holds a zero
  // byte. Finding it also proves that the search above can see key structures in these files.
  EXPECT_NE(bytes.find(std::string("\x02\x82\x01\x01\x00", 5)), std::string::npos) << "the public key is there";

  struct stat status {};
  ASSERT_EQ(::stat((deviceData() / "keychain").c_str(), &status), 0);
  // The mask drops the file type bits, leaving only the permissions.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((deviceData() / "keychain" / "device.key").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_size, 32);

  // Another process of the device opens the same items with the same key.
  auto again = keychainFor({"com.zol.first"});
  // A new Keychain must read the existing device key. If it made another, the stored secret could
  // no longer be opened.
  EXPECT_EQ(copy(*again, find("mail")).items.at(0).data, secret);
}

// Edits rows behind the keychain's back through a second connection to the same database. Both
// kinds of tampering must end in kDecode, never in data.
TEST_F(KeychainTest, AlteredOrMovedSealedDataIsRefusedNotReturned) {
  auto second = keychainFor({"com.zol.second"});
  ASSERT_EQ(keychain->add(password("mail", "ann", "first's")), sec::kSuccess);
  ASSERT_EQ(second->add(password("mail", "bob", "second's")), sec::kSuccess);

  auto database = SqliteDatabase::open(KeychainSqlite::databasePath(deviceData()));
  ASSERT_TRUE(database);
  // Copy the first application's sealed secret into the second's row.
  ASSERT_TRUE((*database)->execute("UPDATE items SET secret = (SELECT secret FROM items WHERE account = 'ann') "
                                   "WHERE account = 'bob'"));
  // The copied bytes are a valid sealed secret, but for another row. Refusing them shows that a
  // seal is tied to its item and not just to the device key.
  EXPECT_EQ(copy(*second, find("mail")).status, sec::kDecode);
  // Four arbitrary bytes cover the other case, a value that was never a sealed secret.
  ASSERT_TRUE((*database)->execute("UPDATE items SET secret = x'00112233' WHERE account = 'ann'"));
  EXPECT_EQ(copy(*keychain, find("mail")).status, sec::kDecode);
}

TEST_F(KeychainTest, ProtectedDataWaitsForThePromptAndMapsEachAnswer) {
  KeychainItemAttributes item = password("vault", "ann", "guarded");
  // The accessibility goes in through the access control here, not through the item's own
  // accessible field.
  item.accessControl = makeAccessControl(KeychainAccessible::WhenUnlocked, access_control::kBiometryAny).value();
  ASSERT_EQ(keychain->add(item), sec::kSuccess);

  struct Case {
    PromptAnswer answer;
    OSStatus status;
  };
  // Several answers share a status: Cancel and Fallback both give kUserCanceled, Fail and Lockout
  // both give kAuthFailed. Only Success releases the data.
  for (const Case& test : std::vector<Case>{{PromptAnswer::Success, sec::kSuccess},
                                            {PromptAnswer::Cancel, sec::kUserCanceled},
                                            {PromptAnswer::Fail, sec::kAuthFailed},
                                            {PromptAnswer::Fallback, sec::kUserCanceled},
                                            {PromptAnswer::Lockout, sec::kAuthFailed}}) {
    KeychainQuery query = find("vault");
    query.operationPrompt = "Unlock the vault";
    // The copy has started but not completed, so the result must still be empty until the prompt
    // is answered.
    auto result = startCopy(*keychain, query);
    EXPECT_FALSE(result->has_value());
    auto prompt = authentication->showingPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->source, PromptSource::Keychain);
    EXPECT_EQ(prompt->reason, "Unlock the vault");
    EXPECT_EQ(prompt->fallbackTitle, "");
    ASSERT_TRUE(authentication->answerPrompt(test.answer));
    // The completion runs inside answerPrompt, so the result can be read right after it without
    // waiting.
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->status, test.status);
    if (test.status == sec::kSuccess) {
      EXPECT_EQ((*result)->items.at(0).data, "guarded");
    }
  }
  // Each prompt was used up by its one answer, so nothing is left to answer.
  EXPECT_FALSE(authentication->answerPrompt(PromptAnswer::Success));

  // Without a prompt: attributes are readable, data is not.
  KeychainQuery attributesOnly = find("vault");
  attributesOnly.returnData = false;
  EXPECT_EQ(copy(*keychain, attributesOnly).status, sec::kSuccess);
  // Where a prompt is not possible, the call fails at once with kInteractionNotAllowed. Update
  // behaves the same way, and neither leaves a prompt behind, as the check below shows.
  EXPECT_EQ(keychain->copyMatchingWithoutPrompt(find("vault")).status, sec::kInteractionNotAllowed);
  EXPECT_EQ(keychain->update(find("vault"), {std::nullopt, std::nullopt, "new"}), sec::kInteractionNotAllowed);
  EXPECT_FALSE(authentication->showingPrompt());

  // Biometry alone cannot open it once no biometry is enrolled: no prompt, a failure.
  authentication->setBiometry(BiometryType::FaceID, false);
  EXPECT_EQ(copy(*keychain, find("vault")).status, sec::kAuthFailed);
}

// Puts the passcode requirement on items in two ways, through the accessible field and through an
// access control, and adds a key and a second application's item.
TEST_F(KeychainTest, RemovingThePasscodeDeletesOnlyItemsThatNeedIt) {
  KeychainItemAttributes bound = password("bound", "ann", "x");
  bound.accessible = KeychainAccessible::WhenPasscodeSetThisDeviceOnly;
  KeychainItemAttributes controlled = password("controlled", "ann", "x");
  controlled.accessControl =
      makeAccessControl(KeychainAccessible::WhenPasscodeSetThisDeviceOnly, access_control::kUserPresence).value();
  KeychainItemAttributes plain = password("plain", "ann", "x");
  // Also bound to this device but not to a passcode, so it must survive.
  plain.accessible = KeychainAccessible::WhenUnlockedThisDeviceOnly;
  auto second = keychainFor({"com.zol.second"});
  for (const auto& item : {bound, controlled, plain}) ASSERT_EQ(keychain->add(item), sec::kSuccess);
  ASSERT_EQ(second->add(bound), sec::kSuccess);
  KeyGenerationRequest request;
  request.permanent = true;
  request.applicationTag = "signing";
  request.accessControl = controlled.accessControl;
  ASSERT_TRUE(keychain->createRandomKey(request));

  // The passcode state changes first and the keychain is told afterwards. Only this keychain is
  // told, yet the second application's item goes too, because the deletion covers the whole
  // device.
  authentication->setPasscodeSet(false);
  keychain->deviceDidRemovePasscode();

  EXPECT_EQ(copy(*keychain, find("bound")).status, sec::kItemNotFound);
  EXPECT_EQ(copy(*second, find("bound")).status, sec::kItemNotFound);
  EXPECT_EQ(copy(*keychain, find("controlled")).status, sec::kItemNotFound);
  EXPECT_EQ(copy(*keychain, find("plain")).status, sec::kSuccess);
  KeychainQuery key;
  key.itemClass = KeychainItemClass::Key;
  key.applicationTag = "signing";
  EXPECT_EQ(copy(*keychain, key).status, sec::kItemNotFound);

  // Such items cannot be made again without a passcode.
  EXPECT_EQ(keychain->add(bound), sec::kNotAvailable);
  // The refusal follows the current passcode state: this same request succeeded before the
  // removal.
  auto refused = keychain->createRandomKey(request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, sec::kNotAvailable);
}

// No one calls deviceDidRemovePasscode here. A keychain opened with no passcode set has to delete
// the bound items itself.
TEST_F(KeychainTest, APasscodeRemovedBetweenRunsTakesItsItemsAtTheNextOpen) {
  KeychainItemAttributes bound = password("bound", "ann", "x");
  bound.accessible = KeychainAccessible::WhenPasscodeSetThisDeviceOnly;
  ASSERT_EQ(keychain->add(bound), sec::kSuccess);
  ASSERT_EQ(keychain->add(password("plain", "ann", "x")), sec::kSuccess);

  DeviceProfile withoutPasscode;
  withoutPasscode.passcodeSet = false;
  // It gets its own LocalAuthentication, since the fixture's one still reports a passcode.
  auto nextRun = Keychain::create({deviceData(), {"com.zol.first"}, std::make_shared<LocalAuthentication>(withoutPasscode)});
  EXPECT_EQ(copy(*nextRun, find("bound")).status, sec::kItemNotFound);
  EXPECT_EQ(copy(*nextRun, find("plain")).status, sec::kSuccess);
}

TEST_F(KeychainTest, UpdatesChangeDataAndAccountInPlace) {
  ASSERT_EQ(keychain->add(password("mail", "ann", "old")), sec::kSuccess);
  ASSERT_EQ(keychain->add(password("mail", "bob", "bob's")), sec::kSuccess);
  KeychainQuery ann = find("mail");
  ann.account = "ann";
  // The update lists the account first and the data last; an empty field leaves the stored value
  // alone. The lookup after it still finds ann, now with the new data.
  EXPECT_EQ(keychain->update(ann, {std::nullopt, std::nullopt, "new"}), sec::kSuccess);
  EXPECT_EQ(copy(*keychain, ann).items.at(0).data, "new");
  // Renaming ann to bob would create two items with one identity, so it is refused. The next copy
  // shows that ann's item is unchanged.
  EXPECT_EQ(keychain->update(ann, {"bob", std::nullopt, std::nullopt}), sec::kDuplicateItem);
  EXPECT_EQ(copy(*keychain, ann).items.at(0).data, "new");
  KeychainQuery nobody = find("mail");
  nobody.account = "nobody";
  EXPECT_EQ(keychain->update(nobody, {std::nullopt, std::nullopt, "x"}), sec::kItemNotFound);
}

TEST_F(KeychainTest, AnUnopenableKeychainAnswersNotAvailable) {
  // A file where the keychain directory should be.
  stdfs::create_directories(deviceData());
  // This needs the name to be free. The fixture has already created a Keychain on this device, so
  // the test relies on creation alone making no directory there.
  std::ofstream(deviceData() / "keychain") << "not a directory";
  // Creation still returns an object; the failure shows up as a status from each later call.
  auto broken = keychainFor({"com.zol.first"});
  EXPECT_EQ(broken->add(password("mail", "ann", "x")), sec::kNotAvailable);
  EXPECT_EQ(copy(*broken, find("mail")).status, sec::kNotAvailable);
  EXPECT_EQ(broken->remove(find("mail")), sec::kNotAvailable);
}

}  // namespace
}  // namespace zol::testing_support
