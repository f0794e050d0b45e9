/*
 * Shows one day's loss picture: SetDay copies the samples and the optional marked stretch and
 * schedules a repaint, and each paint draws a fresh LossDayPicture image at the widget's current
 * size, in the palette's Base and Text colours and the widget's font.
 */
#include "LossDayView.h"

#include <QPainter>

LossDayView::LossDayView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(110);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Verlust je Spalte"));
    setToolTip(QStringLiteral("Je Spalte: der Balken von unten ist der Anteil der Messungen ohne "
                              "Antwort (Farbe wie in der Übersicht), die Linie der Median der "
                              "Antwortzeit, grau: nicht gemessen."));
    // The image is drawn at the widget's own size on every paint, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LossDayView::SetDay(const DaySampleSet& samples, const std::optional<LossDayMark>& mark) {
    samples_ = samples;
    mark_ = mark;
    update();
}

QImage LossDayView::Picture() const {
    LossDayLook look;
    look.background = palette().color(QPalette::Base);
    look.text = palette().color(QPalette::Text);
    look.font = font();
    return LossDayPicture::Draw(samples_, size(), look, mark_);
}

void LossDayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Picture());
}
