// Device identity: a stable generated device id kept in the data folder, the operating system, the model,
// the application version and the system language.
#pragma once

#include <string>

#include "engine/base/data_folder.h"
#include "engine/base/environment.h"
#include "engine/base/status.h"

namespace croptangle::engine {

struct DeviceInfo {
  std::string deviceId;        // a random UUID made on first run, kept in <data>/device_id
  std::string advertisingId;   // a second random UUID, kept in <data>/advertising_id (no ad network here)
  std::string osDescription;   // for example "Debian GNU/Linux 12 (bookworm); Linux 6.1.0 x86_64"
  std::string model;           // the machine's product name when the firmware tells it, else its CPU type
  std::string appVersion;      // the build's version
  std::string systemLanguage;  // the language part of the locale ("ko", "en", "ja"), empty for C/POSIX
};

// Reads (or makes and stores) the ids and gathers the rest. An id file that holds something else than an
// id is replaced by a new id. Fails only when a new id cannot be stored.
Status LoadDeviceInfo(const DataFolder& folder, const Environment& env, DeviceInfo& out);

// The first set of LC_ALL, LC_MESSAGES and LANG, as it stands ("ko_KR.UTF-8").
std::string SystemLocale(const Environment& env);
// Its language part in lower case: "ko_KR.UTF-8" -> "ko"; "C", "POSIX" and unset give "".
std::string SystemLanguage(const Environment& env);
// A random version 4 UUID in its usual text form.
std::string NewUuid();
bool IsUuid(std::string_view text);
std::string ApplicationVersion();

}  // namespace croptangle::engine
