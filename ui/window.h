// The window TALLIMO: its labels, buttons and focus holder, and the translation of Qt key,
// click and mouse events into the calculator's dispatch.
#pragma once

#include <QMargins>
#include <QPalette>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "announce/words.h"
#include "core/state.h"
#include "dispatch/dispatch.h"
#include "ui/focus_holder.h"
#include "ui/line_question.h"
#include "ui/print_tape.h"
#include "ui/zoom.h"

class QLabel;
class QPushButton;
class QScrollBar;

namespace tallimo {

class KeyReference;
class Announcer;

class TallimoWindow : public QWidget {
    Q_OBJECT
  public:
    // The program's window: real sound, beep, event pump and clipboard; the tape in data_dir,
    // the voice samples in wav_dir, the window's settings (its zoom) in the file
    // kSettingsFileName in settings_dir, made when first needed; without settings_dir the zoom
    // is not remembered.
    TallimoWindow(const QString& data_dir, const QString& wav_dir,
                  const QString& settings_dir = QString(), QWidget* parent = nullptr);
    // The same window on other ports and another program folder, which holds the settings too,
    // as a portable copy's does (tests).
    TallimoWindow(Ports& ports, const QString& program_dir, QWidget* parent = nullptr);
    // ... with the settings in a folder of their own.
    TallimoWindow(Ports& ports, const QString& program_dir, const QString& settings_dir,
                  QWidget* parent = nullptr);
    ~TallimoWindow() override;

    // The calculator the window drives.
    Calc& Calculator() { return calc_; }

    // Pixels for a length in twips at the screen's logical resolution and the window's zoom.
    int Px(int twips) const { return PxAt(twips, zoom_); }
    // The zoom the window is drawn at, in percent.
    int Zoom() const { return zoom_; }
    // The zoom asked for: the one the user chose last, or on a first start the desktop font's.
    // Zoom() is smaller only where the screen cannot hold the window at this one.
    int WantedZoom() const { return wanted_zoom_; }

