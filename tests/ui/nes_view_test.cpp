// The hardware model's picture in the window: the scaling arithmetic as a
// table (integer steps, 8:7 pixels, overscan crop, areas smaller than the
// picture), nearest-neighbour painting, the View items kept in [NES Video],
// and the Window Size presets giving the picture exactly that many times its size.
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>
#include <memory>

#include "tests/ui/qt_test_main.h"
#include "tests/ui/ui_test_support.h"
#include "ui/main_window.h"
#include "ui/nes_settings.h"
#include "ui/nes_view.h"

Q_DECLARE_METATYPE(Nes_Video_Options)

namespace {

Nes_Video_Options Make_Options(bool integer, bool aspect, bool crop) {
    Nes_Video_Options o;
    o.Integer_Scaling = integer;
    o.Aspect_8_7 = aspect;
    o.Crop_Overscan = crop;
    return o;
}

}  // namespace

class Nes_View_Test : public QObject {
    Q_OBJECT
    QTemporaryDir Settings;
    std::unique_ptr<Emu> Window;

private slots:
    void cleanup() { Window.reset(); }

    void Target_Rect_data() {
        QTest::addColumn<Nes_Video_Options>("options");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QRect>("target");
        const auto plain = Make_Options(true, false, false);
        QTest::newRow("1x exactly") << plain << QSize(256, 240) << QRect(0, 0, 256, 240);
        QTest::newRow("just short of 2x stays 1x, centred") << plain << QSize(511, 479) << QRect(127, 119, 256, 240);
        QTest::newRow("2x exactly") << plain << QSize(512, 480) << QRect(0, 0, 512, 480);
        QTest::newRow("height limits: 2x in a wide area") << plain << QSize(1200, 500) << QRect(344, 10, 512, 480);
        QTest::newRow("width limits: 3x in a tall area") << plain << QSize(800, 1000) << QRect(16, 140, 768, 720);
        QTest::newRow("smaller than 1x still shows 1x") << plain << QSize(100, 80) << QRect(0, 0, 256, 240);
        const auto aspect = Make_Options(true, true, false);
        // 256 * 8 / 7 = 292.57: 293 at 1x, 585 at 2x.
        QTest::newRow("8:7 at 1x") << aspect << QSize(293, 240) << QRect(0, 0, 293, 240);
        QTest::newRow("8:7 2x needs 585 wide") << aspect << QSize(584, 480) << QRect(145, 120, 293, 240);
        QTest::newRow("8:7 at 2x") << aspect << QSize(585, 480) << QRect(0, 0, 585, 480);
        const auto crop = Make_Options(true, false, true);
        QTest::newRow("crop: 224 lines a step") << crop << QSize(512, 448) << QRect(0, 0, 512, 448);
        QTest::newRow("crop: 3x fits where uncropped 3x would not") << crop << QSize(768, 700) << QRect(0, 14, 768, 672);
        const auto free = Make_Options(false, false, false);
        QTest::newRow("free scaling fills the height") << free << QSize(1000, 600) << QRect(180, 0, 640, 600);
        QTest::newRow("free scaling fills the width") << free << QSize(384, 600) << QRect(0, 120, 384, 360);
        const auto free_aspect = Make_Options(false, true, true);
        QTest::newRow("free, 8:7 and cropped") << free_aspect << QSize(1000, 448) << QRect(207, 0, 585, 448);
    }
    void Target_Rect() {
        QFETCH(Nes_Video_Options, options);
        QFETCH(QSize, area);
        QFETCH(QRect, target);
        QCOMPARE(Nes_Target_Rect(options, area), target);
    }

