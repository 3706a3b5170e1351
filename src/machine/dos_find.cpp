/*
 * Answers a file search from a list made at its start. FindFirst resolves the pattern, collects
 * the matching entries with their attributes, time and size, and hands out the first. When more
 * remain, the list is kept in searches_ under a number, and that number and the next position go
 * into the record's reserved bytes. FindNext finds its way back only through those bytes, so the
 * caller must pass them on unchanged; later changes on the host do not alter a running search.
 */
#include "machine/dos_find.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "machine/dos_files.h"
#include "machine/dos_filesystem.h"
#include "machine/dos_names.h"

namespace machine {

namespace {

// Reserved bytes of the find record.
constexpr size_t kDriveAt = 0;
// The pattern fills bytes 1 to 11; position and search number take four bytes each, up to byte 20.
constexpr size_t kPatternAt = 1;
constexpr size_t kMaskAt = 12;
constexpr size_t kPositionAt = 13;
constexpr size_t kSearchAt = 17;

// Bits that keep an entry out of the results unless the caller asks for them; read-only and
// archive are not among them and never exclude an entry.
constexpr uint8_t kSelectable = kAttrHidden | kAttrSystem | kAttrDirectory;

void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The volume label of a drive: the name of its host directory.
std::string VolumeLabel(const std::string& root) {
  std::string base = root == "/" ? "HOST" : root.substr(root.rfind('/') + 1);
  std::string full = dosnames::ToUpper(base);
  std::string label;
  for (unsigned char c : full) {
    // Eleven characters at most, with a dot after the eighth: the root "/srv/holidaypics" gives
    // "HOLIDAYP.ICS".
    if (label.size() == 11) break;
    if (dosnames::IsNameChar(c)) label += static_cast<char>(c);
  }
  if (label.empty()) label = "HOST";
  return label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
}

}  // namespace

void DosFinder::Fill(const Found& found, FindRecord& record) {
  record.attribute = found.attribute;
  record.time = static_cast<uint16_t>(found.stamp);
  record.date = static_cast<uint16_t>(found.stamp >> 16);
  record.size = found.size;
  std::memset(record.name, 0, sizeof record.name);
  std::memcpy(record.name, found.name.data(), std::min(found.name.size(), sizeof record.name - 1));
}

uint16_t DosFinder::FindFirst(std::string_view pattern, uint8_t attributes, FindRecord& record) {
  // Cleared before anything can fail: a search number of 0 makes FindNext answer kDosNoMoreFiles,
  // also after a single match.
  std::memset(record.reserved, 0, sizeof record.reserved);
  DosPath r = fs_.Resolve(pattern, true);
  if (r.error != kDosOk) return r.error;
  if (r.root) return kDosPathNotFound;
  if (!r.validName) return kDosFileNotFound;
  auto fcbPattern = dosnames::PatternToFcb(r.name);

  std::vector<Found> found;
  auto add = [&](const std::string& name, const std::string& hostPath, std::string_view hostName) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return;  // e.g. a dangling link
    uint8_t a = DosFileSystem::AttributesOf(st, hostName);
    // Nonzero when the entry has a selectable bit that was not asked for: a hidden directory is
    // left out when only kAttrDirectory is set.
    if ((a & kSelectable & ~attributes) != 0) return;
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    found.push_back({name, a, DosHandles::PackTime(st.st_mtime),
                     static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu))});
  };

  if (attributes == kAttrVolume) {
    // The volume label alone; only the root holds one.
    if (r.dirs.empty()) {
      std::string label = VolumeLabel(fs_.DriveRoot(r.drive));
      if (dosnames::FcbMatches(fcbPattern, dosnames::ToFcb(label))) {
        found.push_back({label, kAttrVolume, DosHandles::PackTime(0), 0});
      }
    }
  } else {
    if (!r.dirs.empty() && (attributes & kAttrDirectory)) {
      // "/srv/games" becomes "/srv", while "/srv" becomes empty and then "/".
      std::string parentOfParent = r.parentHost.substr(0, r.parentHost.rfind('/'));
      if (parentOfParent.empty()) parentOfParent = "/";
      for (auto& [dot, host] :
           {std::pair<std::string, std::string>{".", r.parentHost}, {"..", parentOfParent}}) {
        if (dosnames::FcbMatches(fcbPattern, dosnames::ToFcb(dot))) add(dot, host, "");
      }
    }
    for (const auto& entry : fs_.List(r.parentHost, true)) {
      if (dosnames::FcbMatches(fcbPattern, dosnames::ToFcb(entry.dosName))) {
        add(entry.dosName, JoinHostPath(r.parentHost, entry.hostName), entry.hostName);
      }
    }
  }
  if (found.empty()) return kDosFileNotFound;

  record.reserved[kDriveAt] = static_cast<uint8_t>(r.drive + 1);
  std::memcpy(record.reserved + kPatternAt, fcbPattern.data(), fcbPattern.size());
  record.reserved[kMaskAt] = attributes;
  Put32(record.reserved + kPositionAt, 1);
  Fill(found[0], record);
  if (found.size() > 1) {
    // The search dropped here ends early: its next FindNext answers kDosNoMoreFiles.
    if (searches_.size() >= kMaxSearches) searches_.erase(searches_.begin());
    uint32_t id = nextId_++;
    // 0 is kept for "no list", so the counter skips it on wrapping.
    if (nextId_ == 0) nextId_ = 1;
    searches_[id] = std::move(found);
    Put32(record.reserved + kSearchAt, id);
  }
  return kDosOk;
}

uint16_t DosFinder::FindNext(FindRecord& record) {
  uint32_t id = Get32(record.reserved + kSearchAt);
  uint32_t position = Get32(record.reserved + kPositionAt);
  auto it = searches_.find(id);
  if (id == 0 || it == searches_.end()) return kDosNoMoreFiles;
  if (position >= it->second.size()) {
    searches_.erase(it);
    Put32(record.reserved + kSearchAt, 0);
    return kDosNoMoreFiles;
  }
  Fill(it->second[position], record);
  Put32(record.reserved + kPositionAt, position + 1);
  if (position + 1 >= it->second.size()) {
    // Done: the next call answers "no more files" without the table.
    searches_.erase(it);
    Put32(record.reserved + kSearchAt, 0);
  }
  return kDosOk;
}

}  // namespace machine
