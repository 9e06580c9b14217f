#pragma once

#include "ui_wait_widget.h"

#include <QTimer>
#include <QWidget>

class QPainter;

// The busy indicator: a ring of twelve dots in which one larger red dot
// steps clockwise every 60 ms.
class wait_widget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDots = 12;
    static constexpr int kStepMs = 60;

    explicit wait_widget(QWidget *parent = nullptr);

    void stop();
    bool isRunning() const { return running; }
    int currentDot() const { return activeDot; }

    // The scale that maps the indicator's virtual 80 x 80 square onto a
    // widget of the given size (the smaller side decides).
    static double scaleFor(int width, int height);
    // Draws the ring with `active` as the red dot onto a painter whose origin
    // is the widget's top left corner.
    static void paintRing(QPainter &painter, int width, int height, int active);

public slots:
    void init();
    void timerUpdate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::wait_widgetClass ui;
    bool running = false;
    int activeDot = 0;
    QTimer *animation;
};
