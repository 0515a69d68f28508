#pragma once
#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

// One block of the information page: a line of text per keyword, one under the other. A long
// text wraps inside its line; it is never split into further lines of the block.
class InfoFrame : public QWidget {
    Q_OBJECT
public:
    // 0: what each reported property means; 1: the standards the values follow.
    explicit InfoFrame(int desc, QWidget* parent = nullptr);

    void update_text();

    static const QStringList description_output;
    static const QStringList description_standards;

    const int desc;
    QList<QLabel*> descLabels;  // in keyword order

private:
    const QStringList& keys() const { return desc == 1 ? description_standards : description_output; }
};
