// Draws the wizard's watermark: a yacht under sail at dusk with its recorded
// track behind it. Run at build time; the picture is ours, nothing copied.
// Usage: plix_drawwatermark OUTPUT.png

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {
constexpr int Width = 230;
constexpr int Height = 346;
// Row where sky meets sea; the sky and sea fills, the sun, its reflection, the swell and the
// yacht's waterline are all placed from it.
constexpr qreal Horizon = 222;

void drawSky(QPainter &p)
{
    QLinearGradient sky(0, 0, 0, Horizon);
    sky.setColorAt(0.0, QColor(0x0b, 0x1d, 0x3a));
    sky.setColorAt(0.65, QColor(0x1f, 0x4e, 0x79));
    sky.setColorAt(1.0, QColor(0xf2, 0xa6, 0x5a));
    p.fillRect(QRectF(0, 0, Width, Horizon), sky);

    // The glow is centred at x 150, 18 above the horizon, with radius 70, and fades to alpha 0 at
    // its rim, so filling the whole sky rectangle only tints the area near the sun.
    QRadialGradient glow(QPointF(150, Horizon - 18), 70);
    glow.setColorAt(0.0, QColor(255, 214, 150, 230));
    glow.setColorAt(0.25, QColor(255, 190, 120, 140));
    glow.setColorAt(1.0, QColor(255, 160, 90, 0));
    p.fillRect(QRectF(0, 0, Width, Horizon), glow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 200));
    // A sun disc of radius 13 centred 14 above the horizon, so its lower edge sits 1 pixel above
    // the sea.
    p.drawEllipse(QPointF(150, Horizon - 14), 13, 13);

    // A few stars where the sky is dark.
    p.setBrush(QColor(255, 255, 255, 200));
    const QPointF stars[] = {{22, 18}, {61, 41}, {104, 12}, {188, 27}, {212, 64}, {39, 83}, {140, 52}, {83, 96}};
    for (const QPointF &s : stars)
        p.drawEllipse(s, 1.1, 1.1);
}

void drawSea(QPainter &p)
{
    QLinearGradient sea(0, Horizon, 0, Height);
    sea.setColorAt(0.0, QColor(0x2a, 0x5d, 0x80));
    sea.setColorAt(1.0, QColor(0x06, 0x1a, 0x30));
    p.fillRect(QRectF(0, Horizon, Width, Height - Horizon), sea);

    // The sun's path on the water.
    for (int i = 0; i < 9; ++i) {
        // Nine strokes 7 pixels apart, from 4 to 60 below the horizon; the half width shrinks from
        // 16 to 4.8 and the alpha from 170 to 42 at i = 8.
        const qreal y = Horizon + 4 + i * 7.0;
        const qreal half = 16 - i * 1.4;
        p.setPen(QPen(QColor(255, 200, 140, 170 - i * 16), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(150 - half, y), QPointF(150 + half, y));
    }

    // Swell: sine lines that grow towards the viewer.
    for (int row = 0; row < 8; ++row) {
        // Rows spread quadratically so they crowd near the horizon: row 0 is 10 below it, row 1 is
        // 18, row 2 is 30.
        const qreal base = Horizon + 10 + row * row * 2.0 + row * 6.0;
        const qreal amplitude = 0.8 + row * 0.45;
        const qreal wave = 26 + row * 6.0;
        QPainterPath path(QPointF(0, base));
        for (int x = 0; x <= Width; x += 2)
            path.lineTo(x, base + amplitude * qSin((x + row * 17) * 2 * M_PI / wave));
        p.setPen(QPen(QColor(170, 210, 235, 60 + row * 6), 1.0 + row * 0.12));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

void drawTrack(QPainter &p)
{
    // The track the recorder wrote: from the bottom left to the yacht.
    QPainterPath track(QPointF(18, 338));
    // The track ends at (88, 226), under the yacht's hull, so the yacht drawn later covers its
    // end.
    track.cubicTo(QPointF(70, 312), QPointF(20, 276), QPointF(64, 258));
    track.cubicTo(QPointF(92, 247), QPointF(76, 232), QPointF(88, 226));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 220, 90, 220), 2.2, Qt::DashLine, Qt::RoundCap));
    p.drawPath(track);
    p.setPen(QPen(QColor(20, 30, 40), 1));
    p.setBrush(QColor(255, 220, 90));
    // pointAtPercent takes a fraction of the path's length, so the four markers are spaced along
    // the curve rather than by its control points.
    for (qreal t : {0.0, 0.33, 0.62, 0.86})
        p.drawEllipse(track.pointAtPercent(t), 3.2, 3.2);
}

