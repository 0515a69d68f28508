#pragma once
#include <QList>
#include <QWidget>

class QLabel;

// The device-information block of the output page: name and value of the 23 device parameters.
// It has no behaviour of its own; the page writes its labels.
class NumericalParam : public QWidget {
    Q_OBJECT
public:
    explicit NumericalParam(QWidget* parent = nullptr);

    void update_text();

    QList<QLabel*> paramLabels;
    QList<QLabel*> valuesLabels;
};
