#include "PathDayPanel.h"

#include "PathView.h"
#include "path/PathDayFile.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

PathDayPanel::PathDayPanel(QString folder, QWidget* parent)
    : QWidget(parent), folder_(std::move(folder)) {
    none_ = new QLabel(QStringLiteral("Für diesen Tag wurde keine Strecke aufgezeichnet."), this);
    none_->setTextFormat(Qt::PlainText);
    none_->setWordWrap(true);
    view_ = new PathView(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(none_);
    layout->addWidget(view_, 1);
    Show(std::nullopt);
}

void PathDayPanel::ShowDay(const QString& host, QDate day) {
    const quint64 request = ++request_;
    QPointer<PathDayPanel> panel(this);
    // A day's file of many hops is read in a blink or two; the window stays usable meanwhile.
    QThreadPool::globalInstance()->start([panel, request, folder = folder_, host, day] {
        std::optional<PathSnapshot> found = ReadPathDay(folder, host, day);
        // The panel is looked at on the window's thread only, where it may have gone meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [panel, request, found = std::move(found)] {
                if (panel && panel->request_ == request)
                    panel->Show(found);
            },
            Qt::QueuedConnection);
    });
}

void PathDayPanel::Show(const std::optional<PathSnapshot>& day) {
    none_->setVisible(!day);
    view_->setVisible(day.has_value());
    if (day)
        view_->ShowSnapshot(*day);
    emit DayShown(day.has_value());
}
