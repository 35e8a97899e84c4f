// The play record's file format (docs/play-record.md): JSON with a format name and a version.
#pragma once

#include <filesystem>
#include <string>

#include "design_data/result.h"
#include "puzzle/play_record.h"

namespace croptangle::design_data {

inline constexpr const char* kPlayRecordFormat = "croptangle play record";

std::string PlayRecordToJson(const puzzle::PlayRecord& record);
// Refuses texts that are not play records, records of another version, and bad members, saying which.
Result<puzzle::PlayRecord> PlayRecordFromJson(const std::string& text);

// Written through a temporary file beside it, so a reader never sees half a record.
Result<bool> WritePlayRecordFile(const puzzle::PlayRecord& record, const std::filesystem::path& path);
Result<puzzle::PlayRecord> ReadPlayRecordFile(const std::filesystem::path& path);

}  // namespace croptangle::design_data
