// Painting of the hardware model's picture. The frame is scaled here, by
// nearest neighbour with a table of source columns and whole rows repeated,
// straight into the window's image where painting allows it, else into an
// image of the shown size that painting copies unscaled.
#include "ui/nes_view.h"

#include <QMouseEvent>
#include "scripting/overlay.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

QRect Nes_Source_Rect(const Nes_Video_Options& options) {
    if (!options.Crop_Overscan) return {0, 0, Nes_Picture_Width, Nes_Picture_Height};
    return {0, Nes_Overscan_Lines, Nes_Picture_Width, Nes_Picture_Height - 2 * Nes_Overscan_Lines};
}

namespace {

// Width of the shown part at height `height`: square pixels, or 8:7 ones.
double Display_Width(const Nes_Video_Options& options, double scale) {
    const double width = Nes_Picture_Width * scale;
    return options.Aspect_8_7 ? width * 8.0 / 7.0 : width;
}

}  // namespace

QSize Nes_Scaled_Size(const Nes_Video_Options& options, int scale) {
    const QRect source = Nes_Source_Rect(options);
    return {int(std::lround(Display_Width(options, scale))), source.height() * scale};
}

QRect Nes_Target_Rect(const Nes_Video_Options& options, QSize area) {
    const QRect source = Nes_Source_Rect(options);
    QSize size;
    if (options.Integer_Scaling) {
        int scale = 1;
        while (true) {
            const QSize next = Nes_Scaled_Size(options, scale + 1);
            if (next.width() > area.width() || next.height() > area.height()) break;
            ++scale;
        }
        size = Nes_Scaled_Size(options, scale);
    } else {
        const double full_width = Display_Width(options, 1.0);
        const double scale = std::min(area.width() / full_width, double(area.height()) / source.height());
        size = QSize(int(std::lround(full_width * scale)), int(std::lround(source.height() * scale)));
        size = size.expandedTo(QSize(1, 1));
    }
    // An area smaller than the picture still shows it whole from the top left.
    const int left = std::max(0, (area.width() - size.width()) / 2);
    const int top = std::max(0, (area.height() - size.height()) / 2);
    return {left, top, size.width(), size.height()};
}

QPoint Nes_Picture_Point(const Nes_Video_Options& options, QSize area, QPoint point, bool clamp) {
    const QRect target = Nes_Target_Rect(options, area);
    const QRect source = Nes_Source_Rect(options);
    int x = point.x() - target.left(), y = point.y() - target.top();
    if (clamp) {
        x = std::clamp(x, 0, target.width() - 1);
        y = std::clamp(y, 0, target.height() - 1);
    } else if (x < 0 || y < 0 || x >= target.width() || y >= target.height()) {
        return {-1, -1};
    }
    // The same rounding down as the painting's column and row tables, so
    // the pixel aimed at is the one drawn under the pointer.
    return {source.left() + int(int64_t(x) * source.width() / target.width()),
            source.top() + int(int64_t(y) * source.height() / target.height())};
}

Nes_View::Nes_View(QWidget* parent)
    : QWidget(parent), Frame(Nes_Picture_Width, Nes_Picture_Height, QImage::Format_RGB32) {
    Frame.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel painted below
    setMouseTracking(true);                 // the Zapper and the knob follow the mouse unpressed
}

void Nes_View::Set_Aiming(bool on) {
    if (on == Aiming_) return;
    Aiming_ = on;
    if (on) setCursor(Qt::CrossCursor);
    else unsetCursor();
}

Nes_Pointer Nes_View::Take_Pointer() {
    Nes_Pointer pointer = Mouse;
    pointer.Left |= Left_Clicked;
    pointer.Right |= Right_Clicked;
    Left_Clicked = Right_Clicked = false;
    Mouse.Moved = false;
    return pointer;
}

void Nes_View::mouseMoveEvent(QMouseEvent* event) {
    Mouse.Position = event->position().toPoint();
    Mouse.Moved = true;
}

