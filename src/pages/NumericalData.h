#pragma once
#include <QList>
#include <QWidget>

class QLabel;

// The reported-values block of the output page: name, value and unit of the 16 measured values.
// It has no behaviour of its own; the page writes its labels.
class NumericalData : public QWidget {
    Q_OBJECT
public:
    explicit NumericalData(QWidget* parent = nullptr);

    void update_text();

    QList<QLabel*> dataLabels;
    QList<QLabel*> valuesLabels;
    QList<QLabel*> unitsLabels;
};