    void Scaled_Sizes_Of_The_Presets() {
        struct Case {
            bool Aspect, Crop;
            int Scale;
            QSize Size;
        };
        const Case cases[] = {{false, false, 1, {256, 240}}, {false, false, 4, {1024, 960}},
                              {true, false, 3, {878, 720}},  {false, true, 2, {512, 448}},
                              {true, true, 4, {1170, 896}}};
        for (const Case& c : cases)
            QCOMPARE(Nes_Scaled_Size(Make_Options(true, c.Aspect, c.Crop), c.Scale), c.Size);
        QCOMPARE(Nes_Source_Rect(Make_Options(true, false, true)), QRect(0, 8, 256, 224));
    }

    void Painting_Is_Nearest_Neighbour_And_Crops() {
        Nes_View view;
        view.resize(512, 448);
        view.Set_Options(Make_Options(true, false, true));
        // Columns alternate red and blue; line 8 (the first shown when cropped) is green.
        std::vector<uint16_t> picture(256 * 240);
        std::vector<uint32_t> palette(512, 0xFF000000u);
        palette[0] = 0xFFFF0000u, palette[1] = 0xFF0000FFu, palette[2] = 0xFF00FF00u;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x) picture[y * 256 + x] = uint16_t(y == 8 ? 2 : (x & 1));
        view.Show_Indexed_Picture(picture.data(), palette.data());
        const QImage shot = view.grab().toImage();
        QCOMPARE(shot.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);  // line 8 at the top, twice as tall
        QCOMPARE(shot.pixel(3, 1) & 0xFFFFFF, 0x00FF00u);
        QCOMPARE(shot.pixel(0, 2) & 0xFFFFFF, 0xFF0000u);  // then line 9: no blend between columns
        QCOMPARE(shot.pixel(1, 2) & 0xFFFFFF, 0xFF0000u);
        QCOMPARE(shot.pixel(2, 2) & 0xFFFFFF, 0x0000FFu);
        QCOMPARE(shot.pixel(3, 3) & 0xFFFFFF, 0x0000FFu);
        QCOMPARE(shot.pixel(511, 447) & 0xFFFFFF, 0x0000FFu);

