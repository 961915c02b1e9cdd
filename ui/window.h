// The window TALLIMO: its labels, buttons and focus holder, and the translation of Qt key,
// click and mouse events into the calculator's dispatch.
#pragma once

#include <QPalette>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "announce/words.h"
#include "core/state.h"
#include "dispatch/dispatch.h"
#include "ui/focus_holder.h"
#include "ui/line_question.h"
#include "ui/print_tape.h"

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
    // the voice samples in wav_dir.
    TallimoWindow(const QString& data_dir, const QString& wav_dir, QWidget* parent = nullptr);
    // The same window on other ports and another program folder (tests).
    TallimoWindow(Ports& ports, const QString& program_dir, QWidget* parent = nullptr);
    ~TallimoWindow() override;

    // The calculator the window drives.
    Calc& Calculator() { return calc_; }

    // Pixels for a length in twips at the screen's logical resolution.
    int Px(int twips) const;

    // What Ctrl+P asks before printing (the desktop's print dialog unless a test says).
    void SetPrintQuestion(PrintQuestion ask) { print_question_ = std::move(ask); }
    // The paper Ctrl+P offers first (--paper); the locale's unless set.
    void SetPaper(Paper paper) { paper_ = paper; }
    // What Ctrl+N and Ctrl+T ask with (a dialog of the desktop's unless a test says).
    void SetLineQuestion(AskLine ask) { ask_line_ = std::move(ask); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The first time the window is active, a screen reader hears what the tape holds.
    void changeEvent(QEvent* event) override;

  private:
    // Passes the calculator's calls on to the device ports, showing the captions before the
    // event pump runs and refusing samples once the window is closing.
    class WindowPorts : public Ports {
      public:
        WindowPorts(TallimoWindow& w, Ports& devices) : w_(w), devices_(devices) {}
        Sound PlaySample(const std::string& path) override;
        Sound PlayFirstOfRun(const std::string& path) override;
        std::chrono::steady_clock::time_point Now() override { return devices_.Now(); }
        void Beep() override { devices_.Beep(); }
        void PumpEvents() override;
        void SetClipboard(const std::string& text) override;

      private:
        TallimoWindow& w_;
        Ports& devices_;
    };

    // Either owns its device ports or uses the given ones.
    TallimoWindow(std::unique_ptr<Ports> owned, Ports* given, const QString& data_dir,
                  const QString& wav_dir, QWidget* parent);

    // How far the window is on its way to closing.
    enum class CloseState {
        Open,           // no close asked for, or the question on closing was cancelled
        SessionEnding,  // the desktop session ends: the window closes without asking
        Asking,         // the question on closing is open: inputs to the window wait for it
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
    QLabel* AddLabel(const char* name, int left, int top, int width, int height, const QFont& font,
                     const QColor& back, const QColor& text, Qt::Alignment align);
    // A key in font, or in the window's own font when font is null.
    QPushButton* AddButton(const char* name, const char* caption, int left, int top, int width,
                           int height, const QFont* font, Button b, int index);
    void OnClick(Button b, int index);
    bool OnKey(QKeyEvent* event);
    // The Ctrl combinations and F1; false for any other key.
    bool OnDesktopKey(const QKeyEvent* event);
    // Asks before unsaved rows are lost; true when the window may close.
    bool MayClose();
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
    CloseState close_state_ = CloseState::Open;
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
