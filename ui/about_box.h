// FrmAbout: the notices, two joke buttons and a star field on the black
// background whose 101 stars fly out from a vanishing point that follows the
// mouse. A new one is made for every showing; both buttons and the close box
// end it, so the field starts afresh each time.
#pragma once

#include <random>

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QTimer;
class Picture_Box;

class FrmAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int Star_Count = 101;

    // seed: the clock at the moment of the showing, unless a test gives one.
    explicit FrmAbout(QWidget* owner = nullptr, unsigned seed = Clock_Seed());
    static unsigned Clock_Seed();

    void Timer1_Timer();
    void Command1_Click();
    void Command2_Click();

    // The window's own area in twips, read afresh at each use.
    int Area_Width() const;
    int Area_Height() const;

    // Star field, in twips of the window's own area.
    double Star_X[Star_Count];
    double Star_Y[Star_Count];
    double Star_Size[Star_Count];
    double Vanish_X = 0;
    double Vanish_Y = 0;
    double Spread_Factor = 0.025;

    QImage Canvas;  // the window's persistent drawing, in pixels
    QWidget* Picture2;
    QLabel* Label5;
    QLabel* Label4;
    QLabel* Label1;
    Picture_Box* Picture1;
    QLabel* Label2;
    QPushButton* Command1;
    QPushButton* Command2;
    QTimer* Timer1;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Form_Load();
    double Random_Below(int limit);  // a whole number from 0 to limit - 1
    void Draw_Star(int i, const QColor& colour);
    void Draw_Picture();
    std::mt19937 Random;
};
