// The captions of the window's first frame, drawn on worker threads while the window is built
// and shown.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace tallimo {

// The window's fixed-pitch face at points, bold or not, hinted fully: full hinting rounds the
// glyph advances to whole pixels, so that at 96 dpi a 9.75-point cell is 8 pixels wide and the
// guide lines fall between the digit cells of the answers. Always drawn with grey
// antialiasing, on every desktop, so that a caption drawn ahead into an image looks as one
// drawn in place.
QFont CellFont(qreal points, bool bold);

// One caption as the window draws it: the text in CellFont(Points, Bold) and the colour Pen,
// laid out by QPainter::drawText with Flags in a rectangle of Size, on a screen of Dpi logical
// dots per inch at the device pixel Ratio.
struct CaptionLook {
    QString Text;
    qreal Points = 0;
    bool Bold = false;
    QColor Pen;
    QSize Size;
    int Dpi = 96;
    qreal Ratio = 1;
    int Flags = 0;
    bool operator==(const CaptionLook&) const = default;
};

// A size of CellFont.
struct CellSize {
    qreal Points = 0;
    bool Bold = false;
};

// The font engines that draw text are kept per thread, and loading the four the window needs,
// then shaping and rasterising every caption, would keep its first frame waiting on the main
// thread. So a worker loads the fonts as soon as the window is begun, then draws the captions
// of the first frame, each into an image with nothing behind the text, while the main thread
// builds and shows the window; the window then draws an image where it would have drawn that
// very caption. Anything else (a caption that changed, another colour, size or scale) the
// window draws as text, as it always does.
class CaptionsAhead {
  public:
    CaptionsAhead() = default;
    ~CaptionsAhead();
    CaptionsAhead(const CaptionsAhead&) = delete;
    CaptionsAhead& operator=(const CaptionsAhead&) = delete;

    // Starts the worker, which loads the fonts of these sizes for a screen of dpi logical dots
    // per inch at the device pixel ratio, then waits for Draw(); once only. Only at a whole
    // ratio, where an image drawn at a whole position lands on whole pixels as the text would.
    void Start(const std::vector<CellSize>& fonts, int dpi, qreal ratio);
    // Hands the worker the captions to draw; once only, after Start().
    void Draw(std::vector<CaptionLook> looks);
    // Work for the main thread that the first frame needs anyway, done the first time Find()
    // would wait for the worker, instead of waiting idle.
    void Meanwhile(std::function<void()> work) { meanwhile_ = std::move(work); }
    // The image drawn for look, waiting for the worker the first time; null when none was.
    const QImage* Find(const CaptionLook& look);
    // How many captions were drawn from an image so far.
    int Found() const { return found_; }
    // The images are let go; every caption is drawn as text from now on.
    void Drop();

  private:
    // Waits for the worker to end, handing it no captions when Draw() never came.
    void Finish();

    std::promise<std::vector<CaptionLook>> handed_;
    std::thread worker_;
    std::atomic<bool> done_{false};  // the worker has drawn every caption
    std::function<void()> meanwhile_;
    bool drawing_ = false;  // Draw() came
    // Written by the worker, read once it has been joined: each look and its image.
    std::vector<CaptionLook> looks_;
    std::vector<QImage> images_;
    int found_ = 0;
};

}  // namespace tallimo
