// Device identity.
#include "engine/base/device_identity.h"

#include <sys/utsname.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <random>

#include "engine/base/file_util.h"
#include "engine/base/logging.h"

#ifndef CROPTANGLE_VERSION
// Gathers what identifies this installation: two stored ids, the system description, the model,
// the version and the language. LoadDeviceInfo drives the rest and fills its result only at the
// end. LoadOrMakeId reads each id from the data folder and writes a new one when none is usable,
// so the ids stay the same between runs as long as their files can be kept. The fallback here
// applies when the build defines no version.
#define CROPTANGLE_VERSION "0.0.0"
#endif

namespace croptangle::engine {
namespace {

std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// The id kept in `name`, or a new one written there. A file that exists but cannot be read (a folder in its
// place, no read permission) is never removed: the run goes on with a new id that is kept only when the file
// can be replaced, and the log says which.
Status LoadOrMakeId(const DataFolder& folder, const char* name, std::string& out) {
  const auto file = folder.File(name);
  std::string text;
  std::error_code ec;
  // Looks at the entry itself without following links, so a dangling link counts as existing
  // although it cannot be read.
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
  if (Status read = ReadWholeFile(file, text); read.ok()) {
    // Removes the line break that is written after the id.
    text = Trim(text);
    if (IsUuid(text)) {
      out = text;
      return Status::Ok();
    }
    LogWarn("{} does not hold an id; a new one replaces it", file.string());
  } else if (exists) {
    // Assigned before the write is tried, so this run has an id whether or not it can be stored.
    out = NewUuid();
    if (std::filesystem::is_directory(file, ec) || !WriteFileAtomically(file, out + "\n").ok()) {
      LogError("device identity: {}; this run uses a new identity that is not kept (move that away to keep one)",
               read.error());
    } else {
      LogError("device identity: {}; a new identity replaces it", read.error());
    }
    return Status::Ok();
  }
  std::string id = NewUuid();
  // Reached when the file is missing or holds no id. The result is assigned only after the write
  // succeeded, so a reported failure never comes with an id.
  if (Status s = WriteFileAtomically(file, id + "\n"); !s.ok()) return s;
  out = id;
  return Status::Ok();
}

std::string OsRelease() {
  std::string text;
  if (!ReadWholeFile("/etc/os-release", text).ok()) return {};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      // 12 is the length of "PRETTY_NAME="; a quoted value then loses its first and last
      // character.
      std::string v = line.substr(12);
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
      return v;
    }
    // The last line may lack a line break; without this stop the position would wrap round to the
    // start.
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return {};
}

}  // namespace

std::string NewUuid() {
  std::random_device rd;
  std::array<unsigned char, 16> b{};
  for (size_t i = 0; i < b.size(); i += 4) {
    const auto r = rd();
    // Each draw fills four bytes, lowest first, so four draws make the 16 bytes.
    for (size_t k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  // The upper half of this byte holds the version, 4: 0xab becomes 0x4b.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  // The top two bits hold the variant, binary 10: 0x12 becomes 0x92 and 0xff becomes 0xbf.
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, the 36
    // characters IsUuid expects.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0xf]);
  }
  return out;
}

// Checks the layout only: hex digits of either case pass, and the version is not looked at.
bool IsUuid(std::string_view t) {
  if (t.size() != 36) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (t[i] != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(t[i]))) {
      return false;
    }
  }
  return true;
}

std::string ApplicationVersion() {
  return CROPTANGLE_VERSION;
}

std::string SystemLocale(const Environment& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto v = env.NonEmpty(name)) return *v;
  }
  return {};
}

std::string SystemLanguage(const Environment& env) {
  std::string locale = SystemLocale(env);
  // Without this test the loop below would turn "C.UTF-8" into the language "c".
  if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return {};
  std::string lang;
  for (char c : locale) {
    // Stops at the first character that is not a letter, so "pt_BR.UTF-8" gives "pt".
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    lang.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return lang;
}

Status LoadDeviceInfo(const DataFolder& folder, const Environment& env, DeviceInfo& out) {
  // Filled separately so that a failed id leaves the caller's value as it was.
  DeviceInfo info;
  if (Status s = LoadOrMakeId(folder, "device_id", info.deviceId); !s.ok()) return s;
  if (Status s = LoadOrMakeId(folder, "advertising_id", info.advertisingId); !s.ok()) return s;
  // Zeroed, so the machine name used for the model below is an empty string if uname fails.
  utsname u{};
  std::string kernel;
  if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
  const std::string distro = OsRelease();
  info.osDescription = distro.empty() ? kernel : distro + "; " + kernel;
  std::string product;
  if (ReadWholeFile("/sys/devices/virtual/dmi/id/product_name", product).ok()) product = Trim(product);
  info.model = !product.empty() ? product : std::string(u.machine);
  info.appVersion = ApplicationVersion();
  info.systemLanguage = SystemLanguage(env);
  out = std::move(info);
  return Status::Ok();
}

}  // namespace croptangle::engine