void drawYacht(QPainter &p)
{
    // The foot of the mast on the water; every hull, mast and sail point is an offset from it.
    const QPointF base(92, Horizon + 2);
    p.setPen(Qt::NoPen);
    // Hull.
    QPainterPath hull(base + QPointF(-20, -4));
    hull.lineTo(base + QPointF(22, -4));
    hull.lineTo(base + QPointF(15, 3));
    hull.lineTo(base + QPointF(-15, 3));
    hull.closeSubpath();
    p.setBrush(QColor(0x10, 0x18, 0x24));
    p.drawPath(hull);
    // Mast.
    p.setPen(QPen(QColor(0x10, 0x18, 0x24), 1.4));
    p.drawLine(base + QPointF(0, -5), base + QPointF(0, -74));
    p.setPen(Qt::NoPen);
    // Mainsail and jib, lit by the low sun.
    QPainterPath main(base + QPointF(-1.5, -72));
    main.quadTo(base + QPointF(-14, -38), base + QPointF(-18, -8));
    main.lineTo(base + QPointF(-1.5, -8));
    main.closeSubpath();
    // One horizontal gradient spans both sails, from 18 left of the mast to 20 right, so the jib
    // gets the warmer end; the jib reuses this brush.
    QLinearGradient cloth(base + QPointF(-18, 0), base + QPointF(20, 0));
    cloth.setColorAt(0.0, QColor(235, 240, 248));
    cloth.setColorAt(1.0, QColor(255, 214, 170));
    p.setBrush(cloth);
    p.drawPath(main);
    QPainterPath jib(base + QPointF(1.5, -68));
    jib.quadTo(base + QPointF(14, -36), base + QPointF(19, -7));
    jib.lineTo(base + QPointF(1.5, -7));
    jib.closeSubpath();
    p.drawPath(jib);
}

void drawCompass(QPainter &p)
{
    // A faint compass rose in the dark sky.
    const QPointF c(48, 150);
    const qreal r = 30;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.drawEllipse(c, r, r);
    p.drawEllipse(c, r - 5, r - 5);
    for (int i = 0; i < 32; ++i) {
        // Angles go clockwise from straight up, hence sin for x and -cos for y with y growing
        // downward; every fourth of the 32 ticks reaches the inner ring.
        const qreal a = i * 2 * M_PI / 32;
        const qreal inner = (i % 4 == 0) ? r - 5 : r - 2.5;
        p.drawLine(c + QPointF(inner * qSin(a), -inner * qCos(a)), c + QPointF(r * qSin(a), -r * qCos(a)));
    }
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        // The four cardinal points are 24 long, and the four between them 13.2.
        const qreal len = (i % 2 == 0) ? r - 6 : (r - 6) * 0.55;
        const qreal side = 3.5;
        QPainterPath point(c + QPointF(len * qSin(a), -len * qCos(a)));
        // Each point is two triangles: the half on the +90° side is lit, the other is shaded, and
        // north (i == 0) is brighter than the rest.
        point.lineTo(c + QPointF(side * qSin(a + M_PI / 2), -side * qCos(a + M_PI / 2)));
        point.lineTo(c);
        point.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, i == 0 ? 150 : 90));
        p.drawPath(point);
        QPainterPath shade(c + QPointF(len * qSin(a), -len * qCos(a)));
        shade.lineTo(c + QPointF(side * qSin(a - M_PI / 2), -side * qCos(a - M_PI / 2)));
        shade.lineTo(c);
        shade.closeSubpath();
        p.setBrush(QColor(255, 255, 255, i == 0 ? 90 : 45));
        p.drawPath(shade);
    }
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The painter lives in its own block, so painting has ended before the image is converted
        // and saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The order sets the stacking: the compass lies over the sky, and the yacht is drawn last,
        // over the sea and the track.
        drawSky(p);
        drawCompass(p);
        drawSea(p);
        drawTrack(p);
        drawYacht(p);
    }
    // The conversion drops the alpha channel so the PNG is written opaque; a failed write exits 1,
    // and a usage error exits 2.
    if (!image.convertToFormat(QImage::Format_RGB32).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
