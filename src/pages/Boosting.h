#pragma once
#include <QWidget>
#include <chrono>

class Client;
class LiveSession;
class ProgressThread;
class QGroupBox;
class QProgressBar;
class QPushButton;

// The boost panel: starts the sensor's five-minute boost and shows its progress, which the live
// session counts off. The button's label follows the sensor's own report of the boost, which the
// client sends once a second.
class Boosting : public QWidget {
    Q_OBJECT
public:
    // `progressPeriod` is one second in the tool; tests shorten it.
    Boosting(Client& client, LiveSession& session, QWidget* parent = nullptr,
             std::chrono::milliseconds progressPeriod = std::chrono::seconds(1));
    ~Boosting() override;

    void update_text();
    // The running or last progress count, if any.
    const ProgressThread* progress() const;

    QGroupBox* group = nullptr;
    QProgressBar* pbar = nullptr;
    QPushButton* boostButton = nullptr;

public slots:
    void on_boostButton_clicked();
    void signal_accept(int percent);

private:
    void geometry();
    void control();
    void appearance();
    void setReady();

    Client& client_;
    LiveSession& session_;
    const std::chrono::milliseconds progressPeriod_;
    bool startedHere_ = false;  // the count follows a boost this panel started, not one found running
};
