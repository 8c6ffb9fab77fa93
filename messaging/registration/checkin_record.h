#pragma once
// The device's check-in with the messaging service: the device ID and secret that
// authorise token and topic requests, and what else the service answered. Also the
// check-in request body and the parsing of its answer. Plain value; any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/expected.h"
#include "platform/value.h"

namespace zol::messaging {

struct CheckinRecord {
  std::string deviceId;  // decimal text
  std::string secret;    // decimal text
  std::string digest;
  std::string versionInfo;  // sent as header "info"
  std::string deviceDataVersion;
  Value settings = Value::object();  // name -> value
  std::int64_t lastCheckinMilliseconds = 0;  // since 1970

  bool hasCredentials() const { return !deviceId.empty() && !secret.empty(); }
  // "AidLogin DEVICE:SECRET"
  std::string authorization() const;

  // Everything but the device ID and secret, for the property-list file.
  Value detailsToPropertyList() const;
  // Takes the details from a property list written by detailsToPropertyList; fields
  // of the wrong type are left empty.
  void readDetails(const Value& plist);
};

// What the check-in tells the service about the device.
struct CheckinDevice {
  std::string model;          // hardware model, "iPhone15,2"
  std::string systemVersion;  // "17.5"
  std::string locale;         // registrationLocale()
  std::string timeZone;       // "Europe/Paris"
};

// The JSON body of a check-in that presents `stored` (an empty record the first time).
Value checkinRequestBody(const CheckinRecord& stored, const CheckinDevice& device);

// Reads the service's answer; "time_msec" later than `nowMilliseconds` counts as now.
// Fails with "Invalid device auth ID." (7) when the answer holds no usable device ID
// and secret.
Expected<CheckinRecord> parseCheckinResponse(const std::string& body, std::int64_t nowMilliseconds);

}  // namespace zol::messaging
