// Loadprg, the start-up splash with its progress bar, and Draw_Progress, which
// draws a percentage bar with its figure into any picture box.
#pragma once

#include <QWidget>

#include "ui/picture_box.h"

class QLabel;
class QPushButton;

// Clears the box, prints round(percent) and "%" centred in the box's font and
// colour, then inverts a bar from 0 to percent of the width over it (the part
// of the figure inside the bar turns white), and repaints the box at once.
void Draw_Progress(Picture_Box& box, double percent);

class Loadprg : public QWidget {
    Q_OBJECT
public:
    Loadprg();

    // Shows the window and runs the whole animation before returning.
    void Form_Load();
    // The animation: percent 0, 0.09, 0.18, ... while it stays <= 100.
    void Command1_Click();

    QLabel* Loading;
    QLabel* Label1;
    Picture_Box* Picture1;
    QPushButton* Command1;  // never visible; its click is the animation
    int Progress_Draws = 0;   // Draw_Progress calls of the last animation
    double Last_Percent = 0;
};
