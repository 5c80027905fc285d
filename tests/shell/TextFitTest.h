// Every window and dialog in every language: each text fits the control that shows it.
#pragma once

#include <QObject>

class TextFitTest : public QObject {
    Q_OBJECT

private slots:
    void everyTextFits_data();
    void everyTextFits();
};