void Nes_View::mousePressEvent(QMouseEvent* event) {
    Mouse.Position = event->position().toPoint();
    if (event->button() == Qt::LeftButton) Mouse.Left = Left_Clicked = true;
    if (event->button() == Qt::RightButton) Mouse.Right = Right_Clicked = true;
}

void Nes_View::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Mouse.Left = false;
    if (event->button() == Qt::RightButton) Mouse.Right = false;
}

void Nes_View::leaveEvent(QEvent*) {
    Mouse.Position = QPoint(-1, -1);
    Mouse.Moved = true;
}

void Nes_View::Set_Options(const Nes_Video_Options& options) {
    Options_ = options;
    Scaled_Stale = true;
    update();
}

namespace {

// One source row into `out`, `whole` pixels per source pixel (0: through the
// column table). `colour(x)` gives the source pixel at column x.
template <class Colour>
void Scale_Row(uint32_t* out, int whole, const QRect& source, int target_width, const std::vector<int>& column,
               Colour colour) {
    if (whole == 1) {
        for (int x = 0; x < source.width(); ++x) out[x] = colour(source.left() + x);
    } else if (whole == 2) {
        for (int x = 0; x < source.width(); ++x) out[2 * x] = out[2 * x + 1] = colour(source.left() + x);
    } else if (whole) {
        for (int x = 0; x < source.width(); ++x) std::fill_n(out + x * whole, whole, colour(source.left() + x));
    } else {
        for (int x = 0; x < target_width; ++x) out[x] = colour(column[size_t(x)]);
    }
}

}  // namespace

void Nes_View::Scale_Into(uchar* bits, qsizetype stride, QSize size) const {
    const QRect frame_rect = Indexed ? QRect(0, 0, Nes_Picture_Width, Nes_Picture_Height) : Frame.rect();
    const QRect source = Nes_Source_Rect(Options_) & frame_rect;
    // Whole multiples (integer scaling without 8:7, the usual case) repeat
    // each pixel `whole` times; other widths go through a column table.
    const int whole = size.width() % source.width() == 0 ? size.width() / source.width() : 0;
    std::vector<int> column;
    if (!whole) {
        column.resize(size_t(size.width()));
        for (int x = 0; x < size.width(); ++x)
            column[size_t(x)] = source.left() + int(int64_t(x) * source.width() / size.width());
    }
    int last_row = -1;
    for (int y = 0; y < size.height(); ++y) {
        const int row = source.top() + int(int64_t(y) * source.height() / size.height());
        auto* out = reinterpret_cast<uint32_t*>(bits + y * stride);
        if (row == last_row) {
            std::memcpy(out, bits + (y - 1) * stride, size_t(size.width()) * sizeof(uint32_t));
            continue;
        }
        if (Indexed) {
            const uint16_t* in = Indexes.data() + size_t(row) * Nes_Picture_Width;
            const uint32_t* colours = Colours.data();
            Scale_Row(out, whole, source, size.width(), column, [=](int x) { return colours[in[x] & 0x1FF]; });
        } else {
            const auto* in = reinterpret_cast<const uint32_t*>(Frame.constScanLine(row));
            Scale_Row(out, whole, source, size.width(), column, [=](int x) { return in[x]; });
        }
        last_row = row;
    }
}

void Nes_View::Rescale() {
    const QRect target = Nes_Target_Rect(Options_, size());
    if (Scaled.size() != target.size()) Scaled = QImage(target.size(), QImage::Format_RGB32);
    Scale_Into(Scaled.bits(), Scaled.bytesPerLine(), target.size());
    Scaled_Stale = false;
}

