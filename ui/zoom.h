// The window's zoom: the steps it takes, the zoom a first start takes from the desktop's font,
// and the settings file that remembers it from one run to the next.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "store/replace.h"

namespace tallimo {

// The zooms the user chooses among with Ctrl+plus, Ctrl+minus and Ctrl+0, in percent.
inline constexpr int kZoomStep = 25;
inline constexpr int kSmallestZoom = 100;
inline constexpr int kLargestZoom = 300;
// A screen too small for the window at 100 % (a large desktop scale on a small screen) shows it
// at a smaller step, down to this one, rather than partly off the screen.
inline constexpr int kSmallestFit = 25;
// The font size the window's layout is drawn for at 100 %.
inline constexpr double kLayoutPoints = 10;

// The settings file, beside the data file of a portable copy, else in the configuration folder.
inline constexpr const char* kSettingsFileName = "tallimo.conf";
// Far more than the few lines the file holds; a longer one is not the calculator's.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// The zoom one zoom key asks for from zoom: steps (+1 or -1) steps of 25 % on, within 100..300.
// A zoom below 100 %, where the screen holds no more, is not made larger by Ctrl+minus.
int StepZoom(int zoom, int steps);

// The zoom of a first start, from the desktop's font size in points: its ratio to the 10
// points of the layout, to the nearest step, within 100..300 (20 points: 200 %).
int ZoomForFont(double points);

// What the settings file says. Lines "key=value"; lines of other keys and comments ("#") are
// kept as they are when the file is written again.
struct WindowSettings {
    // "zoom=150": the zoom the user chose; none until a zoom key was pressed.
    std::optional<int> Zoom;
    // "shown=125": the zoom the window last opened at when the screen was too small for the
    // chosen one; none when it opened as chosen.
    std::optional<int> Shown;
    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// The settings in a file's text. A zoom that is no number is left out; one off the steps or out
// of 100..300 is taken to the nearest step within them (a shown zoom within 25..300).
WindowSettings ParseSettings(std::string_view text);

// The file's text with s in place of what old held: a line on what the keys mean, then the
// settings, then old's lines of other keys and its comments, in their order.
std::string SettingsText(std::string_view old, const WindowSettings& s);

// The settings file of one window: read once when made, written whole and atomically whenever
// the settings change. Only a plain file is read, and at most kMaxSettingsBytes of it; one that
// could not be read whole is never written over. A file that cannot be read or written is
// reported on standard error with the reason; the window goes on with its settings in memory.
class SettingsFile {
  public:
    // No path: nothing is read or written.
    explicit SettingsFile(std::string path, SysCalls& sys = RealSysCalls());

    const std::string& Path() const { return path_; }
    const WindowSettings& Settings() const { return settings_; }
    // Writes s when it differs from what the file holds. False when it could not be written.
    bool Put(const WindowSettings& s);

  private:
    SysCalls& sys_;
    std::string path_;
    std::string text_;            // the file as read or last written
    std::string target_;          // where the path leads: the file to replace
    std::optional<mode_t> mode_;  // the permissions of the file read
    std::string unwritable_;      // why the file may not be written over; empty when it may
    WindowSettings settings_;
};

}  // namespace tallimo
