// The device credential file: "uid=<number>" and "secret=<text>", one per line.
#include "server/device_credential.h"

#include <charconv>
#include <exception>
#include <system_error>

#include "engine/base/file_util.h"

namespace croptangle::server {

// Keeps a device's uid and secret in a small text file and accepts them back only when both are
// well formed. The secret test allows 32 to 256 printable ASCII characters without spaces, so a
// secret that passes holds no line break and fits on its line. Loading runs that test after
// reading all lines, while saving writes the same two lines that loading looks for.
bool IsDeviceSecret(std::string_view secret) {
  if (secret.size() < 32 || secret.size() > 256) return false;
  for (char c : secret) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

// A missing file gives none and leaves *error untouched; a file that is there but unusable gives
// none with a message, which lets a caller tell the two apart.
std::optional<DeviceCredential> LoadDeviceCredential(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  std::string text;
  auto fail = [&](const std::string& why) -> std::optional<DeviceCredential> {
    if (error) *error = file.string() + ": " + why;
    return std::nullopt;
  };
  if (!std::filesystem::is_regular_file(file, ec)) return fail("not a regular file");
  try {
    if (auto s = engine::ReadWholeFile(file, text); !s.ok()) return fail(s.error());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  DeviceCredential credential;
  bool haveUid = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    // The last line counts even without a closing newline. Lines with other prefixes are skipped,
    // and a repeated key overrides the earlier one.
    std::string_view line(text.data() + pos, (end == std::string::npos ? text.size() : end) - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (line.rfind("uid=", 0) == 0) {
      auto digits = line.substr(4);
      auto [ptr, code] = std::from_chars(digits.data(), digits.data() + digits.size(), credential.uid);
      // The whole rest of the line must be the number: "12a" or a trailing carriage return leaves
      // haveUid false.
      haveUid = code == std::errc() && ptr == digits.data() + digits.size();
    } else if (line.rfind("secret=", 0) == 0) {
      credential.secret = std::string(line.substr(7));
    }
  }
  if (!haveUid || credential.uid <= 0 || !IsDeviceSecret(credential.secret)) {
    return fail("not a device credential");
  }
  return credential;
}

engine::Status SaveDeviceCredential(const std::filesystem::path& file, const DeviceCredential& credential) {
  std::string text = "uid=" + std::to_string(credential.uid) + "\nsecret=" + credential.secret + "\n";
  if (auto s = engine::WriteFileAtomically(file, text); !s.ok()) return s;
  std::error_code ec;
  // Replaces the mode with read and write for the owner alone; the returned status reflects the
  // write only.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  return engine::Status::Ok();
}

}  // namespace croptangle::server
