// Form units: the windows are laid out in twips (1/1440 inch, 15 per pixel at
// 96 dots per inch) and their fonts in points. Both are turned into pixels at
// 96 dpi, so a window looks the same whatever the screen reports as its dpi.
#pragma once

#include <QFont>
#include <QRect>
#include <QStringList>

constexpr int Twips_Per_Pixel = 15;

constexpr int Twips(int twips) { return twips / Twips_Per_Pixel; }

inline QRect Twips_Rect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

// First installed family of the list wins; points become pixels at 96 dpi.
inline QFont Form_Font(const QStringList& families, double points, bool bold = false) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(bold);
    return font;
}

// Stand-ins for the fonts the windows were drawn with.
inline QFont Fixedsys_Font(double points) {
    QFont font = Form_Font({"Fixedsys", "DejaVu Sans Mono", "Noto Mono", "Nimbus Mono PS"}, points);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

inline QFont System_Font(double points) {
    QFont font = Form_Font({"System", "DejaVu Sans", "Nimbus Sans"}, points, true);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The windows' default font: "MS Sans Serif" 8.
inline QFont Dialog_Font() {
    QFont font = Form_Font({"MS Sans Serif", "Nimbus Sans", "DejaVu Sans"}, 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
