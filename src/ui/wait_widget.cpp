/*
 * Draws an animated busy ring. init shows the widget, marks it running and starts a timer every
 * kStepMs. Each tick repaints and moves activeDot on, wrapping at kDots. paintEvent draws nothing
 * unless running, and stop clears that flag before its repaint and hide.
 */
#include "ui/wait_widget.h"

#include <QPainter>

wait_widget::wait_widget(QWidget *parent) : QWidget(parent), animation(new QTimer(this))
{
    ui.setupUi(this);
    connect(animation, &QTimer::timeout, this, &wait_widget::timerUpdate);
}

void wait_widget::init()
{
    show();
    running = true;
    animation->start(kStepMs);
}

void wait_widget::stop()
{
    animation->stop();
    running = false;
    repaint();
    hide();
}

void wait_widget::timerUpdate()
{
    repaint();
    activeDot = (activeDot + 1) % kDots;
}

double wait_widget::scaleFor(int width, int height)
{
    // The smaller side sets the scale, so a 200 x 120 widget maps the 80-unit square to 120 pixels
    // (1.5).
    return qMin(width, height) / 80.0;
}

void wait_widget::paintRing(QPainter &painter, int width, int height, int active)
{
    const double scale = scaleFor(width, height);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width / 2, height / 2);
    painter.scale(scale, scale);
    painter.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < kDots; ++i) {
        if (i == active) {
            painter.setBrush(Qt::red);
            painter.drawEllipse(QRect(15, 15, 12, 12));
        } else {
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRect(15, 15, 8, 8));
        }
        painter.rotate(30.0);
    }
}

void wait_widget::paintEvent(QPaintEvent *)
{
    if (!running)
        return;
    QPainter painter(this);
    paintRing(painter, width(), height(), activeDot);
}