        // 8:7 at 2x: 585 columns from 256, each source column 2 or 3 wide, none skipped.
        view.resize(585, 480);
        view.Set_Options(Make_Options(true, true, false));
        const QImage wide = view.grab().toImage();
        int runs = 0, previous = -1;
        for (int x = 0; x < 585; ++x) {
            const uint32_t c = wide.pixel(x, 40) & 0xFFFFFF;
            QVERIFY(c == 0xFF0000u || c == 0x0000FFu);
            if (int(c) != previous) ++runs;
            previous = int(c);
        }
        QCOMPARE(runs, 256);
        QCOMPARE(wide.pixel(0, 16) & 0xFFFFFF, 0x00FF00u);  // uncropped: line 8 is rows 16-17
        QCOMPARE(wide.pixel(0, 18) & 0xFFFFFF, 0xFF0000u);
    }

    // A 32-bit image has the frame scaled straight into it, any other through
    // the scaled image: both give the same pixels, in the same place (drawn
    // at an offset into a larger image), at whole multiples and at 8:7.
    void Painting_Straight_Into_The_Image_Matches_The_Scaled_Copy() {
        Nes_View view;
        std::vector<uint16_t> picture(256 * 240);
        std::vector<uint32_t> palette(512);
        for (int i = 0; i < 512; ++i) palette[size_t(i)] = 0xFF000000u | (uint32_t(i * 0x10203) & 0xFFFFFFu);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x) picture[size_t(y * 256 + x)] = uint16_t((x * 7 + y * 13) & 0x1FF);
        view.Show_Indexed_Picture(picture.data(), palette.data());
        const QPoint at(37, 21);
        for (const bool aspect : {false, true}) {
            view.Set_Options(Make_Options(true, aspect, false));
            view.resize(Nes_Scaled_Size(view.Options(), 2) + QSize(10, 6));
            QImage straight(view.size() + QSize(80, 50), QImage::Format_RGB32);
            QImage copied(straight.size(), QImage::Format_RGB888);
            straight.fill(Qt::white);
            copied.fill(Qt::white);
            view.render(&straight, at);
            view.render(&copied, at);
            QCOMPARE(straight.pixel(at + Nes_Target_Rect(view.Options(), view.size()).topLeft()),
                     palette[picture[0]]);
            QCOMPARE(straight.convertToFormat(QImage::Format_RGB888), copied);
        }
    }

    // Every shown pixel is the source pixel it covers (every source pixel of a
    // distinct colour), whole multiples cropped or not and 8:7, for a frame
    // given in colours and one given as the console's palette indexes, whose
    // Picture() is then the same frame in colours.
    void Every_Shown_Pixel_Is_The_One_It_Covers_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<bool>("aspect");
        for (int scale = 1; scale <= 4; ++scale) {
            QTest::addRow("%dx", scale) << scale << false << false;
            QTest::addRow("%dx cropped", scale) << scale << true << false;
        }
        QTest::addRow("2x 8:7") << 2 << false << true;
    }
    void Every_Shown_Pixel_Is_The_One_It_Covers() {
        QFETCH(int, scale);
        QFETCH(bool, crop);
        QFETCH(bool, aspect);
        const auto options = Make_Options(true, aspect, crop);
        const QSize size = Nes_Scaled_Size(options, scale);
        Nes_View view;
        view.resize(size);
        view.Set_Options(options);
        std::vector<uint32_t> pixels(256 * 240);
        {
            // Indexes run through all 512 colour and emphasis values; the
            // colours are distinct, so a wrong index or a dropped emphasis shows.
            std::vector<uint16_t> picture(256 * 240);
            std::vector<uint32_t> palette(512);
            for (int i = 0; i < 512; ++i) palette[size_t(i)] = 0xFF000000u | uint32_t(i * 40503 + 7);
            for (int i = 0; i < 256 * 240; ++i) {
                picture[size_t(i)] = uint16_t((i * 7 + i / 256) & 0x1FF);
                pixels[size_t(i)] = palette[picture[size_t(i)]];
            }
            view.Show_Indexed_Picture(picture.data(), palette.data());
            const QImage frame = view.Picture();
            QCOMPARE(frame.size(), QSize(256, 240));
            int wrong_frame = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 256; ++x)
                    if ((frame.pixel(x, y) & 0xFFFFFF) != (pixels[size_t(y * 256 + x)] & 0xFFFFFF)) ++wrong_frame;
            QCOMPARE(wrong_frame, 0);
        }
        const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), size);
        const int top = crop ? 8 : 0;
        const int rows = crop ? 224 : 240;
        int wrong = 0;
        for (int y = 0; y < size.height(); ++y) {
            const auto* line = reinterpret_cast<const uint32_t*>(shot.constScanLine(y));
            const int row = top + int(int64_t(y) * rows / size.height());
            for (int x = 0; x < size.width(); ++x) {
                const int column = int(int64_t(x) * 256 / size.width());
                if ((line[x] & 0xFFFFFF) != (pixels[size_t(row * 256 + column)] & 0xFFFFFF)) ++wrong;
            }
        }
        QCOMPARE(wrong, 0);
    }

    void Video_Options_Round_Trip_Through_Their_Section() {
        QVERIFY(Open_Main_Window(Window, Settings, "[Machine]\r\nModel=nes\r\n[NES Video]\r\nWindowScale=9\r\n"));
        QCOMPARE(Window->Nes_Screen->Options(), Nes_Video_Options{});  // 9 is no preset: the default
        QVERIFY(Window->Menu_Nes_Integer->isChecked());
        Window->Menu_Nes_Aspect->trigger();
        Window->Menu_Nes_Crop->trigger();
        Window->Menu_Nes_Integer->trigger();
        Window->Menu_Window_Size_Scale[2]->trigger();
        const Nes_Video_Options expected{false, true, true, 3};
        QCOMPARE(Window->Nes_Screen->Options(), expected);
        QCOMPARE(Read_Nes_Video_Options(), expected);
        QCOMPARE(QString::fromStdString(Read_Setting("NES Video", "Aspect8to7")), QStringLiteral("1"));
        // A new window reads them back, menus and all.
        Window.reset();
        Window = std::make_unique<Emu>();
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
        QCOMPARE(Window->Nes_Screen->Options(), expected);
        QVERIFY(!Window->Menu_Nes_Integer->isChecked());
        QVERIFY(Window->Menu_Nes_Aspect->isChecked());
        QVERIFY(Window->Menu_Nes_Crop->isChecked());
        QVERIFY(Window->Menu_Window_Size_Scale[2]->isChecked());
    }

    void Window_Size_Presets_Give_Whole_Multiples() {
        QVERIFY(Open_Main_Window(Window, Settings, "[Machine]\r\nModel=nes\r\n"));
        // A size the screen cannot hold whole falls back to the largest that
        // it can (the test screen is small: 3x and 4x do not fit there).
        const QRect area = Window->screen()->availableGeometry();
        const int bars = Window->height() - Window->Nes_Screen->height();
        int fell_back = 0;
        for (int scale : {1, 2, 3, 4, 2}) {
            Window->Menu_Window_Size_Scale[scale - 1]->trigger();
            int fitting = scale;
            while (fitting > 1 && (Nes_Scaled_Size(Window->Nes_Screen->Options(), fitting).width() > area.width() ||
                                   Nes_Scaled_Size(Window->Nes_Screen->Options(), fitting).height() + bars >
                                       area.height()))
                --fitting;
            if (fitting != scale) ++fell_back;
            const QSize expected = Nes_Scaled_Size(Window->Nes_Screen->Options(), fitting);
            QVERIFY(Wait_Until([&] { return Window->Nes_Screen->size() == expected; }, 3000));
            QCOMPARE(Nes_Target_Rect(Window->Nes_Screen->Options(), Window->Nes_Screen->size()),
                     QRect(QPoint(0, 0), expected));
            QVERIFY(Window->frameGeometry().height() <= area.height());
        }
        QVERIFY2(fell_back > 0 || area.height() >= 960 + bars, "the 4x case was tried on a screen that holds it");
        QCOMPARE(QString::fromStdString(Read_Setting("NES Video", "WindowScale")), QStringLiteral("2"));
    }

    // 8:7 pixels and the overscan crop change the picture's shape: the window
    // follows, so the chosen size still shows whole (with integer scaling a
    // 2x window too narrow for 8:7 would show the picture at 1x).
    void Aspect_And_Crop_Keep_The_Chosen_Size() {
        QVERIFY(Open_Main_Window(Window, Settings, "[Machine]\r\nModel=nes\r\n"));
        Window->Menu_Window_Size_Scale[1]->trigger();
        QVERIFY(Wait_Until([&] { return Window->Nes_Screen->size() == QSize(512, 480); }, 3000));
        struct Case {
            QAction* Item;
            QSize Picture;
        };
        const Case cases[] = {
            {Window->Menu_Nes_Aspect, QSize(585, 480)},  // 8:7 on
            {Window->Menu_Nes_Crop, QSize(585, 448)},    // and 16 lines fewer
            {Window->Menu_Nes_Aspect, QSize(512, 448)},  // square pixels again
            {Window->Menu_Nes_Crop, QSize(512, 480)},    // all lines again
        };
        for (const Case& c : cases) {
            c.Item->trigger();
            QVERIFY2(Wait_Until([&] { return Window->Nes_Screen->size() == c.Picture; }, 3000),
                     qPrintable(QStringLiteral("%1: %2x%3").arg(c.Item->text()).arg(Window->Nes_Screen->width())
                                    .arg(Window->Nes_Screen->height())));
            QCOMPARE(Nes_Target_Rect(Window->Nes_Screen->Options(), Window->Nes_Screen->size()),
                     QRect(QPoint(0, 0), c.Picture));
        }
    }
};

VELNOR_QTEST_MAIN(Nes_View_Test)
#include "nes_view_test.moc"
