// The zoom's steps, the first start's zoom, and reading and writing the settings file.
#include "ui/zoom.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/outcome.h"

namespace tallimo {

namespace {

// What the file says of its keys, first in every file the window writes.
constexpr std::string_view kHeader[] = {
    "# Tallimo's window. zoom: its size in percent, 100 to 300 (Ctrl+plus, Ctrl+minus, Ctrl+0).",
    "# shown: the zoom it last opened at where the screen was too small for that.",
};

// Rounds to the closest multiple of kZoomStep, halves away from zero, and only then clamps, so an
// out-of-range percentage becomes the nearer bound instead of being rejected. The caller gives the
// lower bound because the chosen zoom and the shown zoom have different ones.
int NearestStep(double percent, int smallest) {
    const int step = static_cast<int>(std::lround(percent / kZoomStep)) * kZoomStep;
    return std::clamp(step, smallest, kLargestZoom);
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return is cut only at the end, where a file with CRLF line ends leaves it once
    // Lines has split at the newline.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The lines are views into text and copy nothing, so they hold only as long as its buffer does. A
// final newline adds no empty line, but blank lines in between are kept: "a\n\nb" gives "a", ""
// and "b".
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // Needed for a last line without a newline: npos + 1 wraps to 0, so nothing would be
        // removed and the loop would never end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The key of a "key=value" line, or nothing for a comment or a line without "=".
std::optional<std::string_view> KeyOf(std::string_view line) {
    line = Trimmed(line);
    const std::size_t eq = line.find('=');
    // The test for # comes before the key is cut out, so "#zoom=150" counts as a comment and not
    // as a setting.
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos) return std::nullopt;
    return Trimmed(line.substr(0, eq));
}

// A whole number of at most four digits: larger ones are no zoom, and cannot overflow.
std::optional<int> Number(std::string_view s) {
    s = Trimmed(s);
    if (s.empty() || s.size() > 4) return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // "150" grows as 1, 15, 150; a sign, a point or a percent mark has already made the whole
        // value invalid.
        n = n * 10 + (c - '0');
    }
    return n;
}

bool IsSetting(std::string_view key) { return key == "zoom" || key == "shown"; }

}  // namespace

int StepZoom(int zoom, int steps) {
    const int next = std::clamp(zoom + steps * kZoomStep, kSmallestZoom, kLargestZoom);
    // The zoom passed in may lie below kSmallestZoom. The clamp would then turn a step down into a
    // step up: with a smallest zoom of 100, one step down from 80 would give 100, and the minimum
    // keeps it at 80.
    return steps < 0 ? std::min(next, zoom) : next;
}

int ZoomForFont(double points) {
    // Written as a negation so that NaN is caught along with zero and negative sizes.
    if (!(points > 0)) return kSmallestZoom;
    return NearestStep(points / kLayoutPoints * 100, kSmallestZoom);
}

// Unknown keys and unreadable values are skipped without an error. When a key occurs twice, the
// last valid line wins.
WindowSettings ParseSettings(std::string_view text) {
    WindowSettings s;
    for (std::string_view line : Lines(text)) {
        const auto key = KeyOf(line);
        if (!key || !IsSetting(*key)) continue;
        // KeyOf returned a key, so the line has an "=" and find cannot give npos here.
        const auto value = Number(line.substr(line.find('=') + 1));
        if (!value) continue;
        if (*key == "zoom") s.Zoom = NearestStep(*value, kSmallestZoom);
        if (*key == "shown") s.Shown = NearestStep(*value, kSmallestFit);
    }
    return s;
}

// Merges the settings into the old text: the header and the known keys are written afresh at the
// top, and other lines follow in their old order. A setting without a value loses its line.
std::string SettingsText(std::string_view old, const WindowSettings& s) {
    std::string text;
    for (std::string_view line : kHeader) text.append(line).append("\n");
    if (s.Zoom) text += "zoom=" + std::to_string(*s.Zoom) + "\n";
    if (s.Shown) text += "shown=" + std::to_string(*s.Shown) + "\n";
    for (std::string_view line : Lines(old)) {
        const auto key = KeyOf(line);
        if (key && IsSetting(*key)) continue;
        if (Trimmed(line).empty()) continue;
        // Old header lines are dropped because the header was already written above; otherwise
        // each save would add another copy.
        if (std::find(std::begin(kHeader), std::end(kHeader), Trimmed(line)) != std::end(kHeader))
            continue;
        text.append(line).append("\n");
    }
    return text;
}

// Whatever stops the file from being used is kept in unwritable_, which makes Put refuse to write,
// so a file that could not be read is not replaced. A missing file leaves it empty, and Put may
// then create the file.
SettingsFile::SettingsFile(std::string path, SysCalls& sys) : sys_(sys), path_(std::move(path)) {
    if (path_.empty()) return;
    // One byte past the bound tells a file that is too long from one that just fits.
    FileRead file = ReadPlainFile(path_, kMaxSettingsBytes + 1, sys_);
    target_ = file.Path;
    switch (file.Status) {
        case FileStatus::Missing:
            return;
        case FileStatus::NotPlain:
            unwritable_ = "it is not a plain file";
            break;
        case FileStatus::Unreadable:
            unwritable_ = std::string("it cannot be read: ") + std::strerror(file.Error);
            break;
        case FileStatus::Read:
            if (file.Bytes.size() > kMaxSettingsBytes) {
                unwritable_ =
                    "it is longer than " + std::to_string(kMaxSettingsBytes / 1024) + " KiB";
                break;
            }
            text_ = std::move(file.Bytes);
            // Keeps the permission bits and drops the file type, for Put to hand to ReplaceFile.
            mode_ = file.Mode & 07777;
            settings_ = ParseSettings(text_);
            // Read, but made read-only on purpose: the settings of this run stay in memory.
            if (!MayWrite(target_, file.Mode, sys_)) unwritable_ = "the file is read-only";
            return;
    }
    qWarning("tallimo: the window's settings are not read from %s: %s", path_.c_str(),
             unwritable_.c_str());
}

bool SettingsFile::Put(const WindowSettings& s) {
    if (path_.empty() || s == settings_) return true;
    // Set before the file is tried, so the new values hold for this run even when saving fails.
    settings_ = s;
    const char* const what = "tallimo: the window's settings are not saved in %s: %s";
    if (!unwritable_.empty()) {
        qWarning(what, path_.c_str(), unwritable_.c_str());
        return false;
    }
    if (!MakeFolders(FolderOf(target_), sys_)) {
        qWarning(what, path_.c_str(), std::strerror(errno));
        return false;
    }
    std::string text = SettingsText(text_, s);
    if (const auto failed = ReplaceFile(target_, text, mode_, sys_)) {
        qWarning(what, path_.c_str(), SaveReason(*failed).c_str());
        return false;
    }
    // Replaced only after a successful write, so the next merge starts from the text last read or
    // saved.
    text_ = std::move(text);
    return true;
}

}  // namespace tallimo