bool Nes_View::Scale_Onto_Device(QPainter& painter, const QRect& target) const {
    // Painting on the window's own 32-bit image at whole pixels (the usual
    // case): the frame is scaled straight into it, which saves copying a
    // scaled image of the same size every frame. Anything else (another
    // format, a scaled screen, part of the picture not ours to paint) goes
    // through the scaled image.
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (image->devicePixelRatio() != 1.0 || painter.deviceTransform().type() > QTransform::TxTranslate) return false;
    const QPointF offset = painter.deviceTransform().map(QPointF(0, 0));
    if (offset != offset.toPoint()) return false;
    const QRect on_device = target.translated(offset.toPoint());
    if (!image->rect().contains(on_device)) return false;
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty() && !(QRegion(on_device) - clip).isEmpty()) return false;
    Scale_Into(image->bits() + on_device.top() * image->bytesPerLine() + on_device.left() * 4, image->bytesPerLine(),
               on_device.size());
    return true;
}

void Nes_View::Show_Indexed_Picture(const uint16_t* picture, const uint32_t* palette) {
    if (!picture || !palette) return;
    // A frame like the one shown (a still screen, a game that moves every
    // other frame) needs no scaling and no repaint: comparing costs far less.
    // A script's overlay may change on its own, so with one it always repaints.
    const size_t count = size_t(Nes_Picture_Width) * Nes_Picture_Height;
    if (Indexed && !Overlay_ && Indexes.size() == count && Colours.size() == 512 &&
        std::equal(picture, picture + count, Indexes.data()) && std::equal(palette, palette + 512, Colours.data()))
        return;
    Indexes.assign(picture, picture + size_t(Nes_Picture_Width) * Nes_Picture_Height);
    Colours.assign(palette, palette + 512);
    Indexed = true;
    Frame_Stale = true;
    Scaled_Stale = true;
    update(Nes_Target_Rect(Options_, size()));
}

const QImage& Nes_View::Picture() const {
    if (Indexed && Frame_Stale) {
        if (Frame.width() != Nes_Picture_Width || Frame.height() != Nes_Picture_Height)
            Frame = QImage(Nes_Picture_Width, Nes_Picture_Height, QImage::Format_RGB32);
        for (int y = 0; y < Nes_Picture_Height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(Frame.scanLine(y));
            const uint16_t* in = Indexes.data() + size_t(y) * Nes_Picture_Width;
            for (int x = 0; x < Nes_Picture_Width; ++x) out[x] = Colours[in[x] & 0x1FF];
        }
        Frame_Stale = false;
    }
    return Frame;
}

void Nes_View::Set_Note(const QString& note) {
    if (note == Note) return;
    Note = note;
    update();
}

void Nes_View::Clear() {
    Indexed = Frame_Stale = false;
    Frame.fill(Qt::black);
    Scaled_Stale = true;
    update();
}

QSize Nes_View::sizeHint() const { return Nes_Scaled_Size(Options_, Options_.Window_Scale); }

void Nes_View::Set_Overlay(const scripting::Overlay* overlay) {
    Overlay_ = overlay;
    update();
}

void Nes_View::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect target = Nes_Target_Rect(Options_, size());
    if (!Scale_Onto_Device(painter, target)) {
        if (Scaled_Stale || Scaled.size() != target.size()) Rescale();
        painter.drawImage(target.topLeft(), Scaled);
    }
    if (Overlay_ && !Overlay_->Empty()) {
        // 0xRRGGBBAA to Qt's 0xAARRGGBB, then scaled as the picture is.
        QImage layer(scripting::Overlay::Width, scripting::Overlay::Height, QImage::Format_ARGB32);
        const uint32_t* from = Overlay_->Pixels();
        for (int y = 0; y < layer.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(layer.scanLine(y));
            for (int x = 0; x < layer.width(); ++x, ++from) row[x] = *from >> 8 | *from << 24;
        }
        painter.drawImage(target, layer, Nes_Source_Rect(Options_));
    }
    QRegion border = QRegion(event->rect()) - target;
    for (const QRect& r : border) painter.fillRect(r, Qt::black);
    if (!Note.isEmpty()) {
        // White on a dark box in the top left corner of the picture, readable over any game.
        const QFontMetrics metrics(font());
        const QRect box(target.left() + 6, target.top() + 6, metrics.horizontalAdvance(Note) + 12,
                        metrics.height() + 6);
        painter.fillRect(box, QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, Note);
    }
}