    // What Ctrl+P asks before printing (the desktop's print dialog unless a test says).
    void SetPrintQuestion(PrintQuestion ask) { print_question_ = std::move(ask); }
    // The paper Ctrl+P offers first (--paper); the locale's unless set.
    void SetPaper(Paper paper) { paper_ = paper; }
    // What Ctrl+N and Ctrl+T ask with (a dialog of the desktop's unless a test says).
    void SetLineQuestion(AskLine ask) { ask_line_ = std::move(ask); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Showing the window fits it on its screen.
    void showEvent(QShowEvent* event) override;
    // The first time the window is active, a screen reader hears what the tape holds.
    void changeEvent(QEvent* event) override;

  private:
    // Passes the calculator's calls on to the device ports, showing the captions and running
    // the inputs held during the last sample before the event pump runs, letting the window's
    // events run while a read-back's sample plays, and refusing samples once the window is
    // closing.
    class WindowPorts : public Ports {
      public:
        WindowPorts(TallimoWindow& w, Ports& devices) : w_(w), devices_(devices) {}
        Sound PlaySample(const std::string& path) override { return Play(path, false); }
        Sound PlayFirstOfRun(const std::string& path) override { return Play(path, true); }
        std::chrono::steady_clock::time_point Now() override { return devices_.Now(); }
        void Beep() override { devices_.Beep(); }
        void PumpEvents() override;
        void SetClipboard(const std::string& text) override;

      private:
        Sound Play(const std::string& path, bool first_of_run);

        TallimoWindow& w_;
        Ports& devices_;
    };

    // Either owns its device ports or uses the given ones.
    TallimoWindow(std::unique_ptr<Ports> owned, Ports* given, const QString& data_dir,
                  const QString& wav_dir, const QString& settings_dir, QWidget* parent);

    // How far the window is on its way to closing.
    enum class CloseState {
        Open,           // no close asked for, or the question on closing was cancelled
        SessionEnding,  // the desktop session ends: the window closes without asking
        Asking,         // the question on closing is open: inputs to the window wait for it
        Held,           // asked for while a read-back's sample played: the sample is given up,
                        // nothing more plays, and the close comes at the next pump
        AfterReading,   // closed during a read-back: the close comes again once it has ended
        Closing,        // the close was accepted
    };

    // A closing window plays nothing and takes no input.
    bool Closing() const {
        return close_state_ == CloseState::AfterReading || close_state_ == CloseState::Closing;
    }

    // The window itself, then its controls, each kind by its own method.
    void Build();
    // The sixteen labels in their fonts and colours.
    void BuildLabels();
    // The 26 keys.
    void BuildKeys();
    // The two dotted guide lines over the answers and the total.
    void BuildGuideLines();
    // A label at a place in twips, in a font of points.
    QLabel* AddLabel(const char* name, int left, int top, int width, int height, qreal points,
                     bool bold, const QColor& back, const QColor& text, Qt::Alignment align);
    // A key in a font of points, or in the window's own font when points is 0.
    QPushButton* AddButton(const char* name, const char* caption, int left, int top, int width,
                           int height, qreal points, Button b, int index);
    // Pixels for twips at a zoom.
    int PxAt(int twips, int zoom) const;
    // Puts every control at its place and in its font at the zoom, the lines and frames as
    // thick as the zoom makes a pixel, and the window at its size.
    void LayOut();
    // The guide lines' places and the backgrounds under their stretches, at the zoom.
    void LayOutGuideLines();
    // Whether the window at a zoom, in its frame, fits in its screen's available area.
    bool Fits(int zoom) const;
    // The largest zoom up to the wanted one that fits; the smallest fit when none does.
    int FittingZoom() const;
    // Draws the window at the fitting zoom and moves it, as little as it takes, until its
    // frame lies wholly in the available area: from its specified place until it has been
    // shown, from where it is afterwards.
    void FitOnScreen();
    // The frame the desktop draws around the window, as far as it is known yet.
    QMargins FrameMargins() const;
    // Fits the window on its screen again when the frame is another than it was fitted with:
    // the frame a window manager puts around it once it is mapped.
    void FitInNewFrame();
    // Ctrl+plus and Ctrl+minus: one step larger or smaller from the zoom shown. A step larger
    // than the screen holds is refused; a screen reader hears why.
    void ZoomBy(int steps);
    // Ctrl+0 and the zoom keys' steps: the window drawn at zoom and the zoom remembered; a
    // screen reader hears the zoom.
    void ZoomTo(int zoom);
    // Writes the user's zoom, and the zoom shown when the screen holds less, to the settings.
    void RememberZoom(std::optional<int> chosen);
    void OnClick(Button b, int index);
    bool OnKey(QKeyEvent* event);
    // The Ctrl combinations and F1; false for any other key.
    bool OnDesktopKey(const QKeyEvent* event);
    // Asks before unsaved rows are lost; true when the window may close.
    bool MayClose();
    // What the window does while a read-back's sample plays: lets its events run, holding the
    // inputs among them for the next pump; false once the sample is to be given up, because
    // the window closes.
    bool WhilePlaying();
    // Keeps an input that came while a read-back's sample played for the next pump of events.
    void Hold(std::function<void()> input);
    // A close asked for while a read-back's sample plays: the sample is given up at once, and
    // the close comes at the next pump, behind the inputs that came before it.
    void HoldClose();
    // Runs the inputs held while the last sample played, in the order they came; a closing
    // window drops them.
    void RunHeld();
    // Runs one input, shows what it changed and tells a screen reader what it did, from the
    // calculator's record of it. A close that waited for a read-back to end is carried out
    // after it.
    void Handle(const std::function<void()>& input);
    // Hands words to a screen reader.
    void Announce(const std::string& words);
    // Ctrl+V and Shift+Insert: the clipboard's text, in the locale's decimal separator.
    void Paste();
    // Ctrl+N: asks for the current stored row's note. Ctrl+T: asks for the tax rate.
    void AskNote();
    void AskRate();
    // The tax rate in use where the window shows it: the Tax key's description, F1, About.
    void ShowRate();
    // Calls f(label, caption, shown caption, name) for each of the sixteen labels.
    template <class F>
    void EachLabel(F&& f);
    // Writes every caption that changed since it was last shown onto its label; with
    // paint_now the changed labels are painted before it returns.
    void PushCaptions(bool paint_now = false);
    // Gives every label the words a screen reader says for what it shows now.
    void PushNames();

    std::unique_ptr<Ports> owned_ports_;
    WindowPorts ports_;
    Calc calc_;
    Inputs inputs_{calc_};
    double dpi_ = 96.0;

    // A control's place in twips and its font's size at 100 % (0: the window's own font).
    struct Placed {
        QWidget* Widget;
        int Left, Top, Width, Height;
        qreal Points;
        bool Bold;
    };
    std::vector<Placed> placed_;
    std::array<QWidget*, 2> lines_{};  // the guide lines Line1 and Line2
    SettingsFile settings_;
    int zoom_ = kSmallestZoom;
    int wanted_zoom_ = kSmallestZoom;
    bool shown_once_ = false;  // fitted on the screen it was shown on
    QMargins fitted_frame_;    // the frame it was last fitted with
    CloseState close_state_ = CloseState::Open;
    // A read-back's sample plays and the window's events run meanwhile: inputs are held.
    bool attending_ = false;
    std::deque<std::function<void()>> held_;
    PrintQuestion print_question_ = DesktopPrintDialog;
    Paper paper_ = LocalePaper();
    KeyReference* keys_ = nullptr;

    // The sixteen labels by the names of their captions, what each shows, and its name.
    struct LabelWidgets {
        std::array<QLabel*, kSlots> EqaWin{};
        std::array<QLabel*, kSlots> AnsWin{};
        QLabel* TotalWin = nullptr;
        QLabel* TotalWin0 = nullptr;
    };
    LabelWidgets labels_;
    Labels shown_;
    LabelNames names_;
    QPushButton* btn_ac_ = nullptr;
    QPushButton* btn_tax_ = nullptr;
    AskLine ask_line_ = DesktopLineQuestion;
    bool start_said_ = false;
    std::string start_words_;  // what the tape held as it was loaded
    QPalette key_look_;        // the keys' colours, one palette that every key is drawn with
    FocusHolder* vscroll_ = nullptr;
    Announcer* announcer_ = nullptr;
};

}  // namespace tallimo
