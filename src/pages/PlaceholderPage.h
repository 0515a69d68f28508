#pragma once
#include <QString>
#include <QWidget>

class QLabel;

// A tab page whose content has not been built yet: it shows its translated title only.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& titleKeyword, const QString& objectName, QWidget* parent = nullptr);
    void update_text();

private:
    QString titleKeyword_;
    QLabel* titleLabel_ = nullptr;
};
